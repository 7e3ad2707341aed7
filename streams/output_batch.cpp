// Staged writes on standard output.
#include "streams/output_batch.h"

namespace {

// The staged write that holds byte offset at of the batch.
uint32_t write_holding(const OutputBatch& batch, uint32_t at) {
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

uint32_t start_of(const OutputBatch& batch, uint32_t write) { return write == 0 ? 0 : batch.ends[write - 1]; }

// The end of the last line whose staged writes all lie within `within` bytes
// from batch.flushed; batch.flushed when the first line's do not.
uint32_t end_of_whole_lines(const OutputBatch& batch, uint32_t within) {
    uint32_t end = batch.flushed;
    for (uint32_t i = write_holding(batch, batch.flushed); i < batch.writes && batch.ends[i] - batch.flushed <= within;
         ++i) {
        if (i + 1 == batch.writes || batch.marks[i + 1] != batch.marks[i]) end = batch.ends[i];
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
    // Writes of one line that a pipe cannot take at once go out one by one.
    return end != batch.flushed ? end : batch.ends[write_holding(batch, batch.flushed)];
}

}  // namespace

void batch_start(OutputBatch& batch, platform::Handle handle, uint32_t whole_write) {
    batch.handle = handle;
    batch.whole_write = whole_write;
    batch_clear(batch);
}

void batch_clear(OutputBatch& batch) { batch.length = batch.flushed = batch.writes = 0; }

unsigned char* batch_stage(OutputBatch& batch, const uint32_t* sizes, const void* const* sites, uint32_t writes,
                           uint64_t line_start, uint64_t mark) {
    unsigned char* bytes = batch.bytes + batch.length;
    for (uint32_t i = 0; i < writes; ++i) {
        batch.length += sizes[i];
        batch.ends[batch.writes] = batch.length;
        batch.marks[batch.writes] = mark;
        batch.line_starts[batch.writes] = line_start;
        batch.sites[batch.writes] = sites[i];
        ++batch.writes;
    }
    return bytes;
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
    uint32_t failing = write_holding(batch, batch.flushed);
    uint32_t start = start_of(batch, failing);
    return StagedWrite{batch.sites[failing], batch.bytes + start, static_cast<int32_t>(batch.ends[failing] - start),
                       batch.flushed - start, batch.marks[failing]};
}

uint64_t batch_position_behind_written(const OutputBatch& batch, uint64_t line_start) {
    if (batch.flushed == batch.length) return line_start;
    // In front of the line of the first write left over: the lines before it
    // are done with, their records out or none made of them.
    return batch.line_starts[write_holding(batch, batch.flushed)];
}

uint64_t batch_flush_while_stopping(OutputBatch& batch, uint64_t line_start) {
    // What went out before (a write the stop cut short) counts: batch.flushed.
    const uint32_t whole_write = platform::pipe_whole_write();
    while (batch.flushed < batch.length) {
        // The rest of the records under way, whole, and no more than a pipe takes at once.
        uint32_t end = end_of_whole_lines(batch, whole_write);
        if (end == batch.flushed) break;
        uint32_t written = 0;
        platform::write_file_while_stopping(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
        batch.flushed += written;
        if (batch.flushed != end) break;
    }
    uint64_t behind = batch_position_behind_written(batch, line_start);
    batch_clear(batch);
    return behind;
}
