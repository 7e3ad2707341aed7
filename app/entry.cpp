// The process entry.
#include "app/conversion.h"
#include "literals/fixed_texts.h"
#include "platform/platform.h"
#include "streams/streams.h"
#include "text/primitives.h"

namespace {

// Room for the longest argument that is a question: "--version".
constexpr uint32_t QUESTION_CAPACITY = 16;

bool is_argument(const char* argument, const char* question) {
    return txt_compare_prefix(argument, question, txt_length(question) + 1) == 0;
}

// A run started with only --help or --version answers on standard output
// and ends, reading nothing: someone who types either at a terminal would
// otherwise wait on what looks like a hung program. Every other command line
// is ignored, as it always was.
void answer_question() {
    char argument[QUESTION_CAPACITY];
    if (!platform::sole_argument(argument, QUESTION_CAPACITY)) return;
    const bool help = is_argument(argument, HELP_ARGUMENT);
    if (!help && !is_argument(argument, VERSION_ARGUMENT)) return;
    write_text(stream_state.output, help ? USAGE_TEXT : VERSION_TEXT);
    exit_program(0);
}

// Records are binary: a terminal on standard output would obey their bytes
// as controls (a label can switch its screen), so the run refuses it, reading
// nothing, as compressors do.
void refuse_a_terminal_for_records() {
    if (!platform::terminal_obeys_bytes(stream_state.output)) return;
    write_text(stream_state.error, TERMINAL_OUTPUT_TEXT);
    exit_program(1);
}

}  // namespace

extern "C" void program_entry() {
    open_standard_streams();
    answer_question();
    refuse_a_terminal_for_records();
    enable_processed_input();
    exit_program(run_conversion());
}
