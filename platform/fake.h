// Scriptable stand-in for the operating system, for unit tests: each call is
// scripted beforehand and recorded with its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace fake {

// Distinct non-null handles for the three standard streams.
inline platform::Handle const INPUT_HANDLE = reinterpret_cast<platform::Handle>(0x1100);
inline platform::Handle const OUTPUT_HANDLE = reinterpret_cast<platform::Handle>(0x2200);
inline platform::Handle const ERROR_HANDLE = reinterpret_cast<platform::Handle>(0x3300);

enum class CallKind {
    get_std_handle,
    get_console_mode,
    set_console_mode,
    read,
    write,
    message_box,
    exit,
    handle_kind,
    peek,
    wait,
    seek,
    stop_exit,
};

// The status a test sees when the process ended by its stop request.
inline constexpr uint32_t STOP_STATUS = 0x57095709;

struct Call {
    CallKind kind;
    platform::Handle handle = nullptr;
    uint32_t count = 0;   // bytes asked for; console mode; exit status; box type
    std::string bytes;    // bytes written; box text
    std::string caption;  // box caption
    platform::BoxText box_text = platform::BoxText::message;
};

// A call as the fake keeps it. A run that reads a byte at a time makes a
// call a byte, so the bytes and captions of all calls are kept in one text
// (record_bytes, record_caption) and calls() makes the Calls only when asked.
struct Record {
    CallKind kind;
    platform::BoxText box_text;
    platform::Handle handle;
    uint32_t count;
    uint32_t bytes_size;
    uint32_t caption_size;
    size_t bytes_at;  // the caption follows the bytes
};

// Thrown by exit_process so that a test regains control where the process would end.
struct ProcessExit {
    uint32_t status;
};

struct Script {
    platform::Handle handles[3] = {INPUT_HANDLE, OUTPUT_HANDLE, ERROR_HANDLE};
    std::string input;           // bytes served to reads of INPUT_HANDLE
    bool console_input = false;  // whether INPUT_HANDLE has a console mode
    uint32_t console_mode = 0;   // its mode
    // Write number short_write_at (counted from 0 over all writes) and every
    // later one on short_write_handle (any handle when null) moves only
    // short_write_count bytes; -1 disables it. With short_write_once, only
    // that one write falls short (a disk that was full for a moment).
    int64_t short_write_at = -1;
    platform::Handle short_write_handle = nullptr;
    uint32_t short_write_count = 0;
    bool short_write_once = false;
    // The output handle takes this many bytes in all, then every write on
    // it falls short (a size-limited file); -1 for no limit.
    int64_t output_capacity = -1;
    // After read_failure_after bytes of input a read fails with read_error_code.
    int64_t read_failure_after = -1;
    uint32_t read_error_code = 0;
    bool read_error_is_end = false;
    // The system's words for read_error_code; none when empty.
    std::string read_error_text;
    // What the three handles are. By default the input is read byte by byte
    // and every write stays its own, so each transfer shows as one call.
    platform::HandleKind kinds[3] = {platform::HandleKind::other, platform::HandleKind::packet,
                                     platform::HandleKind::packet};
    // A pipe input: bytes arrive pipe_chunk at a time (all at once when 0),
    // the next chunk when a read finds nothing left to take or a wait asks.
    uint32_t pipe_chunk = 0;
    bool peek_refused = false;
    // The pipe holds at most this many bytes, and its writer stops while it
    // is full; 0 for no limit.
    uint32_t pipe_capacity = 0;
    // The system cannot wait for a pipe without consuming (as on Windows).
    bool pipe_wait_refused = false;
    // A peek shows at most this many bytes (a private pipe smaller than the input's); 0 for no limit.
    uint32_t peek_most = 0;
    // Peeks succeed this many times, then are refused (a pipe that stops
    // being peekable part-way through a run); -1 for never.
    int64_t peeks_before_refusal = -1;
    // Standard input and output are one file.
    bool input_is_output = false;
    // The output takes at most this many bytes in all without waiting; -1 for no limit.
    int64_t output_room_without_waiting = -1;
    // The stop request arrives once reads or peeks have shown this many
    // bytes of the input (consuming bytes already peeked shows nothing), or
    // interrupts read number stop_at_read (counted from 0, consuming reads
    // too), which then moves nothing.
    int64_t stop_after_input = -1;
    int64_t stop_at_read = -1;
    // The stop request interrupts write number stop_at_output_write on
    // OUTPUT_HANDLE (counted from 0), blocked on a full pipe: it moves nothing.
    int64_t stop_at_output_write = -1;
    // The stop request cuts wait number stop_at_wait for a pipe short (counted from 0).
    int64_t stop_at_wait = -1;
    // The command-line arguments behind the program's name.
    std::vector<std::string> arguments;
    // Standard output is a terminal that obeys the bytes written to it.
    bool output_obeys_bytes = false;
    // Which of the three handles a person reads (a terminal, a console).
    bool interactive[3] = {false, false, false};
    // Each reading of the clock is this many milliseconds after the one before.
    uint64_t clock_step = 0;
};

// Clears the recorded calls and installs a new script.
void reset(const Script& script = Script{});
Script& script();
const std::vector<Call>& calls();
// The same calls as recorded, for a test that looks at many.
const std::vector<Record>& records();
std::string_view record_bytes(const Record& record);
std::string_view record_caption(const Record& record);
std::vector<Call> calls_of(CallKind kind);
// Everything written to one handle, in order.
std::string written_to(platform::Handle handle);
// What the next reader of the input gets: the bytes not consumed.
std::string input_left();
// What the program last noted of where input is left if the process is ended while blocked.
int64_t forced_exit_position();
// Where the read or peek began that showed enough input to raise the stop request; -1 before.
int64_t stop_raised_from();

}  // namespace fake
