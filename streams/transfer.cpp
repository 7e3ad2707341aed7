// The owner of a run's transfers: every stop, failure and give-back of
// standard input is decided here, once.
#include "streams/transfer.h"

#include "platform/compiler.h"
#include "streams/record_fields.h"
#include "text/line_scan.h"

Transfer run_transfer;

namespace {

using platform::Handle;

uint64_t leave_position(const Transfer& transfer, uint64_t position) {
    bool limited = transfer.write_fell_short && transfer.short_write_line_end < position;
    return limited ? transfer.short_write_line_end : position;
}

// Should the system end the process while it is blocked, input is left at
// position. Input not read through the window is where its reads left it.
void note_blocked_at(const Transfer& transfer, uint64_t position) {
    if (!transfer.reads_ahead) return;
    platform::note_forced_exit_input(transfer.window.handle, leave_position(transfer, position));
}

// The progress line goes before anything else is written to standard error
// (its erasure is written as it would be during a stop: without waiting).
void erase_progress(Transfer& transfer, bool stopping) {
    char erasure[PROGRESS_CAPACITY];
    const int32_t length = progress_erasure(transfer.progress, erasure);
    if (length == 0) return;
    uint32_t written = 0;
    if (stopping) {
        platform::write_file_while_stopping(transfer.streams.error, erasure, static_cast<uint32_t>(length), &written);
    } else {
        platform::write_file(transfer.streams.error, erasure, static_cast<uint32_t>(length), &written);
    }
}

// Where a stop leaves the input: in front of the line of the first record
// not wholly out, or at the start of the line being read. Where a pipe has
// already given up bytes of that line (a begun line taken before a wait), a
// program reading a byte at a time would by now stand behind them all: behind
// the line whose record is under way, or behind what the line being read has
// shown so far.
uint64_t stop_position(const Transfer& transfer) {
    const OutputBatch& batch = transfer.batch;
    const uint64_t behind = batch_position_behind_written(batch, transfer.line_start);
    if (!window_gave_up(transfer.window, behind)) return behind;
    return batch.flushed < batch.length ? batch_first_unwritten(batch).line_end : window_handed_out(transfer.window);
}

// The run ends by the stop request: the records under way go out as far as
// the output takes them without waiting, and the input is left behind the
// last line whose record went out whole.
[[noreturn]] void stop(Transfer& transfer) {
    erase_progress(transfer, true);
    OutputBatch& batch = transfer.batch;
    // Each write noted first: should the system end the process while it is
    // blocked, the input is left behind the records that went out before it.
    do {
        note_blocked_at(transfer, stop_position(transfer));
    } while (batch_write_next_while_stopping(batch));
    uint64_t behind = stop_position(transfer);
    batch_clear(batch);
    window_leave_at(transfer.window, leave_position(transfer, behind));
    platform::exit_on_stop_request();
}

TransferFailure no_failure() {
    return TransferFailure{TransferFailure::Kind::none, nullptr, nullptr, nullptr, 0, 0, 0};
}

// A read that did not succeed: the end of input, a stop request (which ends
// the run here) or a failure to report.
TransferFailure read_failure(Transfer& transfer, Handle handle, uint32_t code) {
    // The end of a pipe is the end of input, also with a stop pending: the
    // line it ends is a line. Any other failure must not pass for the end.
    if (platform::error_means_end_of_input(code)) return no_failure();
    if (platform::stop_requested()) stop(transfer);
    return TransferFailure{TransferFailure::Kind::read_error, nullptr, handle, nullptr, 0, 0, code};
}

// A write on an unstaged stream that fell short: the stop request, if one
// cut it short, ends the run here; else it is the failure of this write.
TransferFailure write_failure(Transfer& transfer, Handle handle, const void* bytes, int32_t count, uint32_t written,
                              const void* site) {
    if (platform::stop_requested()) stop(transfer);
    return TransferFailure{TransferFailure::Kind::short_write, site, handle, bytes, count, written, 0};
}

// The progress line, where a person reads standard error and standard
// output goes elsewhere; the clock is read only then.
void decide_progress(Transfer& transfer) {
    const StreamState& streams = transfer.streams;
    const bool on = streams.error != nullptr && platform::is_interactive(streams.error) &&
                    !platform::is_interactive(streams.output);
    progress_start(transfer.progress, on, on ? platform::milliseconds_now() : 0);
}

// The bytes of standard input handed out so far.
uint64_t bytes_read(const Transfer& transfer) {
    return transfer.reads_ahead ? window_handed_out(transfer.window) : transfer.bytes_read_by_byte;
}

// Draws the progress line when it is due: at most one reading of the clock
// per block of input. The records converted go out first, as before any
// write to another stream; a stop that cuts the drawing short ends the run.
TransferFailure show_progress(Transfer& transfer) {
    if (!transfer.progress.on) return no_failure();
    const uint64_t now = platform::milliseconds_now();
    if (!progress_due(transfer.progress, now)) return no_failure();
    TransferFailure failure = transfer_flush(transfer);
    if (failed(failure)) return failure;
    char line[PROGRESS_CAPACITY];
    // The records converted so far: all of them are out by now.
    const uint64_t records = transfer.batch.records_written + transfer.records_unstaged;
    const int32_t length = progress_line(transfer.progress, line, bytes_read(transfer), records, now);
    uint32_t written = 0;
    if (!platform::write_file(transfer.streams.error, line, static_cast<uint32_t>(length), &written) &&
        platform::stop_requested()) {
        stop(transfer);
    }
    return no_failure();
}

void decide_input(Transfer& transfer) {
    transfer.input_decided = true;
    decide_progress(transfer);
    Handle input = transfer.streams.input;
    if (input == nullptr) return;
    // A file read back through standard output or error must see each write as it happens.
    if (platform::same_file(input, transfer.streams.output) || platform::same_file(input, transfer.streams.error))
        return;
    platform::HandleKind kind = platform::handle_kind(input, platform::Use::reading);
    if (kind != platform::HandleKind::file && kind != platform::HandleKind::pipe) return;
    window_start(transfer.window, input, kind == platform::HandleKind::file ? InputMode::file : InputMode::pipe);
    transfer.reads_ahead = true;
}

void decide_output(Transfer& transfer) {
    transfer.output_decided = true;
    Handle output = transfer.streams.output;
    // Where the reader sees each write, or reads the output back, every write stays its own.
    if (platform::same_file(output, transfer.streams.input)) return;
    platform::HandleKind kind = platform::handle_kind(output, platform::Use::writing);
    if (kind == platform::HandleKind::packet) return;
    batch_start(transfer.batch, output, kind == platform::HandleKind::pipe ? platform::pipe_whole_write() : 0);
    transfer.stages_output = true;
}

bool staged(Transfer& transfer, Handle handle) {
    // Once decided, the batch's handle is the staged stream's, or null.
    if (handle == transfer.batch.handle) return transfer.stages_output;
    if (!transfer.output_decided && handle == transfer.streams.output) decide_output(transfer);
    return transfer.stages_output && handle == transfer.batch.handle;
}

// Where a pipe keeps the bytes of the line being read while the window
// looks past them: from the line's start, unless that would leave the window
// too little room for new bytes.
uint64_t kept_from(const Transfer& transfer) {
    const uint64_t handed_out = window_handed_out(transfer.window);
    return handed_out - transfer.line_start > WINDOW_MOST_KEPT ? handed_out : transfer.line_start;
}

// New bytes in the window, waiting for them if need be; staged records go
// out first, so that nothing waits on input while records do.
InputStatus refill(Transfer& transfer, TransferFailure* failure) {
    if (transfer.input_ended) return InputStatus::end;
    if (transfer.window.mode != InputMode::file) {
        *failure = transfer_flush(transfer);
        if (failed(*failure)) return InputStatus::failed;
        note_blocked_at(transfer, transfer.line_start);
    }
    InputResult result = window_refill(transfer.window, kept_from(transfer));
    // Nothing has come behind a begun line: its bytes are taken, as one-byte
    // reads would have taken them, before the wait for the rest.
    if (result.status == InputStatus::only_kept) {
        result = window_refill(transfer.window, window_handed_out(transfer.window));
    }
    if (result.status == InputStatus::end) transfer.input_ended = true;
    if (result.status == InputStatus::bytes) {
        *failure = show_progress(transfer);
        if (failed(*failure)) return InputStatus::failed;
    }
    if (result.status != InputStatus::failed) return result.status;
    *failure = read_failure(transfer, transfer.window.handle, result.error_code);
    if (!failed(*failure)) {
        transfer.input_ended = true;
        return InputStatus::end;
    }
    // The records converted before the failing read were out before it was
    // tried; one of them falling short is the failure the run ends with.
    TransferFailure earlier = transfer_flush(transfer);
    if (failed(earlier)) *failure = earlier;
    return InputStatus::failed;
}

}  // namespace

