// Fuzz target: whole runs through the conversion loop, the transfers and the
// reports on the fake platform. The first bytes choose how the input arrives
// (file, pipe in chunks, a byte at a time), what the output is (file, pipe,
// packet), whether a stream is missing, where the output falls short or the
// input fails, and whether a stop request comes; the rest is the input.
//
// The bytes, numbers little-endian:
//   0       bits 0-1: the input: 0 file, 1 pipe, 2 a byte at a time, 3 file;
//           bit 2: a pipe that refuses peeks; bit 3: the output takes at most
//           `limit` bytes (not with a stop); bit 4: the input fails after
//           `limit` bytes; bit 5: that failure counts as the end of input;
//           bit 6: no standard output; bit 7: no standard error
//   1       bytes per pipe chunk (0: all at once)
//   2-3     limit
//   4       bits 0-1: the output: 0 file, 1 pipe, 2 packet, 3 file; bit 2: a
//           stop once reads or peeks have shown `stop at` bytes; bit 3: a
//           stop during write number `blocked write` on the output, blocked
//           on a full pipe; bit 4: while stopping, the output takes only
//           `room` bytes without waiting; bits 5-7: the text comes this many
//           more times (the input stops at 72 KiB)
//   5-7     stop at, modulo the input's length + 2
//   8-9     blocked write, counted from 0 over the output's writes
//   10-11   room
//   12-     the text; the input is the text, repeated
//
// A run that no stop ends must write, report and leave the input exactly as
// the same run read a byte at a time and written field by field (the
// reference), and keep the order of output and reports. A stopped run must
// leave the input at a line's end (or where a failed read took a begun
// line's bytes) and have written what the reference writes over exactly the
// input it consumed: less the record of the last line read where input read
// a byte at a time meets a blocked output, and where every field is its own
// write, the fields before the blocked one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/point_record.h"
#include "expected.h"
#include "process_state.h"

namespace {

using platform::HandleKind;

constexpr size_t CONTROL_BYTES = 12;
// Repeated text stops here: past a file's first block and a full batch (64
// KiB each, or 4 and 8 KiB in the fuzz build), yet short enough for many
// runs a second.
constexpr size_t MOST_INPUT = WINDOW_CAPACITY + WINDOW_CAPACITY / 8;
// What the fake pipe takes whole in one write (platform::pipe_whole_write).
constexpr size_t PIPE_WHOLE_WRITE = 4096;
// A record's fields, each its own write in the reference.
constexpr size_t FIELDS = 5;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_run: %s\n", what);
    std::abort();
}

// One write on standard output; what the stream took of it is the output's
// `taken` bytes from `at` on.
struct Write {
    uint32_t requested;
    uint32_t taken;
    size_t at;
};

struct Outcome {
    uint32_t status;
    std::string output;
    std::vector<Write> output_writes;
    std::string error;
    std::vector<std::string> boxes;
    // For each write on standard error and each box, in order: the bytes
    // standard output had taken by then.
    std::vector<size_t> output_at_reports;
    std::string input_left;
    // What went to standard error and to boxes before the texts that end the
    // run (the summary, a report).
    std::string error_before_end;
    std::vector<std::string> boxes_before_end;
};

