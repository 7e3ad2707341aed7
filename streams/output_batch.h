// Records for standard output staged in one buffer and written in large
// writes. Each staged record keeps the input positions of its line, so that
// its owner can leave the input where the unstaged program would have: in
// front of a record's line when a stop keeps it from going out, behind it
// when its write falls short. The batch moves bytes and answers; it never
// stops, reports or touches the input.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "streams/record_fields.h"

// Smaller in the fuzz build, as the read-ahead window is; still more than a
// pipe takes whole.
#ifdef POINTREC_SMALL_BUFFERS
inline constexpr uint32_t BATCH_CAPACITY = 8192;
#else
inline constexpr uint32_t BATCH_CAPACITY = 65536;
#endif
// Room for records of the fewest bytes: the batch fills by bytes first.
inline constexpr uint32_t BATCH_RECORDS = BATCH_CAPACITY / SMALLEST_RECORD + 1;
// Bytes behind the batch's capacity that may be written, never sent: a copy
// into the last staged bytes may move whole blocks.
inline constexpr uint32_t BATCH_SLACK = 16;

struct OutputBatch {
    platform::Handle handle;   // the stream whose records are staged
    uint32_t whole_write;      // a pipe: each write of the batch ends at a record's end within this; else 0
    uint32_t length;           // bytes staged
    uint32_t flushed;          // of them, bytes already on the stream
    uint32_t record_count;     // records staged
    uint64_t records_written;  // records the batch wrote whole, in all
    // Record i covers bytes [ends[i - 1], ends[i]) (from 0 for the first);
    // its line began at input position line_starts[i] and ended at line_ends[i].
    uint32_t ends[BATCH_RECORDS];
    uint64_t line_starts[BATCH_RECORDS];
    uint64_t line_ends[BATCH_RECORDS];
    alignas(64) unsigned char bytes[BATCH_CAPACITY + BATCH_SLACK];  // as the window's, on a cache line's start
};

// The staged record that holds the first byte the stream did not take.
struct UnwrittenRecord {
    const unsigned char* data;
    uint32_t size;
    uint32_t written;   // of its bytes, those the stream took
    uint64_t line_end;  // input position behind its line
};

void batch_start(OutputBatch& batch, platform::Handle handle, uint32_t whole_write);

// Empties the batch.
void batch_clear(OutputBatch& batch);

// Whether a record of size bytes (at least SMALLEST_RECORD) fits. Bytes
// alone tell: records that small cannot outnumber BATCH_RECORDS.
inline bool batch_has_room(const OutputBatch& batch, uint32_t size) { return size <= BATCH_CAPACITY - batch.length; }
static_assert(BATCH_CAPACITY / SMALLEST_RECORD < BATCH_RECORDS, "a full batch of the smallest records has their room");

// Stages a record of size bytes for the line from line_start to line_end and
// returns where its bytes go. The caller has made room for it.
unsigned char* batch_stage(OutputBatch& batch, uint32_t size, uint64_t line_start, uint64_t line_end);

enum class BatchWrite : uint8_t {
    done,         // everything staged is on the stream; the batch is empty
    more,         // one write went out whole, and more is staged
    short_write,  // a write fell short: batch_first_unwritten tells which record
};

// Makes the next write of what is staged: everything, or for a pipe at most
// a whole write's bytes of whole records.
BatchWrite batch_write_next(OutputBatch& batch);

// The record a write that fell short stopped in.
UnwrittenRecord batch_first_unwritten(const OutputBatch& batch);

// Makes, while a stop request has its way, the next write of the records
// under way that go out whole, and answers whether it went out whole with
// more staged behind it. batch_position_behind_written then tells where the
// input is to be left.
bool batch_write_next_while_stopping(OutputBatch& batch);

// Where the input would be left if nothing more of the batch went out: in
// front of the line of the first record not wholly out, else at line_start.
uint64_t batch_position_behind_written(const OutputBatch& batch, uint64_t line_start);
