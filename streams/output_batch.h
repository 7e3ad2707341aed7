// Writes to standard output staged in one buffer and written in large
// writes. Each staged write keeps its own call site and the input position
// of its line, so that its owner can charge a short write to the exact write
// that the unstaged program would have seen fall short. The batch moves
// bytes and answers; it never stops, reports or touches the input.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t BATCH_CAPACITY = 65536;
// Entries: a write staged on its own, or a group of writes staged at once
// (a record's). Groups of the fewest bytes still fill the bytes first.
inline constexpr uint32_t BATCH_ENTRIES = 8192;
inline constexpr uint32_t GROUP_WRITES = 5;
// Bytes behind the batch's capacity that may be written, never sent: a copy
// into the last staged bytes may move whole blocks.
inline constexpr uint32_t BATCH_SLACK = 16;

struct OutputBatch {
    platform::Handle handle;  // the stream whose writes are staged
    uint32_t whole_write;     // a pipe: each write of the batch ends at a line's end within this; else 0
    uint32_t length;          // bytes staged
    uint32_t flushed;         // of them, bytes already on the stream
    uint32_t entry_count;     // staged entries
    // Entry i covers bytes [ends[i - 1], ends[i]) (from 0 for the first);
    // it was staged for the line that began at line_starts[i], while the
    // input stood at marks[i]. A single write was made at sites[i]; a group
    // (sites[i] null) is made of the writes of group_sites, the first ones of
    // group_sizes bytes and the last of the rest.
    uint32_t ends[BATCH_ENTRIES];
    uint64_t marks[BATCH_ENTRIES];
    uint64_t line_starts[BATCH_ENTRIES];
    const void* sites[BATCH_ENTRIES];
    bool group_known;
    const void* group_sites[GROUP_WRITES];
    uint32_t group_sizes[GROUP_WRITES - 1];
    unsigned char bytes[BATCH_CAPACITY + BATCH_SLACK];
};

// One staged write, as its own write would have shown it.
struct StagedWrite {
    const void* site;
    const unsigned char* data;
    int32_t requested;
    uint32_t written;  // of its bytes, those the stream took
    uint64_t mark;     // input position of its line
};

void batch_start(OutputBatch& batch, platform::Handle handle, uint32_t whole_write);

// Empties the batch.
void batch_clear(OutputBatch& batch);

// Whether bytes more fit in one more entry.
inline bool batch_has_room(const OutputBatch& batch, uint32_t bytes) {
    return bytes <= BATCH_CAPACITY - batch.length && batch.entry_count < BATCH_ENTRIES;
}

// Stages a write of size bytes, made at site (never null: a null site marks a
// group) for the line that began at line_start while the input stood at
// mark, and returns where its bytes go. The caller has made room for it.
unsigned char* batch_stage(OutputBatch& batch, uint32_t size, const void* site, uint64_t line_start, uint64_t mark);

// Learns the group's writes from the last GROUP_WRITES entries, single writes
// all; false, learning nothing, when they are not.
bool batch_learn_group(OutputBatch& batch);

// Stages a group of size bytes in all, as batch_stage does a single write.
unsigned char* batch_stage_group(OutputBatch& batch, uint32_t size, uint64_t line_start, uint64_t mark);

enum class BatchWrite : uint8_t {
    done,         // everything staged is on the stream; the batch is empty
    more,         // one write went out whole, and more is staged
    short_write,  // a write fell short: batch_first_unwritten tells which staged write
};

// Makes the next write of what is staged: everything, or for a pipe at most
// a whole write's bytes of whole lines.
BatchWrite batch_write_next(OutputBatch& batch);

// The staged write that holds the first byte the stream did not take: an
// entry's own, or within a group the write it would have been on its own.
StagedWrite batch_first_unwritten(const OutputBatch& batch);

// Makes, while a stop request has its way, the next write of the records
// under way that go out whole, and answers whether it went out whole with
// more staged behind it. batch_position_behind_written then tells where the
// input is to be left.
bool batch_write_next_while_stopping(OutputBatch& batch);

// Where the input would be left if nothing more of the batch went out.
uint64_t batch_position_behind_written(const OutputBatch& batch, uint64_t line_start);
