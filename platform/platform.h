// The operating-system seam: the handful of calls the program makes, shaped
// one-to-one on the console calls it was written for. Three implementations
// exist (real console, POSIX stand-in, scriptable fake); one is linked in.
#pragma once

#include <cstdint>

namespace platform {

// An open stream; the null handle stands for a missing stream.
using Handle = void*;
// A window that owns a message box; the program never passes one.
using Window = void*;

enum class StandardStream : uint32_t { input, output, error };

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

// Synchronous transfers; the count moved is stored even when the call fails.
bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read);
bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written);

// What a stream is, for the transfers above the seam: a regular file (read
// ahead, then rewound), a pipe (peeked), a stream whose reader sees every
// write's boundary (packet pipes, datagram sockets), or anything else
// (terminals, consoles, devices), which is read a byte at a time.
enum class HandleKind : uint32_t { file, pipe, packet, other };
HandleKind handle_kind(Handle handle);

// Copies up to count bytes waiting in a pipe without consuming them: 0 when
// none wait or the writer has gone. With wait, first waits until more than
// already_seen bytes wait or the writer has gone, where the system can wait
// so without consuming (else it does not wait). False when the handle
// cannot be peeked at all, or a stop request cut the wait short.
bool peek_file(Handle handle, void* buffer, uint32_t count, bool wait, uint32_t already_seen, uint32_t* bytes_peeked);

// Consumes up to count bytes of a pipe that were peeked before; what they
// held may land in scratch (count bytes of room) or nowhere.
bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed);

// Moves a file's position by offset bytes from where it stands (back when negative).
bool seek_file(Handle handle, int64_t offset);

// Writes what the stream takes now and returns without waiting for room.
bool write_file_without_waiting(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written);

// Whether the user or the system asked the process to stop (a termination
// signal, a console break). A transfer waiting when the request came
// returns short, with whatever it moved.
bool stop_requested();
// Ends the process as the stop request would have ended it.
[[noreturn]] void exit_on_stop_request();

// The system's code for the last failed call, and whether a failed read with
// that code only means the input has ended (a pipe closed by its writer).
uint32_t last_error();
bool error_means_end_of_input(uint32_t code);

// Shows a modal message; returns once the user has seen it (or it failed).
int32_t message_box(Window owner, const char* text, const char* caption, uint32_t type);

[[noreturn]] void exit_process(uint32_t status);

}  // namespace platform

// The program's own entry, defined above the seam.
extern "C" [[noreturn]] void program_entry();
