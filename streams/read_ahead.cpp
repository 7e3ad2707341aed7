// The read-ahead window of standard input.
#include "streams/read_ahead.h"

#include "streams/output_batch.h"
#include "streams/reports.h"
#include "streams/streams.h"

// Zero at start, so the window takes no room in the program file.
InputWindow input_window;

namespace {

InputWindow& window = input_window;

// The most of a line begun that is left in a pipe while more is waited for:
// a line piece's worth of bytes and then some; a pipe holds at least a page.
constexpr uint64_t MOST_KEPT = 2048;

uint64_t consumed_position() { return window.base + window.consumed; }

// A read that did not succeed: the end of input, a stop request or a failure
// that ends the run. Returns only at the end of input.
void end_of_input_or_failure() {
    if (platform::stop_requested()) stop_run();
    uint32_t code = platform::last_error();
    // The end of a pipe is the end of input; any other failure must not pass for it.
    if (!platform::error_means_end_of_input(code)) report_read_failure(window.handle, code);
}

// Takes bytes already in the window from the pipe, up to position: they are
// the very bytes the peek showed, so where a copy of them lands does not matter.
void consume_to(uint64_t position) {
    while (consumed_position() < position) {
        uint64_t owed = position - consumed_position();
        uint32_t got = 0;
        bool done =
            platform::consume_file(window.handle, window.bytes + window.consumed, static_cast<uint32_t>(owed), &got);
        window.consumed += got;
        if (!done) {
            end_of_input_or_failure();
            return;
        }
        if (got == 0) return;
    }
}

// Reads up to count new bytes into the emptied window: a block of a file, or
// the one byte, waited for, that a stream not read ahead gives.
uint32_t refill_by_reading(uint32_t count) {
    window.base += window.end;
    window.consumed = window.next = window.end = 0;
    uint32_t got = 0;
    if (!platform::read_file(window.handle, window.bytes, count, &got)) {
        end_of_input_or_failure();
        return 0;
    }
    window.consumed = window.end = got;
    return got;
}

// The bytes of a line begun in the old window stay in the pipe, so that a
// stop at the line's start can still leave them to the next reader.
uint32_t refill_from_pipe() {
    uint64_t handed_out = handed_out_position();
    uint64_t keep_from = window.line_start > consumed_position() ? window.line_start : consumed_position();
    // A line begun is kept only while short: one of many CRs could fill the pipe (and the window).
    if (handed_out - keep_from > MOST_KEPT) keep_from = handed_out;
    consume_to(keep_from);
    uint32_t kept = static_cast<uint32_t>(handed_out - keep_from);
    // The peek shows the pipe from keep_from on, the kept bytes first: they
    // are the ones already handed out, so the window starts over there.
    uint32_t peeked = 0;
    bool peekable = platform::peek_file(window.handle, window.bytes, WINDOW_CAPACITY, false, 0, &peeked);
    // Wait without consuming where the system can, so a stop while waiting
    // still leaves the line begun whole in the pipe.
    if (peekable && peeked <= kept) {
        peekable = platform::peek_file(window.handle, window.bytes, WINDOW_CAPACITY, true, kept, &peeked);
    }
    if (!peekable && platform::stop_requested()) stop_run();
    window.base = keep_from;
    window.consumed = 0;
    window.next = kept;
    window.end = peeked > kept ? peeked : kept;
    if (peekable && peeked > kept) return peeked - kept;
    // Nothing new waits (the writer has gone, or the system cannot wait
    // without consuming), or the pipe cannot be peeked after all: give up the
    // kept bytes and wait for one more, as a one-byte read would.
    consume_to(handed_out);
    if (!peekable) window.mode = InputMode::by_byte;
    return refill_by_reading(1);
}

}  // namespace

void reset_input_window() {
    window.handle = nullptr;
    window.mode = InputMode::undecided;
    window.base = 0;
    window.consumed = window.next = window.end = 0;
    window.line_start = 0;
    window.leave_early = false;
    window.leave_at = 0;
}

bool reads_ahead(platform::Handle handle) {
    if (window.mode == InputMode::undecided && handle != nullptr && handle == stream_state.input) {
        window.handle = handle;
        platform::HandleKind kind = platform::handle_kind(handle);
        window.mode = kind == platform::HandleKind::file   ? InputMode::file
                      : kind == platform::HandleKind::pipe ? InputMode::pipe
                                                           : InputMode::by_byte;
    }
    return handle == window.handle && (window.mode == InputMode::file || window.mode == InputMode::pipe);
}

uint32_t refill_window() {
    flush_output();
    switch (window.mode) {
        case InputMode::file: return refill_by_reading(WINDOW_CAPACITY);
        case InputMode::pipe: return refill_from_pipe();
        default: return refill_by_reading(1);
    }
}

void leave_input() {
    uint64_t target = window.leave_early ? window.leave_at : handed_out_position();
    InputMode mode = window.mode;
    // Settled once: a failure while settling ends the process without coming back here.
    window.mode = InputMode::by_byte;
    if (mode == InputMode::file) {
        uint64_t read_to = window.base + window.end;
        if (target < read_to) platform::seek_file(window.handle, -static_cast<int64_t>(read_to - target));
    } else if (mode == InputMode::pipe) {
        consume_to(target);
    }
}
