// The operating-system seam: the console calls the program was written for,
// the transfer calls its block reads and writes need, and the stop request.
// Three implementations exist (real console, POSIX stand-in, scriptable
// fake); one is linked in. Each call says what the caller may rely on.
#pragma once

#include <cstdint>

namespace platform {

// An open stream; the null handle stands for a missing stream.
using Handle = void*;
// A window that owns a message box; the program never passes one.
using Window = void*;

enum class StandardStream : uint32_t { input, output, error };

// ---- Console calls --------------------------------------------------------

// Console input mode bits, with the values the console uses.
inline constexpr uint32_t MODE_PROCESSED_INPUT = 0x1;
inline constexpr uint32_t MODE_LINE_INPUT = 0x2;
inline constexpr uint32_t MODE_ECHO_INPUT = 0x4;
inline constexpr uint32_t MODE_WINDOW_INPUT = 0x8;
inline constexpr uint32_t MODE_MOUSE_INPUT = 0x10;

// Message box type bits, with the values the console's user interface uses.
inline constexpr uint32_t BOX_ICON_WARNING = 0x30;
inline constexpr uint32_t BOX_SET_FOREGROUND = 0x10000;

Handle get_std_handle(StandardStream which);
bool get_console_mode(Handle handle, uint32_t* mode);
bool set_console_mode(Handle handle, uint32_t mode);

// What a message box's text is: a message, whose LF and CR LF are its own
// line breaks, or the bytes of a write, every one of them data.
enum class BoxText : uint32_t { message, data };

// Shows a modal message; returns once the user has seen it (or it failed).
int32_t message_box(Window owner, const char* text, const char* caption, uint32_t type, BoxText kind);

// ---- The command line and the terminal ------------------------------------

// Whether the process was started with exactly one argument, which is then
// in text (capacity bytes with its zero; empty when it does not fit). POSIX:
// the argument main received. Windows: GetCommandLineA, split as
// split_command_line (platform/command_line.h) says. The fake: as scripted.
bool sole_argument(char* text, uint32_t capacity);

// Whether handle is a terminal that would obey a record's bytes as controls
// (an escape sequence in a label or a value switches its screen). POSIX: a
// terminal. Windows: never; the console shows such bytes as characters
// unless a program asks it otherwise. The fake: as scripted.
bool terminal_obeys_bytes(Handle handle);

// Whether handle is a terminal or a console that a person reads. POSIX: a
// terminal. Windows: a console (GetConsoleMode answers for it). The fake: as
// scripted.
bool is_interactive(Handle handle);

// A clock that only moves forward, in milliseconds from an arbitrary start.
// POSIX: CLOCK_MONOTONIC. Windows: GetTickCount64. The fake: as scripted,
// each reading a step later than the one before.
uint64_t milliseconds_now();

// ---- Transfer calls -------------------------------------------------------

// Synchronous transfers; the count moved is stored even when the call fails.
// A transfer that a stop request cuts short fails with what it moved.
bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read);
bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written);

// The system's code for the last failed call, and whether a failed read with
// that code only means the input has ended (a pipe closed by its writer).
uint32_t last_error();
bool error_means_end_of_input(uint32_t code);

// The system's own words for an error code that last_error gave, without a
// closing full stop, in at most capacity - 1 characters and a zero; false,
// with text empty, where the system has none.
bool system_error_text(uint32_t code, char* text, uint32_t capacity);

// What a stream is, as the transfers above the seam use it: a regular file
// (read ahead, then rewound), a pipe (peeked), a stream whose reader sees
// every write's boundary (packet pipes, datagram sockets, message pipes), or
// anything else (terminals, consoles, devices), read a byte at a time. A
// stream may be one kind for reading and another for writing.
enum class HandleKind : uint32_t { file, pipe, packet, other };
enum class Use : uint32_t { reading, writing };
HandleKind handle_kind(Handle handle, Use use);

// Whether two handles reach the same file or pipe, so that what is written
// through one may be read back through the other.
bool same_file(Handle first, Handle second);

// The bytes one write to a pipe moves whole or not at all (and, with room in
// the pipe, without waiting for its reader).
uint32_t pipe_whole_write();

// Copies up to count bytes waiting in a pipe without consuming them: 0 when
// none wait or the writer has gone. False when the pipe cannot be peeked.
bool peek_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_peeked);

// Waits, without consuming, until a pipe holds bytes or its writer has gone.
// POSIX: a copy of one byte into the private pipe of peek_file (which must
// have peeked before) tells them apart, and poll waits while it cannot. Windows: an
// anonymous pipe cannot be waited on so, and the answer is cannot_wait. The
// fake: as scripted.
enum class PipeWait : uint32_t {
    more,         // bytes wait
    writer_gone,  // none wait and no more will come
    cannot_wait,  // the system cannot wait so without consuming
    stopped,      // a stop request came first
};
PipeWait wait_for_pipe(Handle handle);

// Consumes up to count bytes of a pipe that were peeked before; what they
// held may land in scratch (count bytes of room) or nowhere.
bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed);

// Moves a file's position by offset bytes from where it stands (back when negative).
bool seek_file(Handle handle, int64_t offset);

// Writes what the stream takes before a stop request has its way: on POSIX
// only what it takes without waiting for room; on Windows a blocked write
// lasts until the break handler cancels it.
bool write_file_while_stopping(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written);

// ---- Stop and exit --------------------------------------------------------

// Whether the user or the system asked the process to stop (a termination
// signal, a console break).
bool stop_requested();

// The console's control events, by the numbers the Windows console gives
// them. Ctrl+C and Ctrl+Break both stop the run as a termination signal
// does; closing the console, logging off and shutting down take the
// system's own course.
inline constexpr uint32_t CONSOLE_CTRL_C = 0;
inline constexpr uint32_t CONSOLE_CTRL_BREAK = 1;
inline constexpr uint32_t CONSOLE_CLOSE = 2;
inline constexpr uint32_t CONSOLE_LOGOFF = 5;
inline constexpr uint32_t CONSOLE_SHUTDOWN = 6;
constexpr bool console_event_stops_run(uint32_t event) {
    return event == CONSOLE_CTRL_C || event == CONSOLE_CTRL_BREAK;
}

// Where standard input is to be left should the system end the process
// while the program is blocked (the fallback of a console break): position
// counts the bytes of handle from where the run began to read it; a file is
// moved back to it, a pipe consumed up to it, from wherever reads, consumes
// and seeks have taken the stream by then.
void note_forced_exit_input(Handle handle, uint64_t position);

// Both exits first put back what the run changed in its streams (a
// terminal's settings, the size of a pipe it grew).
[[noreturn]] void exit_process(uint32_t status);
// Ends the process as the stop request would have ended it.
[[noreturn]] void exit_on_stop_request();

}  // namespace platform

// The program's own entry, defined above the seam.
extern "C" [[noreturn]] void program_entry();
