// The read-ahead window of standard input: bytes read in blocks while the
// stream itself gives up only what its owner asks for. A file is read ahead
// and moved back; a pipe is peeked and consumed up to a position. The window
// moves bytes and answers; it never waits on output, stops or reports.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/line_scan.h"

// The fuzz build makes it smaller (POINTREC_SMALL_BUFFERS, for tests only),
// so that whole runs reach its edges with small inputs.
#ifdef POINTREC_SMALL_BUFFERS
inline constexpr uint32_t WINDOW_CAPACITY = 4096;
#else
// A pipe is peeked and consumed once a window: fewer, larger rounds cost
// fewer system calls for the same bytes.
inline constexpr uint32_t WINDOW_CAPACITY = 262144;
#endif

enum class InputMode : uint8_t {
    by_byte,  // not read ahead: one byte per read, as the stream gives it
    file,     // block reads; the position is moved back when the run ends
    pipe,     // peeks; consumed up to what the owner gives up
};

// Stream positions count bytes from where the run began to read.
struct InputWindow {
    platform::Handle handle;
    InputMode mode;
    uint64_t base;      // stream position of bytes[0]
    uint32_t consumed;  // bytes of the window already taken from the stream
    uint32_t next;      // bytes of the window handed out
    uint32_t end;       // bytes in the window
    // On a cache line's start: where it fell by chance, labels from a file were 2.5% slower.
    alignas(64) char bytes[WINDOW_CAPACITY];
    // Line-break marks of bytes[next .. end), made when new bytes came: they
    // hold while next only grows and the bytes change only with new ones.
    uint64_t line_breaks[WINDOW_CAPACITY / MARKED_BYTES + 2];
};

enum class InputStatus : uint8_t {
    bytes,      // new bytes are in the window
    only_kept,  // a pipe shows no more than the kept bytes; nothing was waited for
    end,        // the input has ended
    failed,     // a read failed with error_code (a stop request may lie behind it)
};

struct InputResult {
    InputStatus status;
    uint32_t error_code;
};

void window_start(InputWindow& window, platform::Handle handle, InputMode mode);

// Position behind the last byte handed out.
inline uint64_t window_handed_out(const InputWindow& window) { return window.base + window.next; }

// The line at the window's next byte when it lies there whole, ended by an
// LF or a CR LF and with no other CR, and within room characters: hands it
// out and answers its length, or -1, handing out nothing, when it does not.
// The window's bytes stay as they came: the line's text ends at its LF or
// CR, and every byte before *readable may be read.
inline int32_t window_take_whole_line(InputWindow& window, uint32_t room, const char** line, const char** readable) {
    const uint32_t available = window.end - window.next;
    char* start = window.bytes + window.next;
    const uint32_t span = available < room ? available : room;
    const uint32_t at = next_line_break(window.line_breaks, window.next, window.next + span) - window.next;
    if (at == span) return -1;
    uint32_t end = at + 1;
    if (start[at] == '\r') {
        if (end == available || start[end] != '\n') return -1;
        ++end;
    }
    window.next += end;
    *line = start;
    // The window's bytes behind the line are input read ahead, or older
    // input, or the zeros it began with: all of them may be read.
    *readable = window.bytes + WINDOW_CAPACITY;
    return static_cast<int32_t>(at);
}

// Hands out the window's next bytes (at least one) to a line being taken
// into line, as take_line_bytes takes them. Room: the line's room bytes.
inline void window_take_line_piece(InputWindow& window, LinePiece& piece, char* line, uint32_t room) {
    window.next += take_line_bytes(piece, line, room, window.bytes + window.next, window.end - window.next);
}

// Whether every byte in the window has been handed out.
inline bool window_used_up(const InputWindow& window) { return window.next == window.end; }

// Position up to which the stream has given its bytes up.
inline uint64_t window_consumed(const InputWindow& window) { return window.base + window.consumed; }

// Whether the stream can no longer be left at position: a pipe (or a stream
// read a byte at a time) has given up the bytes in front of it. A file is
// moved back to any position.
inline bool window_gave_up(const InputWindow& window, uint64_t position) {
    return window.mode != InputMode::file && position < window_consumed(window);
}

// A pipe's kept bytes leave the window room for at least as many new ones.
inline constexpr uint32_t WINDOW_MOST_KEPT = WINDOW_CAPACITY / 2;

// New bytes for a used-up window: a file's next block, or a pipe peeked from
// keep_from on (at most WINDOW_MOST_KEPT bytes before the window's end), the
// bytes before it consumed. A pipe is waited on only with nothing kept: with
// bytes kept and none behind them the answer is only_kept. A wait may leave
// the mode by_byte where the pipe cannot be peeked, and reads a byte (the
// bytes handed out consumed first) where it cannot be waited on without
// consuming.
InputResult window_refill(InputWindow& window, uint64_t keep_from);

// Leaves the stream at position, which is at most the one handed out: a
// file is moved back to it, a pipe gives up its bytes up to it.
InputResult window_leave_at(InputWindow& window, uint64_t position);

// What leaving at position would do to the stream from where it stands now:
// the move back of a file (negative) or the bytes a pipe still gives up.
int64_t window_offset_to(const InputWindow& window, uint64_t position);
