// Staged records on standard output.
#include "streams/output_batch.h"

namespace {

// The record that holds byte offset at of the batch.
uint32_t record_holding(const OutputBatch& batch, uint32_t at) {
    uint32_t low = 0;
    uint32_t high = batch.record_count - 1;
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

uint32_t start_of(const OutputBatch& batch, uint32_t record) { return record == 0 ? 0 : batch.ends[record - 1]; }

// The end of the last record that lies within `within` bytes from
// batch.flushed; batch.flushed when the first does not.
uint32_t end_of_whole_records(const OutputBatch& batch, uint32_t within) {
    uint32_t end = batch.flushed;
    for (uint32_t i = record_holding(batch, batch.flushed);
         i < batch.record_count && batch.ends[i] - batch.flushed <= within; ++i) {
        end = batch.ends[i];
    }
    return end;
}

// The end of the next write of the batch: everything, or for a pipe at most
// a whole write's bytes of whole records. A pipe takes such a write whole or
// not at all, so a reader that goes away, or a stop while the pipe is full,
// never leaves part of a record behind. A record larger than that goes out
// on its own.
uint32_t next_flush_end(const OutputBatch& batch) {
    if (batch.whole_write == 0 || batch.length - batch.flushed <= batch.whole_write) return batch.length;
    uint32_t end = end_of_whole_records(batch, batch.whole_write);
    return end != batch.flushed ? end : batch.ends[record_holding(batch, batch.flushed)];
}

}  // namespace

void batch_start(OutputBatch& batch, platform::Handle handle, uint32_t whole_write) {
    batch.handle = handle;
    batch.whole_write = whole_write;
    batch.records_written = 0;
    batch_clear(batch);
}

void batch_clear(OutputBatch& batch) { batch.length = batch.flushed = batch.record_count = 0; }

unsigned char* batch_stage(OutputBatch& batch, uint32_t size, uint64_t line_start, uint64_t line_end) {
    unsigned char* bytes = batch.bytes + batch.length;
    batch.length += size;
    const uint32_t record = batch.record_count++;
    batch.ends[record] = batch.length;
    batch.line_starts[record] = line_start;
    batch.line_ends[record] = line_end;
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
    batch.records_written += batch.record_count;
    batch_clear(batch);
    return BatchWrite::done;
}

UnwrittenRecord batch_first_unwritten(const OutputBatch& batch) {
    const uint32_t record = record_holding(batch, batch.flushed);
    const uint32_t start = start_of(batch, record);
    return UnwrittenRecord{batch.bytes + start, batch.ends[record] - start, batch.flushed - start,
                           batch.line_ends[record]};
}

uint64_t batch_position_behind_written(const OutputBatch& batch, uint64_t line_start) {
    if (batch.flushed == batch.length) return line_start;
    // In front of the line of the first record left over: the lines before
    // it are done with, their records out or none made of them.
    return batch.line_starts[record_holding(batch, batch.flushed)];
}

bool batch_write_next_while_stopping(OutputBatch& batch) {
    // What went out before (a write the stop cut short) counts: batch.flushed.
    // The rest of the records under way, whole, and no more than a pipe takes at once.
    if (batch.flushed == batch.length) return false;
    const uint32_t end = end_of_whole_records(batch, platform::pipe_whole_write());
    if (end == batch.flushed) return false;
    uint32_t written = 0;
    platform::write_file_while_stopping(batch.handle, batch.bytes + batch.flushed, end - batch.flushed, &written);
    batch.flushed += written;
    return batch.flushed == end && batch.flushed < batch.length;
}
