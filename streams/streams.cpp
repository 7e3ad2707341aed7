// Start-up and the transfers on the standard streams.
#include "streams/streams.h"

#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "platform/compiler.h"
#include "streams/output_batch.h"
#include "streams/read_ahead.h"
#include "streams/reports.h"
#include "streams/stream_names.h"
#include "text/line_scan.h"
#include "text/primitives.h"

StreamState stream_state = {nullptr, nullptr, nullptr};

namespace {

using platform::Handle;

// One read-modify-write of the console input mode; nothing is written back
// when the input is no console.
void change_console_mode(uint32_t clear, uint32_t set) {
    uint32_t mode = 0;
    if (!platform::get_console_mode(stream_state.input, &mode)) return;
    platform::set_console_mode(stream_state.input, (mode & ~clear) | set);
}

}  // namespace

void open_standard_streams() {
    stream_state.input = platform::get_std_handle(platform::StandardStream::input);
    stream_state.output = platform::get_std_handle(platform::StandardStream::output);
    stream_state.error = platform::get_std_handle(platform::StandardStream::error);
    register_stream_name(stream_state.input, STDIN_DISPLAY_NAME);
    register_stream_name(stream_state.output, STDOUT_DISPLAY_NAME);
    register_stream_name(stream_state.error, STDERR_DISPLAY_NAME);
    change_console_mode(platform::MODE_MOUSE_INPUT, platform::MODE_WINDOW_INPUT);
}

void enable_processed_input() { change_console_mode(0, platform::MODE_PROCESSED_INPUT); }

int32_t read_bytes(Handle handle, void* buffer, int32_t count) {
    if (handle == nullptr) {
        warning_box(nullptr, WARNING_BOX_TYPE, READ_NULL_CAPTION, READ_NULL_FORMAT, count);
        return 0;
    }
    if (reads_ahead(handle)) {
        if (count <= 0) return 0;
        if (input_window.next == input_window.end && refill_window() == 0) return 0;
        uint32_t available = input_window.end - input_window.next;
        uint32_t moved = static_cast<uint32_t>(count) < available ? static_cast<uint32_t>(count) : available;
        copy_run(static_cast<char*>(buffer), input_window.bytes + input_window.next, moved);
        input_window.next += moved;
        return static_cast<int32_t>(moved);
    }
    // Records already converted go out before the program may wait for input.
    flush_output();
    uint32_t bytes_read = 0;
    if (!platform::read_file(handle, buffer, static_cast<uint32_t>(count), &bytes_read)) {
        if (platform::stop_requested()) stop_run();
        uint32_t code = platform::last_error();
        // The end of a pipe is the end of input; any other failure must not pass for it.
        if (!platform::error_means_end_of_input(code)) report_read_failure(handle, code);
    }
    return static_cast<int32_t>(bytes_read);
}

namespace {

// A line from the read-ahead window, by the same rules as a byte at a time:
// runs without CR or LF are copied whole, a CR is dropped, an LF ends the line.
int32_t read_line_ahead(char* buffer, int32_t capacity) {
    InputWindow& window = input_window;
    uint32_t length = 0;
    const uint32_t room = static_cast<uint32_t>(capacity - 1);
    for (;;) {
        if (window.next == window.end && refill_window() == 0) {
            if (length == 0) return -1;
            break;
        }
        uint32_t available = window.end - window.next;
        uint32_t span = available < room - length ? available : room - length;
        const char* run = window.bytes + window.next;
        uint32_t taken = copy_to_line_break(buffer + length, run, span);
        length += taken;
        window.next += taken;
        if (taken == span) {
            // A full piece ends the line; its LF, if any, is left for the next.
            if (length == room) break;
            continue;
        }
        char line_break = window.bytes[window.next++];
        if (line_break == '\n') break;
    }
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

}  // namespace

int32_t read_line(Handle handle, char* buffer, int32_t capacity) {
    if (capacity <= 1) {
        buffer[0] = '\0';
        return 0;
    }
    // A stop request ends the run here, between lines.
    input_window.line_start = handed_out_position();
    if (platform::stop_requested()) stop_run();
    if (reads_ahead(handle)) return read_line_ahead(buffer, capacity);
    int32_t length = 0;
    while (length < capacity - 1) {
        char byte = 0;
        if (read_bytes(handle, &byte, 1) == 0) {
            if (length == 0) return -1;
            break;
        }
        if (byte == '\n') break;
        if (byte != '\r') buffer[length++] = byte;
    }
    buffer[length] = '\0';
    return length;
}

namespace {

// Everything but a staged write: a missing stream, a write that is not
// staged, and the report of a short one.
POINTREC_NOINLINE int32_t write_unstaged(Handle handle, const void* bytes, int32_t count, const void* site) {
    if (handle == nullptr) {
        show_missing_stream_write(bytes, count);
        return 0;
    }
    if (stage_write_slowly(handle, bytes, count, site)) return count;
    // Staged records go out before anything else is written, so the streams keep their order.
    flush_output();
    uint32_t written = 0;
    platform::write_file(handle, bytes, static_cast<uint32_t>(count), &written);
    if (written != static_cast<uint32_t>(count)) report_write_failure(site, handle, bytes, count, written);
    return static_cast<int32_t>(written);
}

}  // namespace

// Kept out of line, and small: its return address tells the call site.
POINTREC_NOINLINE int32_t write_bytes(Handle handle, const void* bytes, int32_t count) {
    if (handle != nullptr && stage_write(handle, bytes, count, POINTREC_RETURN_ADDRESS())) return count;
    return write_unstaged(handle, bytes, count, POINTREC_RETURN_ADDRESS());
}

int32_t write_text(Handle handle, TextArg text) {
    CodeText room;
    const char* source = plain_text_of(descramble_literal(text), room);
    int32_t remaining = txt_length(source);
    int32_t result = 0;
    // A chunk of nothing but LF doubles in length.
    char translated[2 * TEXT_CHUNK + 1];
    while (remaining > 0) {
        int32_t chunk = remaining < TEXT_CHUNK ? remaining : TEXT_CHUNK;
        txt_copy_max(translated, source, chunk);
        int32_t line_breaks = txt_replace_all(translated, TextArg::code('\n'), LINE_BREAK_TEXT);
        int32_t length = chunk + line_breaks;
        if (write_bytes(handle, translated, length) != length) result = 1;
        remaining -= TEXT_CHUNK;
        source += TEXT_CHUNK;
    }
    return result;
}

void exit_program(int32_t status) {
    flush_output();
    leave_input();
    platform::exit_process(static_cast<uint32_t>(status));
}

void stop_run() {
    leave_input_at(flush_output_without_waiting(input_window.line_start));
    leave_input();
    platform::exit_on_stop_request();
}