void transfer_reset(Transfer& transfer) {
    window_start(transfer.window, nullptr, InputMode::by_byte);
    batch_start(transfer.batch, nullptr, 0);
    transfer.input_decided = transfer.reads_ahead = false;
    transfer.output_decided = transfer.stages_output = false;
    transfer.line_start = 0;
    transfer.input_ended = false;
    transfer.bytes_read_by_byte = 0;
    transfer.records_unstaged = 0;
    progress_start(transfer.progress, false, 0);
    transfer.write_fell_short = false;
    transfer.short_write_line_end = 0;
}

POINTREC_LINE_PATH void transfer_begin_line(Transfer& transfer) {
    transfer.line_start = window_handed_out(transfer.window);
    if (platform::stop_requested()) stop(transfer);
}

POINTREC_LINE_PATH bool transfer_reads_ahead(Transfer& transfer, Handle handle) {
    // Once decided, the window's handle is the stream read ahead, or null.
    if (handle == transfer.window.handle) return transfer.reads_ahead;
    if (!transfer.input_decided && handle == transfer.streams.input) decide_input(transfer);
    return transfer.reads_ahead && handle == transfer.window.handle;
}

ReadResult transfer_read_line_ahead(Transfer& transfer, char* buffer, int32_t capacity) {
    InputWindow& window = transfer.window;
    ReadResult result = {0, no_failure()};
    LinePiece piece = {0, false};
    const uint32_t room = static_cast<uint32_t>(capacity - 1);
    while (!piece.complete) {
        if (window_used_up(window)) {
            InputStatus status = refill(transfer, &result.failure);
            if (status == InputStatus::failed) return result;
            if (status == InputStatus::end) {
                if (piece.length == 0) {
                    result.count = -1;
                    return result;
                }
                break;
            }
        }
        window_take_line_piece(window, piece, buffer, room);
    }
    buffer[piece.length] = '\0';
    result.count = static_cast<int32_t>(piece.length);
    return result;
}