Outcome run(const fake::Script& script) {
    reset_process(script);
    Outcome outcome = {};
    try {
        program_entry();
    } catch (const fake::ProcessExit& exit) {
        outcome.status = exit.status;
    }
    // A run read a byte at a time makes a call a byte: they are looked at as
    // recorded, and the outcome is sized first.
    const std::vector<fake::Record>& calls = fake::records();
    size_t last_read = 0;
    size_t output_writes = 0;
    size_t output_bytes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const fake::Record& call = calls[i];
        if (call.kind == fake::CallKind::read) last_read = i;
        if (call.kind == fake::CallKind::write && call.handle == fake::OUTPUT_HANDLE) {
            ++output_writes;
            output_bytes += call.bytes_size;
        }
    }
    // The texts that end the run (the summary or a report) come after the
    // last read: the first write to standard error or message box behind it.
    // The record of a last line that the end of input ended comes between.
    size_t end_texts = calls.size();
    for (size_t i = last_read + 1; i < calls.size(); ++i) {
        const fake::Record& call = calls[i];
        const bool error_write = call.kind == fake::CallKind::write && call.handle == fake::ERROR_HANDLE;
        const bool message = call.kind == fake::CallKind::message_box && call.box_text == platform::BoxText::message;
        if (error_write || message) {
            end_texts = i;
            break;
        }
    }
    outcome.output.reserve(output_bytes);
    outcome.output_writes.reserve(output_writes);
    for (size_t i = 0; i < calls.size(); ++i) {
        const fake::Record& call = calls[i];
        if (call.kind != fake::CallKind::write && call.kind != fake::CallKind::message_box) continue;
        const std::string_view bytes = fake::record_bytes(call);
        if (call.kind == fake::CallKind::write && call.handle == fake::OUTPUT_HANDLE) {
            outcome.output_writes.push_back(Write{call.count, call.bytes_size, outcome.output.size()});
            outcome.output += bytes;
        } else if (call.kind == fake::CallKind::write && call.handle == fake::ERROR_HANDLE) {
            outcome.error += bytes;
            outcome.output_at_reports.push_back(outcome.output.size());
            if (i < end_texts) outcome.error_before_end += bytes;
        } else if (call.kind == fake::CallKind::message_box) {
            outcome.boxes.emplace_back(bytes);
            outcome.output_at_reports.push_back(outcome.output.size());
            if (i < end_texts) outcome.boxes_before_end.emplace_back(bytes);
        }
    }
    outcome.input_left = fake::input_left();
    return outcome;
}

// What the run just made wrote to standard output before its read number
// `index` (counted from 0). In a reference run each read takes one byte, so
// before the read of a line's last byte the records of the lines before it
// are out and its own is not.
std::string output_before_read(size_t index) {
    std::string output;
    size_t reads = 0;
    for (const fake::Record& call : fake::records()) {
        if (call.kind == fake::CallKind::read && reads++ == index) break;
        if (call.kind == fake::CallKind::write && call.handle == fake::OUTPUT_HANDLE)
            output += fake::record_bytes(call);
    }
    return output;
}

// What the first count writes on standard output took, together.
std::string joined(const Outcome& outcome, size_t count) {
    const size_t end = count < outcome.output_writes.size() ? outcome.output_writes[count].at : outcome.output.size();
    return outcome.output.substr(0, end);
}

// Whether two writes on standard output took the same bytes.
bool same_bytes(const Outcome& run, const Write& write, const Outcome& reference, const Write& expected) {
    return write.taken == expected.taken &&
           run.output.compare(write.at, write.taken, reference.output, expected.at, expected.taken) == 0;
}

// The same messages line for line and box for box, but for the data address
// of a failed write, which is the staged copy's: at most one line or box
// differs. Each comes after the same output, so the streams keep their order.
void require_same_reports(const Outcome& run, const Outcome& reference) {
    require(run.output_at_reports == reference.output_at_reports, "reports and output in another order");
    const std::vector<std::string> lines = lines_of(run.error);
    const std::vector<std::string> reference_lines = lines_of(reference.error);
    require(lines.size() == reference_lines.size(), "report lines differ in number");
    require(run.boxes.size() == reference.boxes.size(), "boxes differ in number");
    int differing = 0;
    for (size_t i = 0; i < lines.size(); ++i) differing += lines[i] != reference_lines[i];
    for (size_t i = 0; i < run.boxes.size(); ++i) differing += run.boxes[i] != reference.boxes[i];
    require(differing <= 1, "reports differ");
}

// Record ends of the reference's output, field by field: every fifth write
// ends one, up to a write that fell short.
std::vector<bool> record_ends(const Outcome& reference) {
    std::vector<bool> ends(reference.output.size() + 1, false);
    ends[0] = true;
    size_t at = 0;
    for (size_t i = 0; i < reference.output_writes.size(); ++i) {
        const Write& write = reference.output_writes[i];
        if (write.taken != write.requested) break;
        at += write.taken;
        if (i % FIELDS == FIELDS - 1) ends[at] = true;
    }
    return ends;
}

