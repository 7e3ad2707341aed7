// The three standard streams and the byte, line and text transfers on them.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/text_arg.h"

struct StreamState {
    platform::Handle input;
    platform::Handle output;
    platform::Handle error;
};

// Set once at start-up; null until then, and null for a missing stream.
extern StreamState stream_state;

inline constexpr int32_t TEXT_CHUNK = 16384;

// Takes the standard handles, names them and sets the console input mode
// (mouse input off, window input on).
void open_standard_streams();
// Turns processed input on in the console input mode.
void enable_processed_input();

// Bytes read, 0 to count. A null handle shows a warning box and reads 0.
int32_t read_bytes(platform::Handle handle, void* buffer, int32_t count);

// One line without its LF and with every CR dropped, or -1 at end of input.
// A line longer than capacity - 1 comes back in pieces. Room: capacity bytes.
int32_t read_line(platform::Handle handle, char* buffer, int32_t capacity);

// Bytes written, 0 to count. A null handle shows the bytes in a warning box;
// the first short write in the run ends it with a report.
int32_t write_bytes(platform::Handle handle, const void* bytes, int32_t count);

// Writes text with every LF as CR LF; 0 when it all went out, else 1.
int32_t write_text(platform::Handle handle, TextArg text);

// Flushes staged output and leaves standard input behind the last byte
// consumed (or behind the line whose record failed), then ends the process.
[[noreturn]] void exit_program(int32_t status);

// Ends the run on a stop request: the records converted so far go out as
// far as the output takes them without waiting, input is left behind the
// last line whose record went out whole, and the process ends as the
// request asked.
[[noreturn]] void stop_run();
