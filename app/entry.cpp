// The process entry.
#include "app/conversion.h"
#include "platform/platform.h"
#include "streams/streams.h"

extern "C" void program_entry() {
    // Comes before run_conversion, which uses stream_state from its first banner write.
    open_standard_streams();
    enable_processed_input();
    exit_program(run_conversion());
}
