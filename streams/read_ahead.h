// Standard input read ahead in blocks, while the stream itself only ever
// gives up the bytes handed out: a file is rewound to them at exit, a pipe is
// peeked and only the handed-out bytes are consumed from it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t WINDOW_CAPACITY = 65536;

enum class InputMode : uint8_t {
    undecided,
    by_byte,  // not read ahead: one byte per read, as the stream gives it
    file,     // block reads; the position is moved back at exit
    pipe,     // peeks; consumed up to what was handed out
};

// Stream positions count bytes from where the run began to read.
struct InputWindow {
    platform::Handle handle;
    InputMode mode;
    uint64_t base;        // stream position of bytes[0]
    uint32_t consumed;    // bytes of the window already taken from the stream
    uint32_t next;        // bytes of the window handed out
    uint32_t end;         // bytes in the window
    uint64_t line_start;  // position where the line being read began
    bool leave_early;     // a failure or a stop set where the stream is left at exit:
    uint64_t leave_at;    // there, instead of behind the last byte handed out
    char bytes[WINDOW_CAPACITY];
};

extern InputWindow input_window;

// Puts the window back to how a new process finds it.
void reset_input_window();

// Whether reads of handle go through the window; decided on the first read
// of standard input.
bool reads_ahead(platform::Handle handle);

// Position behind the last byte handed out.
inline uint64_t handed_out_position() { return input_window.base + input_window.next; }

// Called when the window is used up: new bytes, or 0 at the end of input.
// Staged output goes out first, so nothing waits on input while records do.
uint32_t refill_window();

// Has leave_input leave the stream at position rather than behind the last
// byte handed out.
inline void leave_input_at(uint64_t position) {
    input_window.leave_early = true;
    input_window.leave_at = position;
}

// Leaves the stream at leave_at (or behind the last byte handed out): a file
// is moved back, a pipe gives up the bytes still owed to it.
void leave_input();