// How the writes on standard output look for its kind: on a packet stream
// one per field, as the reference's; on a pipe whole records, a whole
// write's bytes at most.
void require_write_shapes(const Outcome& run, const Outcome& reference, HandleKind output_kind) {
    if (output_kind == HandleKind::packet) {
        for (size_t i = 0; i < run.output_writes.size(); ++i) {
            require(i < reference.output_writes.size(), "more field writes than the reference");
            const Write& write = run.output_writes[i];
            const Write& expected = reference.output_writes[i];
            require(write.requested == expected.requested, "a field write of another size");
            // A blocked write moves nothing.
            require(same_bytes(run, write, reference, expected) || write.taken == 0, "a field write of other bytes");
        }
        return;
    }
    if (output_kind != HandleKind::pipe) return;
    const std::vector<bool> ends = record_ends(reference);
    size_t at = 0;
    for (size_t i = 0; i < run.output_writes.size(); ++i) {
        const Write& write = run.output_writes[i];
        require(write.requested <= PIPE_WHOLE_WRITE, "a pipe write of more than the pipe takes whole");
        size_t end = at + write.requested;
        // A write that the output's limit cut short may reach past the reference's output.
        bool last_and_short = i + 1 == run.output_writes.size() && write.taken < write.requested;
        if (end < ends.size()) {
            require(ends[end], "a pipe write that ends inside a record");
        } else {
            require(last_and_short, "a pipe write past the reference's output");
        }
        at += write.taken;
    }
}

struct Choice {
    HandleKind input_kind;
    uint32_t pipe_chunk;
    HandleKind output_kind;
    bool peek_refused;
    bool failing_input;
    int64_t failure_at;
    bool failure_is_end;
    bool room_limited;
    int64_t stop_after_input;
    int64_t stop_at_output_write;
};

bool stopping(const Choice& choice) { return choice.stop_after_input >= 0 || choice.stop_at_output_write >= 0; }

// Where the line that holds byte `at` begins, as lines are cut: behind an
// LF, or behind a full piece of LINE_CAPACITY - 1 characters (CRs dropped).
size_t line_start_before(const std::string& input, size_t at) {
    size_t start = 0;
    size_t characters = 0;
    for (size_t i = 0; i < at; ++i) {
        if (input[i] == '\r') continue;
        if (input[i] == '\n' || ++characters == LINE_CAPACITY - 1) {
            start = i + 1;
            characters = 0;
        }
    }
    return start;
}

// A run over the lines before the begun line that byte `consumed` lies in.
Outcome before_begun_line(const fake::Script& consumed_script, size_t consumed) {
    fake::Script before = consumed_script;
    before.input = consumed_script.input.substr(0, line_start_before(consumed_script.input, consumed));
    return run(before);
}

