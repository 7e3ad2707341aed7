// Staged writes on standard output.
#include "streams/output_batch.h"

namespace {

// The entry that holds byte offset at of the batch.
uint32_t entry_holding(const OutputBatch& batch, uint32_t at) {
    uint32_t low = 0;
    uint32_t high = batch.entry_count - 1;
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

uint32_t start_of(const OutputBatch& batch, uint32_t entry) { return entry == 0 ? 0 : batch.ends[entry - 1]; }

// The end of the last line whose staged entries all lie within `within`
// bytes from batch.flushed; batch.flushed when the first line's do not.
uint32_t end_of_whole_lines(const OutputBatch& batch, uint32_t within) {
    uint32_t end = batch.flushed;
    for (uint32_t i = entry_holding(batch, batch.flushed);
         i < batch.entry_count && batch.ends[i] - batch.flushed <= within; ++i) {
        if (i + 1 == batch.entry_count || batch.marks[i + 1] != batch.marks[i]) end = batch.ends[i];
    }
    return end;
}

// The end of the next write of the batch: everything, or for a pipe at most
// a whole write's bytes of whole records. A pipe takes such a write whole or
// not at all, so a reader that goes away, or a stop while the pipe is full,
// never leaves part of a record behind.
uint32_t next_flush_end(const OutputBatch& batch) {
    if (batch.whole_write == 0 || batch.length - batch.flushed <= batch.whole_write) return batch.length;
    uint32_t end = end_of_whole_lines(batch, batch.whole_write);
    // Entries of one line that a pipe cannot take at once go out one by one.
    return end != batch.flushed ? end : batch.ends[entry_holding(batch, batch.flushed)];
}

// A group is staged with a null site.
unsigned char* stage_entry(OutputBatch& batch, uint32_t size, const void* site, uint64_t line_start, uint64_t mark) {
    unsigned char* bytes = batch.bytes + batch.length;
    batch.length += size;
    const uint32_t entry = batch.entry_count++;
    batch.ends[entry] = batch.length;
    batch.marks[entry] = mark;
    batch.line_starts[entry] = line_start;
    batch.sites[entry] = site;
    return bytes;
}

}  // namespace

void batch_start(OutputBatch& batch, platform::Handle handle, uint32_t whole_write) {
    batch.handle = handle;
    batch.whole_write = whole_write;
    batch.group_known = false;
    batch_clear(batch);
}

void batch_clear(OutputBatch& batch) { batch.length = batch.flushed = batch.entry_count = 0; }

unsigned char* batch_stage(OutputBatch& batch, uint32_t size, const void* site, uint64_t line_start, uint64_t mark) {
    return stage_entry(batch, size, site, line_start, mark);
}

bool batch_learn_group(OutputBatch& batch) {
    if (batch.entry_count < GROUP_WRITES) return false;
    const uint32_t first = batch.entry_count - GROUP_WRITES;
    for (uint32_t i = first; i < batch.entry_count; ++i) {
        if (batch.sites[i] == nullptr) return false;
    }
    for (uint32_t i = 0; i < GROUP_WRITES; ++i) {
        batch.group_sites[i] = batch.sites[first + i];
        if (i + 1 < GROUP_WRITES) batch.group_sizes[i] = batch.ends[first + i] - start_of(batch, first + i);
    }
    batch.group_known = true;
    return true;
}

unsigned char* batch_stage_group(OutputBatch& batch, uint32_t size, uint64_t line_start, uint64_t mark) {
    return stage_entry(batch, size, nullptr, line_start, mark);
}

BatchWrite batch_write_next(OutputBatch& batch) {
    if (batch.flushed < batch.length) {
        uint32_t end = next_flush_end(batch);
        uint32_t written = 0;
        platform::write_file(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
        batch.flushed += written;
        if (batch.flushed < end) return BatchWrite::short_write;
        if (batch.flushed < batch.length) return BatchWrite::more;
    }
    batch_clear(batch);
    return BatchWrite::done;
}

StagedWrite batch_first_unwritten(const OutputBatch& batch) {
    const uint32_t failing = entry_holding(batch, batch.flushed);
    uint32_t start = start_of(batch, failing);
    const void* site = batch.sites[failing];
    if (site == nullptr) {
        // The group's write that the first byte not taken falls in.
        uint32_t write = 0;
        while (write + 1 < GROUP_WRITES && batch.flushed - start >= batch.group_sizes[write])
            start += batch.group_sizes[write++];
        site = batch.group_sites[write];
        const uint32_t end = write + 1 < GROUP_WRITES ? start + batch.group_sizes[write] : batch.ends[failing];
        return StagedWrite{site, batch.bytes + start, static_cast<int32_t>(end - start), batch.flushed - start,
                           batch.marks[failing]};
    }
    return StagedWrite{site, batch.bytes + start, static_cast<int32_t>(batch.ends[failing] - start),
                       batch.flushed - start, batch.marks[failing]};
}

uint64_t batch_position_behind_written(const OutputBatch& batch, uint64_t line_start) {
    if (batch.flushed == batch.length) return line_start;
    // In front of the line of the first write left over: the lines before it
    // are done with, their records out or none made of them.
    return batch.line_starts[entry_holding(batch, batch.flushed)];
}

bool batch_write_next_while_stopping(OutputBatch& batch) {
    // What went out before (a write the stop cut short) counts: batch.flushed.
    // The rest of the records under way, whole, and no more than a pipe takes at once.
    if (batch.flushed == batch.length) return false;
    const uint32_t end = end_of_whole_lines(batch, platform::pipe_whole_write());
    if (end == batch.flushed) return false;
    uint32_t written = 0;
    platform::write_file_while_stopping(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
    batch.flushed += written;
    return batch.flushed == end && batch.flushed < batch.length;
}
