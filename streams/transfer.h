// The one owner of a run's transfers. It holds the read-ahead window and the
// output batch, and it
// alone decides when the run stops, which failure is reported and where
// standard input is left. It answers its callers with results; reporting a
// failure is theirs (streams/reports.h), as the layers above it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "streams/input_window.h"
#include "streams/output_batch.h"
#include "streams/progress.h"
#include "streams/stream_state.h"
#include "text/line_scan.h"

// What ends a run with a report: a write that fell short, or a read that
// failed for a reason other than the end of its input.
struct TransferFailure {
    enum class Kind : uint8_t { none, short_write, read_error };
    Kind kind;
    const void* site;
    platform::Handle handle;
    const void* data;
    int32_t requested;
    uint32_t written;
    uint32_t error_code;
};

inline bool failed(const TransferFailure& failure) { return failure.kind != TransferFailure::Kind::none; }

struct ReadResult {
    int32_t count;  // bytes read; for a line, its length or -1 at the end of input
    TransferFailure failure;
};

struct WriteResult {
    int32_t written;
    TransferFailure failure;
};

struct Transfer {
    StreamState streams;  // the standard handles, taken once at start-up
    InputWindow window;
    OutputBatch batch;
    bool input_decided;
    bool reads_ahead;
    bool output_decided;
    bool stages_output;
    uint64_t line_start;  // input position where the line being read began
    // A read of standard input found its end: no read is tried again (at a
    // terminal another would wait for another end-of-file key).
    bool input_ended;
    uint64_t bytes_read_by_byte;  // of input not read ahead
    uint64_t records_unstaged;    // records written field by field
    Progress progress;            // shown only where a person reads standard error
    // Once a staged write fell short, input is left no further than behind its line.
    bool write_fell_short;
    uint64_t short_write_line_end;
};

// The run's one instance; zero at start, so that it takes no room in the program file.
extern Transfer run_transfer;

// Puts the transfers back to how a new process finds them.
void transfer_reset(Transfer& transfer);

// Notes that a line begins here; a stop request ends the run at this point, between lines.
void transfer_begin_line(Transfer& transfer);

// Whether lines of handle are read from the window (decided on the first read of standard input).
bool transfer_reads_ahead(Transfer& transfer, platform::Handle handle);

// One line from the window: runs without CR or LF are copied whole, a CR is
// dropped, an LF ends the line; a full piece of capacity - 1 ends it too.
ReadResult transfer_read_line_ahead(Transfer& transfer, char* buffer, int32_t capacity);

// The line at the window's next byte when it lies there whole (see
// window_take_whole_line): its length, or -1, taking nothing. Nothing is
// read, so nothing can fail.
inline int32_t transfer_take_line_in_window(Transfer& transfer, int32_t capacity, const char** line,
                                            const char** readable) {
    return window_take_whole_line(transfer.window, static_cast<uint32_t>(capacity - 1), line, readable);
}

// Up to count bytes of handle (never null, and not read ahead: its lines come from the window).
ReadResult transfer_read(Transfer& transfer, platform::Handle handle, void* buffer, int32_t count);

// Writes count bytes on handle (never null), made at site; what is staged
// goes out first, so that the streams keep their order.
WriteResult transfer_write(Transfer& transfer, platform::Handle handle, const void* bytes, int32_t count,
                           const void* site);

// Where a record of size bytes goes, staged whole for the line being read;
// null when the handle's writes are not staged, and the caller writes the
// record's fields one by one. A record is never split between two writes of
// the batch.
unsigned char* transfer_stage_record(Transfer& transfer, platform::Handle handle, uint32_t size,
                                     TransferFailure* failure);

// Writes everything staged; a write that fell short comes back as the failure of the staged write it fell in.
TransferFailure transfer_flush(Transfer& transfer);

// Leaves standard input behind the last byte handed out (or the line of a
// write that fell short) and ends the process with status.
[[noreturn]] void transfer_end(Transfer& transfer, uint32_t status);
