// The read-ahead window of standard input.
#include "streams/input_window.h"

namespace {

InputResult failure() { return InputResult{InputStatus::failed, platform::last_error()}; }
InputResult result_of(uint32_t got) { return InputResult{got > 0 ? InputStatus::bytes : InputStatus::end, 0}; }

// Takes bytes already in the window from the pipe, up to position: they are
// the very bytes the peek showed, so where a copy of them lands does not matter.
InputResult consume_to(InputWindow& window, uint64_t position) {
    while (window_consumed(window) < position) {
        uint64_t owed = position - window_consumed(window);
        uint32_t got = 0;
        bool done =
            platform::consume_file(window.handle, window.bytes + window.consumed, static_cast<uint32_t>(owed), &got);
        window.consumed += got;
        if (!done) return failure();
        if (got == 0) break;
    }
    return InputResult{InputStatus::bytes, 0};
}

// Reads up to count new bytes into the emptied window: a block of a file, or
// the one byte, waited for, that a stream not read ahead gives.
InputResult refill_by_reading(InputWindow& window, uint32_t count) {
    window.base += window.end;
    window.consumed = window.next = window.end = 0;
    uint32_t got = 0;
    if (!platform::read_file(window.handle, window.bytes, count, &got)) {
        window.consumed = window.end = got;
        return failure();
    }
    window.consumed = window.end = got;
    return result_of(got);
}

// Gives up the bytes handed out, then reads one more as a one-byte read would.
InputResult take_and_read_a_byte(InputWindow& window) {
    InputResult taken = consume_to(window, window_handed_out(window));
    if (taken.status == InputStatus::failed) return taken;
    return refill_by_reading(window, 1);
}

// Peeks the pipe from keep_from on: the kept bytes, already handed out, come
// first, so the window starts over there. It waits only with nothing kept,
// so that a wait never holds bytes the pipe's writer may need room for.
InputResult refill_from_pipe(InputWindow& window, uint64_t keep_from) {
    const uint64_t handed_out = window_handed_out(window);
    if (keep_from < window_consumed(window)) keep_from = window_consumed(window);
    InputResult taken = consume_to(window, keep_from);
    if (taken.status == InputStatus::failed) return taken;
    const uint32_t kept = static_cast<uint32_t>(handed_out - keep_from);
    window.base = keep_from;
    window.consumed = 0;
    window.next = window.end = kept;
    // A peek after a wait that said bytes came must show them; where it
    // cannot, they are read as a one-byte read would.
    for (bool waited = false;; waited = true) {
        uint32_t peeked = 0;
        if (!platform::peek_file(window.handle, window.bytes, WINDOW_CAPACITY, &peeked)) {
            window.mode = InputMode::by_byte;
            return take_and_read_a_byte(window);
        }
        if (peeked > kept) {
            window.end = peeked;
            return InputResult{InputStatus::bytes, 0};
        }
        if (kept > 0) return InputResult{InputStatus::only_kept, 0};
        if (waited) return take_and_read_a_byte(window);
        switch (platform::wait_for_pipe(window.handle)) {
            case platform::PipeWait::more: break;
            case platform::PipeWait::writer_gone: return InputResult{InputStatus::end, 0};
            case platform::PipeWait::cannot_wait: return take_and_read_a_byte(window);
            case platform::PipeWait::stopped: return failure();
        }
    }
}

}  // namespace

void window_start(InputWindow& window, platform::Handle handle, InputMode mode) {
    window.handle = handle;
    window.mode = mode;
    window.base = 0;
    window.consumed = window.next = window.end = 0;
    mark_line_breaks(window.line_breaks, window.bytes, 0, 0);
}

namespace {

InputResult refill_by_mode(InputWindow& window, uint64_t keep_from) {
    switch (window.mode) {
        case InputMode::file: return refill_by_reading(window, WINDOW_CAPACITY);
        case InputMode::pipe: return refill_from_pipe(window, keep_from);
        case InputMode::by_byte: break;
    }
    return refill_by_reading(window, 1);
}

}  // namespace

InputResult window_refill(InputWindow& window, uint64_t keep_from) {
    InputResult result = refill_by_mode(window, keep_from);
    // Only new bytes are marked: with none, what the window holds is handed
    // out already, or kept for a pipe that shows nothing behind it.
    if (result.status == InputStatus::bytes)
        mark_line_breaks(window.line_breaks, window.bytes, window.next, window.end);
    return result;
}

int64_t window_offset_to(const InputWindow& window, uint64_t position) {
    if (window.mode == InputMode::file) {
        uint64_t read_to = window.base + window.end;
        return position < read_to ? -static_cast<int64_t>(read_to - position) : 0;
    }
    if (window.mode == InputMode::pipe && position > window_consumed(window)) {
        return static_cast<int64_t>(position - window_consumed(window));
    }
    return 0;
}

InputResult window_leave_at(InputWindow& window, uint64_t position) {
    int64_t offset = window_offset_to(window, position);
    if (window.mode == InputMode::file && offset != 0) {
        if (!platform::seek_file(window.handle, offset)) return failure();
        // The window now starts where the stream stands, and holds nothing.
        window.base = position;
        window.consumed = window.next = window.end = 0;
        mark_line_breaks(window.line_breaks, window.bytes, 0, 0);
    } else if (window.mode == InputMode::pipe) {
        return consume_to(window, position);
    }
    return InputResult{InputStatus::bytes, 0};
}
