// Fuzz target: whole runs through the conversion loop, the transfers and the
// reports on the fake platform. The first bytes choose how the input arrives
// (file, pipe in chunks, a byte at a time), how the output takes it (staged
// or write by write) and where it falls short or the input fails; the rest is
// the input. Each run must write, report and leave the input exactly as the
// same run read a byte at a time and written field by field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected.h"
#include "process_state.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

struct Outcome {
    uint32_t status;
    std::string output;
    std::vector<std::string> error_lines;
    std::string input_left;
};

Outcome run(const fake::Script& script) {
    reset_process(script);
    Outcome outcome = {0, "", {}, ""};
    try {
        program_entry();
    } catch (const fake::ProcessExit& exit) {
        outcome.status = exit.status;
    }
    outcome.output = fake::written_to(fake::OUTPUT_HANDLE);
    outcome.error_lines = lines_of(fake::written_to(fake::ERROR_HANDLE));
    outcome.input_left = fake::input_left();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    fake::Script script;
    script.input.assign(reinterpret_cast<const char*>(data) + 4, size - 4);
    const uint8_t kinds = data[0];
    const uint8_t chunk = data[1];
    const uint16_t limit = static_cast<uint16_t>(data[2] | (data[3] << 8));
    static const platform::HandleKind INPUT_KINDS[] = {platform::HandleKind::file, platform::HandleKind::pipe,
                                                       platform::HandleKind::other};
    // Bits 0-1: how the input arrives; bit 2: a pipe that refuses peeks;
    // bit 3: the output is limited to `limit` bytes; bit 4: the input fails
    // after `limit` bytes instead.
    const bool limited_output = (kinds & 0x08) != 0;
    const bool failing_input = (kinds & 0x10) != 0;
    if (limited_output) script.output_capacity = limit;
    if (failing_input) {
        script.read_failure_after = limit;
        script.read_error_code = 5;
    }

    // The reference: a byte per read, every field its own write.
    fake::Script reference_script = script;
    reference_script.kinds[0] = platform::HandleKind::other;
    reference_script.kinds[1] = platform::HandleKind::packet;
    const Outcome reference = run(reference_script);

    script.kinds[0] = INPUT_KINDS[(kinds & 0x03) % 3];
    script.kinds[1] = platform::HandleKind::file;
    script.pipe_chunk = chunk;
    script.peek_refused = (kinds & 0x04) != 0;
    const Outcome staged = run(script);

    require(staged.status == reference.status);
    require(staged.output == reference.output);
    require(staged.input_left == reference.input_left);
    // The same messages line for line, but for the data address of a failed
    // write, which is the staged copy's.
    require(staged.error_lines.size() == reference.error_lines.size());
    int differing = 0;
    for (size_t i = 0; i < staged.error_lines.size(); ++i)
        differing += staged.error_lines[i] != reference.error_lines[i];
    require(differing <= 1);
    return 0;
}
