// Staged writes on standard output.
#include "streams/output_batch.h"

#include "platform/compiler.h"
#include "streams/read_ahead.h"
#include "streams/reports.h"
#include "streams/streams.h"
#include "text/line_scan.h"

OutputBatch output_batch;

namespace {

// What a pipe takes in one write whole or not at all (and, with room,
// without waiting).
constexpr uint32_t ATOMIC_WRITE = 4096;

OutputBatch& batch = output_batch;

// Whatever is staged next belongs to the line being read, or to a later one.
void clear() {
    batch.length = batch.flushed = batch.writes = 0;
    batch.start_mark = input_window.line_start;
}

// The staged write that holds byte offset at of the batch.
uint32_t write_holding(uint32_t at) {
    uint32_t low = 0;
    uint32_t high = batch.writes - 1;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (batch.ends[middle] > at) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

uint32_t start_of(uint32_t write) { return write == 0 ? 0 : batch.ends[write - 1]; }

// The stream took bytes up to batch.flushed and then fell short: reported as
// the staged write it fell in would have been, with the input left behind
// that write's line.
void charge_short_write() {
    uint32_t failing = write_holding(batch.flushed);
    uint32_t start = start_of(failing);
    const void* site = batch.sites[failing];
    const unsigned char* data = batch.bytes + start;
    int32_t requested = static_cast<int32_t>(batch.ends[failing] - start);
    uint32_t written = batch.flushed - start;
    if (write_failure_armed) leave_input_at(batch.marks[failing]);
    // Nothing staged behind the failing write goes out, as nothing behind it would have been written.
    clear();
    report_write_failure(site, batch.handle, data, requested, written);
}

// The end of the last line whose staged writes all lie within ATOMIC_WRITE
// bytes from batch.flushed; batch.flushed when the first line's do not.
uint32_t end_of_whole_lines() {
    uint32_t end = batch.flushed;
    for (uint32_t i = write_holding(batch.flushed); i < batch.writes && batch.ends[i] - batch.flushed <= ATOMIC_WRITE;
         ++i) {
        if (i + 1 == batch.writes || batch.marks[i + 1] != batch.marks[i]) end = batch.ends[i];
    }
    return end;
}

// The end of the next write of the batch: everything, or for a pipe at most
// ATOMIC_WRITE bytes of whole records. A pipe takes such a write whole or
// not at all, so a reader that goes away, or a stop while the pipe is full,
// never leaves part of a record behind.
uint32_t next_flush_end() {
    if (!batch.whole_writes_only || batch.length - batch.flushed <= ATOMIC_WRITE) return batch.length;
    uint32_t end = end_of_whole_lines();
    // Writes of one line that a pipe cannot take at once go out one by one.
    return end != batch.flushed ? end : batch.ends[write_holding(batch.flushed)];
}

}  // namespace

void reset_output_batch() {
    batch.handle = nullptr;
    batch.decided = false;
    batch.whole_writes_only = false;
    clear();
}

POINTREC_NOINLINE bool stage_write_slowly(platform::Handle handle, const void* bytes, int32_t count, const void* site) {
    if (handle != batch.handle) {
        if (batch.decided || handle != stream_state.output) return false;
        batch.decided = true;
        // Where the reader sees each write, every write stays its own.
        platform::HandleKind kind = platform::handle_kind(handle);
        if (kind == platform::HandleKind::packet) return false;
        batch.handle = handle;
        batch.whole_writes_only = kind == platform::HandleKind::pipe;
    }
    if (count < 0 || static_cast<uint32_t>(count) > BATCH_CAPACITY) return false;
    flush_output();
    return stage_write(handle, bytes, count, site);
}

void learn_write_group(WriteGroup& group, platform::Handle handle, uint32_t writes) {
    if (handle != batch.handle || writes > GROUP_WRITES || batch.writes < writes) return;
    for (uint32_t i = 0; i < writes; ++i) group.sites[i] = batch.sites[batch.writes - writes + i];
    group.writes = writes;
}

unsigned char* stage_write_group(const WriteGroup& group, platform::Handle handle, const uint32_t* sizes) {
    if (group.writes == 0 || handle != batch.handle || handle == nullptr) return nullptr;
    uint32_t total = 0;
    for (uint32_t i = 0; i < group.writes; ++i) total += sizes[i];
    if (total > BATCH_CAPACITY - batch.length || group.writes > BATCH_WRITES - batch.writes) return nullptr;
    unsigned char* bytes = batch.bytes + batch.length;
    uint64_t mark = handed_out_position();
    for (uint32_t i = 0; i < group.writes; ++i) {
        batch.length += sizes[i];
        batch.ends[batch.writes] = batch.length;
        batch.marks[batch.writes] = mark;
        batch.sites[batch.writes] = group.sites[i];
        ++batch.writes;
    }
    return bytes;
}

void reserve_output(platform::Handle handle, uint32_t bytes, uint32_t writes) {
    if (handle != batch.handle || handle == nullptr) return;
    if (bytes > BATCH_CAPACITY - batch.length || writes > BATCH_WRITES - batch.writes) flush_output();
}

void flush_output() {
    while (batch.flushed < batch.length) {
        uint32_t end = next_flush_end();
        uint32_t written = 0;
        platform::write_file(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
        batch.flushed += written;
        if (batch.flushed < end) {
            if (platform::stop_requested()) stop_run();
            charge_short_write();
            return;
        }
    }
    clear();
}

uint64_t flush_output_without_waiting(uint64_t line_start) {
    // What went out before (a write the stop cut short) counts: batch.flushed.
    while (batch.flushed < batch.length) {
        // The rest of the records under way, whole, and no more than a pipe takes at once.
        uint32_t end = end_of_whole_lines();
        if (end == batch.flushed) break;
        uint32_t written = 0;
        platform::write_file_without_waiting(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
        batch.flushed += written;
        if (batch.flushed != end) break;
    }
    if (batch.flushed == batch.length) {
        clear();
        return line_start;
    }
    // Behind the last line whose writes all went out: the writes of the
    // line of the first write left over share its mark.
    uint32_t first_left = write_holding(batch.flushed);
    uint64_t mark = batch.marks[first_left];
    uint64_t behind = batch.start_mark;
    for (uint32_t i = first_left; i > 0; --i) {
        if (batch.marks[i - 1] != mark) {
            behind = batch.marks[i - 1];
            break;
        }
    }
    clear();
    return behind;
}