// A run that ended by its stop request, checked against reference runs over
// the input it consumed.
void check_stopped(const Outcome& stopped, const Outcome& reference, const fake::Script& reference_script,
                   const Choice& choice) {
    const std::string& input = reference_script.input;
    const size_t consumed = input.size() - stopped.input_left.size();
    require(stopped.input_left == input.substr(consumed), "input left that is not the input's end");
    const bool blocked = choice.stop_at_output_write >= 0 &&
                         stopped.output_writes.size() > static_cast<size_t>(choice.stop_at_output_write);
    // Input read a byte at a time cannot be given back: what was read is gone.
    const bool reads_by_byte =
        choice.input_kind == HandleKind::other || (choice.input_kind == HandleKind::pipe && choice.peek_refused);
    // Input that is no file gives up a begun line's bytes before a read that
    // fails: read a byte at a time, or taken from a pipe that cannot be
    // waited on with a failure ahead.
    const bool at_failure = choice.failing_input && consumed == static_cast<size_t>(choice.failure_at);
    const bool takes_line_at_failure = at_failure && choice.input_kind != HandleKind::file;

    // Where the input is left: at a line's end as the reference reads the
    // input without a failure, found by stopping the reference there; the
    // end of input (a failure that counts as one too) ends a line.
    bool at_line_end = consumed == 0 || consumed == input.size() || (at_failure && choice.failure_is_end);
    if (!at_line_end) {
        fake::Script probe = reference_script;
        probe.read_failure_after = -1;
        probe.stop_after_input = static_cast<int64_t>(consumed);
        at_line_end = run(probe).input_left.size() == input.size() - consumed;
    }
    // A pipe that shows no more than a begun line gives its bytes up before
    // the wait for the rest, as one-byte reads would: a stop then leaves the
    // input inside that line, whose record never went out.
    const bool peeked_pipe = choice.input_kind == HandleKind::pipe && !choice.peek_refused;
    // Only where the pipe showed no more (the end of a chunk) or the line
    // grew longer than the window keeps does the run take a begun line.
    const uint32_t chunk = choice.pipe_chunk;
    const bool inside_begun_line =
        !at_line_end && !takes_line_at_failure && peeked_pipe &&
        ((chunk != 0 && consumed % chunk == 0) || consumed - line_start_before(input, consumed) > WINDOW_MOST_KEPT);
    // The line that ends at the input's position was taken from the pipe
    // before it was whole: it ran across the end of a chunk or past what the
    // window keeps of a line.
    const size_t taken_line_start = consumed > 0 ? line_start_before(input, consumed - 1) : 0;
    const bool line_taken_early = peeked_pipe && consumed > 0 &&
                                  ((chunk != 0 && (consumed - 1) / chunk * chunk > taken_line_start) ||
                                   consumed - taken_line_start > WINDOW_MOST_KEPT || consumed == input.size());
    require(at_line_end || takes_line_at_failure || inside_begun_line, "a stop that leaves the input inside a line");

    // The reference over exactly the input consumed, without a stop or a limit.
    fake::Script consumed_script = reference_script;
    consumed_script.input = input.substr(0, consumed);
    if (choice.failing_input && static_cast<size_t>(choice.failure_at) > consumed) {
        consumed_script.read_failure_after = -1;
    }
    const Outcome over_consumed = run(consumed_script);

    require(stopped.error == over_consumed.error_before_end, "a stop with other text on standard error");
    const std::vector<size_t>& order = over_consumed.output_at_reports;
    require(stopped.output_at_reports.size() <= order.size() &&
                std::equal(stopped.output_at_reports.begin(), stopped.output_at_reports.end(), order.begin()),
            "a stop with reports and output in another order");

    if (choice.output_kind == HandleKind::packet && blocked) {
        // Every field its own write: the fields before the blocked one are
        // out, a record may be torn there, and its line is given back where
        // the input can be.
        const size_t blocked_at = static_cast<size_t>(choice.stop_at_output_write);
        require(stopped.output_writes.size() == blocked_at + 1, "writes after the blocked one");
        require(stopped.output_writes[blocked_at].taken == 0, "a blocked write that moved bytes");
        require(stopped.output == joined(reference, blocked_at), "other fields before the blocked write");
        const size_t whole = blocked_at - blocked_at % FIELDS;
        const bool line_given_back = over_consumed.output == joined(reference, whole);
        const bool line_taken = over_consumed.output == joined(reference, whole + FIELDS);
        if (inside_begun_line) {
            require(before_begun_line(consumed_script, consumed).output == joined(reference, whole),
                    "input not left inside the line of the torn record");
        } else if (reads_by_byte || takes_line_at_failure) {
            require(line_taken, "input not left behind the line of the torn record");
        } else if (line_taken_early) {
            // The line's bytes were taken before it was whole (at the latest by
            // the wait that found the input's end): the input is left behind it.
            require(line_given_back || line_taken, "input not left at either end of the line of the torn record");
        } else {
            require(line_given_back, "input not left before the line of the torn record");
        }
    } else if (inside_begun_line) {
        const Outcome before = before_begun_line(consumed_script, consumed);
        require(stopped.output == before.output,
                "a stop inside a begun line whose output is not that of the lines before it");
        require(stopped.boxes == before.boxes_before_end, "a stop inside a begun line with other boxes");
        require_write_shapes(stopped, reference, choice.output_kind);
        return;
    } else if (stopped.output != over_consumed.output) {
        // Read a byte at a time, the last line read is consumed even when its
        // staged record does not go out, the output blocked.
        const bool staged_output = choice.output_kind != HandleKind::packet;
        // So is a pipe's last line, taken before the wait that found the
        // input's end, or before the read that failed as it ended.
        const bool taken_at_the_end = reads_by_byte || line_taken_early || takes_line_at_failure;
        const bool may_lose_last_line = taken_at_the_end && staged_output && (choice.room_limited || blocked);
        require(may_lose_last_line && consumed > 0, "a stop whose output is not that of the input consumed");
        // The same reference, less the record of the last line consumed: the
        // fake still holds the calls of that run, the last one made.
        require(stopped.output == output_before_read(consumed - 1), "a stop that lost more than the last line read");
    }

    require(stopped.boxes == over_consumed.boxes_before_end, "a stop with other boxes");
    require_write_shapes(stopped, reference, choice.output_kind);
}

// One fuzz input read: the choices, the run's script and the reference's.
struct Case {
    Choice choice;
    fake::Script script;
    fake::Script reference_script;
};

