// Start-up: the standard handles, their display names and the console input mode.
#include "streams/standard_streams.h"

#include "literals/fixed_texts.h"
#include "streams/stream_names.h"

namespace {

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
