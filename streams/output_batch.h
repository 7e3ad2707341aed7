// Writes to standard output staged in one buffer and written in large
// writes. Each staged write keeps its own call site and the input position
// of its line, so a short write is charged to the exact write that the
// unstaged program would have seen fall short.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "streams/read_ahead.h"
#include "text/line_scan.h"

inline constexpr uint32_t BATCH_CAPACITY = 65536;
inline constexpr uint32_t BATCH_WRITES = 8192;

struct OutputBatch {
    platform::Handle handle;  // the stream whose writes are staged; null while none is
    bool decided;
    bool whole_writes_only;  // a pipe: writes of the batch end at a record's end
    uint32_t length;         // bytes staged
    uint32_t flushed;        // of them, bytes already on the stream
    uint32_t writes;         // staged writes
    // Staged write i covers bytes [ends[i - 1], ends[i]) (from 0 for the
    // first); it was made at sites[i] while the input stood at marks[i].
    uint32_t ends[BATCH_WRITES];
    uint64_t marks[BATCH_WRITES];
    const void* sites[BATCH_WRITES];
    // Input position where the line of the first staged write began.
    uint64_t start_mark;
    unsigned char bytes[BATCH_CAPACITY];
};

extern OutputBatch output_batch;

void reset_output_batch();

// Stages a write on handle (never null), made at site; false when writes on
// handle are not staged (a different stream, one whose reader sees write
// boundaries, or more bytes than the batch holds), and the caller writes
// them itself. Decides on the first write of standard output whether its
// writes are staged, and makes room when the batch is full.
bool stage_write_slowly(platform::Handle handle, const void* bytes, int32_t count, const void* site);

// The common case of stage_write_slowly, inline: false when it does not apply.
inline bool stage_write(platform::Handle handle, const void* bytes, int32_t count, const void* site) {
    OutputBatch& batch = output_batch;
    uint32_t size = static_cast<uint32_t>(count);
    if (handle != batch.handle || size > BATCH_CAPACITY - batch.length || batch.writes == BATCH_WRITES) return false;
    copy_run(reinterpret_cast<char*>(batch.bytes + batch.length), static_cast<const char*>(bytes), size);
    batch.length += size;
    batch.ends[batch.writes] = batch.length;
    batch.marks[batch.writes] = handed_out_position();
    batch.sites[batch.writes] = site;
    ++batch.writes;
    return true;
}

// The sites of a group of writes that the caller makes again and again in
// the same order (the fields of a record), learned from one such group
// staged write by write. Staged at once afterwards, the group charges a
// short write to the same write, at the same site, as the writes one by one.
inline constexpr uint32_t GROUP_WRITES = 5;
struct WriteGroup {
    uint32_t writes;  // 0 until learned
    const void* sites[GROUP_WRITES];
};

// Learns the sites of the last `writes` writes staged on handle, when they were staged.
void learn_write_group(WriteGroup& group, platform::Handle handle, uint32_t writes);

// Stages the group's writes of the given sizes at once and returns where
// their bytes go (the sum of the sizes); null when the group is not learned
// or its writes are not staged or do not fit, and the caller writes them
// one by one.
unsigned char* stage_write_group(const WriteGroup& group, platform::Handle handle, const uint32_t* sizes);

// Makes room for the writes of one record, so that a record is never split
// between two writes of the batch.
void reserve_output(platform::Handle handle, uint32_t bytes, uint32_t writes);

// Writes everything staged. A short write is reported as the staged write
// it fell in (and ends the run), or under a stop request ends the run by it.
void flush_output();

// Writes what the output takes without waiting; returns the input position
// behind the last line whose writes all went out.
uint64_t flush_output_without_waiting(uint64_t line_start);