ReadResult transfer_read(Transfer& transfer, Handle handle, void* buffer, int32_t count) {
    ReadResult result = {0, no_failure()};
    const bool input = handle == transfer.streams.input;
    if (count <= 0 || (input && transfer.input_ended)) return result;
    // Records already converted go out before the program may wait for input.
    result.failure = transfer_flush(transfer);
    if (failed(result.failure)) return result;
    uint32_t bytes_read = 0;
    if (!platform::read_file(handle, buffer, static_cast<uint32_t>(count), &bytes_read)) {
        result.failure = read_failure(transfer, handle, platform::last_error());
    }
    if (input && bytes_read == 0 && !failed(result.failure)) transfer.input_ended = true;
    result.count = static_cast<int32_t>(bytes_read);
    if (input && !failed(result.failure)) {
        // Once a block's worth of bytes has come, as a block of input read ahead would.
        const uint64_t before = transfer.bytes_read_by_byte;
        transfer.bytes_read_by_byte += bytes_read;
        if (before / WINDOW_CAPACITY != transfer.bytes_read_by_byte / WINDOW_CAPACITY) {
            result.failure = show_progress(transfer);
        }
    }
    return result;
}

WriteResult transfer_write(Transfer& transfer, Handle handle, const void* bytes, int32_t count, const void* site) {
    WriteResult result = {0, no_failure()};
    if (count < 0) return result;
    const uint32_t size = static_cast<uint32_t>(count);
    if (handle == transfer.streams.error) erase_progress(transfer, false);
    // Staged records go out before anything else is written, so the streams keep their order.
    result.failure = transfer_flush(transfer);
    if (failed(result.failure)) return result;
    note_blocked_at(transfer, transfer.line_start);
    uint32_t written = 0;
    platform::write_file(handle, bytes, size, &written);
    if (written != size) result.failure = write_failure(transfer, handle, bytes, count, written, site);
    result.written = static_cast<int32_t>(written);
    return result;
}

POINTREC_LINE_PATH unsigned char* transfer_stage_record(Transfer& transfer, Handle handle, uint32_t size,
                                                        TransferFailure* failure) {
    if (!staged(transfer, handle)) {
        ++transfer.records_unstaged;
        return nullptr;
    }
    OutputBatch& batch = transfer.batch;
    if (!batch_has_room(batch, size)) {
        *failure = transfer_flush(transfer);
        if (failed(*failure)) return nullptr;
    }
    return batch_stage(batch, size, transfer.line_start, window_handed_out(transfer.window));
}

TransferFailure transfer_flush(Transfer& transfer) {
    OutputBatch& batch = transfer.batch;
    for (;;) {
        if (batch.flushed == batch.length) return no_failure();
        note_blocked_at(transfer, batch_position_behind_written(batch, transfer.line_start));
        BatchWrite step = batch_write_next(batch);
        if (step == BatchWrite::done) return no_failure();
        if (step == BatchWrite::more) continue;
        if (platform::stop_requested()) stop(transfer);
        // Reported as the staged write it fell in would have been, with the
        // input left behind that write's line; nothing staged behind it goes
        // out, as nothing behind it would have been written.
        const UnwrittenRecord failing = batch_first_unwritten(batch);
        const uint32_t field = record_field_at(failing.written);
        const uint32_t offset = RECORD_FIELDS[field].offset;
        transfer.short_write_line_end = leave_position(transfer, failing.line_end);
        transfer.write_fell_short = true;
        batch_clear(batch);
        return TransferFailure{TransferFailure::Kind::short_write,
                               &RECORD_FIELDS[field],
                               batch.handle,
                               failing.data + offset,
                               static_cast<int32_t>(record_field_size(field, failing.size)),
                               failing.written - offset,
                               0};
    }
}

void transfer_end(Transfer& transfer, uint32_t status) {
    window_leave_at(transfer.window, leave_position(transfer, window_handed_out(transfer.window)));
    platform::exit_process(status);
}