bool read_case(const uint8_t* data, size_t size, Case* out) {
    if (size < CONTROL_BYTES) return false;
    const uint8_t kinds = data[0];
    const uint8_t chunk = data[1];
    const uint16_t limit = static_cast<uint16_t>(data[2] | (data[3] << 8));
    const uint8_t output = data[4];
    const uint32_t stop_at = static_cast<uint32_t>(data[5] | (data[6] << 8) | (data[7] << 16));
    const uint16_t blocked_write = static_cast<uint16_t>(data[8] | (data[9] << 8));
    const uint16_t room = static_cast<uint16_t>(data[10] | (data[11] << 8));

    fake::Script script;
    const std::string text(reinterpret_cast<const char*>(data) + CONTROL_BYTES, size - CONTROL_BYTES);
    for (int copies = 1 + (output >> 5); copies > 0 && script.input.size() < MOST_INPUT; --copies) script.input += text;
    if (script.input.size() > MOST_INPUT) script.input.resize(MOST_INPUT);

    static const HandleKind INPUT_KINDS[] = {HandleKind::file, HandleKind::pipe, HandleKind::other};
    static const HandleKind OUTPUT_KINDS[] = {HandleKind::file, HandleKind::pipe, HandleKind::packet};
    Choice& choice = out->choice;
    choice.input_kind = INPUT_KINDS[(kinds & 0x03) % 3];
    choice.output_kind = OUTPUT_KINDS[(output & 0x03) % 3];
    choice.peek_refused = (kinds & 0x04) != 0;
    choice.pipe_chunk = chunk;
    choice.failing_input = (kinds & 0x10) != 0;
    choice.failure_at = limit;
    choice.failure_is_end = (kinds & 0x20) != 0;
    choice.room_limited = (output & 0x10) != 0;
    choice.stop_after_input = (output & 0x04) != 0 ? static_cast<int64_t>(stop_at % (script.input.size() + 2)) : -1;
    choice.stop_at_output_write = (output & 0x08) != 0 ? blocked_write : -1;

    // A stop is checked against runs over the input it consumed; a limit on
    // the output would end those elsewhere.
    if ((kinds & 0x08) != 0 && !stopping(choice)) script.output_capacity = limit;
    if (choice.failing_input) {
        script.read_failure_after = limit;
        script.read_error_code = 5;
        script.read_error_is_end = choice.failure_is_end;
    }
    if ((kinds & 0x40) != 0) script.handles[1] = nullptr;
    if ((kinds & 0x80) != 0) script.handles[2] = nullptr;

    // The reference: a byte per read, every field its own write, no stop.
    out->reference_script = script;
    out->reference_script.kinds[0] = HandleKind::other;
    out->reference_script.kinds[1] = HandleKind::packet;

    script.kinds[0] = choice.input_kind;
    script.kinds[1] = choice.output_kind;
    script.pipe_chunk = chunk;
    script.peek_refused = choice.peek_refused;
    script.stop_after_input = choice.stop_after_input;
    script.stop_at_output_write = choice.stop_at_output_write;
    if (choice.room_limited) script.output_room_without_waiting = room;
    out->script = script;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Case c;
    if (!read_case(data, size, &c)) return 0;
    const Choice& choice = c.choice;
    const Outcome reference = run(c.reference_script);
    const Outcome staged = run(c.script);

    if (staged.status == fake::STOP_STATUS) {
        require(stopping(choice), "a stop that nothing asked for");
        check_stopped(staged, reference, c.reference_script, choice);
        return 0;
    }
    // A blocked write ends the run by the stop at once.
    require(choice.stop_at_output_write < 0 ||
                staged.output_writes.size() <= static_cast<size_t>(choice.stop_at_output_write),
            "a blocked write that did not stop the run");
    // Every run shows the input no later than the reference does, so a stop
    // the reference takes is taken.
    if (choice.stop_after_input >= 0) {
        fake::Script probe = c.reference_script;
        probe.stop_after_input = choice.stop_after_input;
        require(run(probe).status != fake::STOP_STATUS, "a stop that the reference takes and the run does not");
    }
    require(staged.status == reference.status, "another status");
    require(staged.output == reference.output, "other output");
    require(staged.input_left == reference.input_left, "input left elsewhere");
    require_same_reports(staged, reference);
    require_write_shapes(staged, reference, choice.output_kind);
    if (choice.output_kind == HandleKind::packet) {
        require(staged.output_writes.size() == reference.output_writes.size(), "other field writes");
    }
    return 0;
}
