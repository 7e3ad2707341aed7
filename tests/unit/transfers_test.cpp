// Read-ahead and staged output on the fake platform: the output, the report
// of a short write and what the next reader of the input gets must be those
// of a program that reads a byte at a time and writes every field on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "literals/fixed_texts.h"

namespace {

using platform::HandleKind;

// An input of lines whose records are known from the rules, and where each
// line ends in the input.
struct Expected {
    std::string input;
    std::string output;
    std::vector<size_t> record_starts;  // offsets in output
    std::vector<size_t> line_ends;      // input offset behind the line of each record
    int32_t records = 0;
};

void add_line(Expected& expected, const std::string& line, const std::string& made) {
    expected.input += line;
    if (made.empty()) return;
    expected.record_starts.push_back(expected.output.size());
    expected.output += made;
    expected.line_ends.push_back(expected.input.size());
    ++expected.records;
}

// Several windows' worth of short, skipped, long-label and CR LF lines.
Expected mixed_input(int groups) {
    Expected expected;
    const std::string long_label(300, 'L');
    for (int i = 0; i < groups; ++i) {
        add_line(expected, "1 2 a\n", record(100000, 200000, "a"));
        add_line(expected, "not a line\n", "");
        add_line(expected, "3 4 " + long_label + "\n", record(300000, 400000, long_label));
        add_line(expected, "5 6 b\r\n", record(500000, 600000, "b"));
    }
    return expected;
}

// Which field of which record holds output byte at, as the field's own
// write would report it: bytes requested and bytes written.
struct Shortfall {
    size_t record;
    int32_t requested;
    uint32_t written;
};

Shortfall shortfall_at(const Expected& expected, size_t at) {
    size_t record = 0;
    while (record + 1 < expected.record_starts.size() && expected.record_starts[record + 1] <= at) ++record;
    size_t start = expected.record_starts[record];
    size_t end =
        record + 1 < expected.record_starts.size() ? expected.record_starts[record + 1] : expected.output.size();
    const size_t field_ends[] = {1, 5, 9, 13, end - start};
    size_t field_start = 0;
    for (size_t field_end : field_ends) {
        if (at - start < field_end) {
            return Shortfall{record, static_cast<int32_t>(field_end - field_start),
                             static_cast<uint32_t>(at - start - field_start)};
        }
        field_start = field_end;
    }
    ADD_FAILURE() << "offset " << at << " is behind the output";
    return Shortfall{};
}

// Equal bytes, or where they first differ (the texts are too long to print).
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at " << at;
}

struct InputKind {
    const char* name;
    HandleKind kind;
    uint32_t pipe_chunk;
    bool peek_refused;
    bool read_ahead;  // bytes are taken only as lines are handed out
};

const InputKind INPUT_KINDS[] = {
    {"file", HandleKind::file, 0, false, true},
    {"pipe holding everything", HandleKind::pipe, 0, false, true},
    {"pipe filled in odd chunks", HandleKind::pipe, 4093, false, true},
    {"pipe that cannot be peeked", HandleKind::pipe, 0, true, false},
    {"device read a byte at a time", HandleKind::other, 0, false, false},
};

fake::Script script_for(const InputKind& input, const std::string& bytes, HandleKind output) {
    fake::Script script;
    script.input = bytes;
    script.kinds[0] = input.kind;
    script.pipe_chunk = input.pipe_chunk;
    script.peek_refused = input.peek_refused;
    script.kinds[1] = output;
    return script;
}

TEST(Transfers, EveryInputKindConvertsTheWholeInputAndLeavesNothing) {
    const Expected expected = mixed_input(300);
    for (const InputKind& input : INPUT_KINDS) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(run_program(script_for(input, expected.input, HandleKind::file)), 0U);
        EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(expected.records));
        EXPECT_TRUE(same_bytes(fake::input_left(), ""));
    }
}

TEST(Transfers, AShortWriteIsChargedToItsFieldAndLeavesTheInputBehindItsLine) {
    const Expected expected = mixed_input(300);
    const size_t first_label = 13;
    const size_t second_record = expected.record_starts[1];
    const size_t limits[] = {0,
                             1,
                             3,
                             5,
                             12,
                             13,
                             first_label + 1,
                             second_record,
                             second_record + 13 + 150,
                             65535,
                             65536,
                             65536 + 7,
                             expected.output.size() - 1};
    for (const InputKind& input : INPUT_KINDS) {
        for (size_t limit : limits) {
            SCOPED_TRACE(std::string(input.name) + ", output limited to " + std::to_string(limit));
            const Shortfall expected_short = shortfall_at(expected, limit);

            // What a program writing every field on its own reports.
            fake::Script unstaged = script_for(input, expected.input, HandleKind::packet);
            unstaged.output_capacity = static_cast<int64_t>(limit);
            EXPECT_EQ(run_program(unstaged), 1U);
            const std::vector<std::string> field_report = lines_of(fake::written_to(fake::ERROR_HANDLE));

            fake::Script staged = script_for(input, expected.input, HandleKind::file);
            staged.output_capacity = static_cast<int64_t>(limit);
            EXPECT_EQ(run_program(staged), 1U);
            EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output.substr(0, limit)));
            EXPECT_TRUE(
                same_bytes(fake::input_left(), expected.input.substr(expected.line_ends[expected_short.record])));
            std::string report = fake::written_to(fake::ERROR_HANDLE);
            EXPECT_NE(report.find("requested: " + std::to_string(expected_short.requested)), std::string::npos)
                << report;
            EXPECT_NE(report.find("written: " + std::to_string(expected_short.written)), std::string::npos) << report;
            // The same report line for line (call site, handle, figures, stream), but for the
            // address of the data, which is the staged copy's.
            const std::vector<std::string> staged_report = lines_of(report);
            ASSERT_EQ(staged_report.size(), field_report.size());
            int differing = 0;
            for (size_t i = 0; i < staged_report.size(); ++i) differing += staged_report[i] != field_report[i];
            EXPECT_LE(differing, 1) << report;
        }
    }
}

TEST(Transfers, WritesGoOutWholeOrOnePerRecordOrOnePerField) {
    const Expected expected = mixed_input(2);
    struct Case {
        const char* name;
        HandleKind input;
        HandleKind output;
        size_t output_writes;
    };
    const Case cases[] = {
        // Read ahead: all records in one write at the end of input.
        {"file to file", HandleKind::file, HandleKind::file, 1},
        // Each read may wait, so each record goes out before it.
        {"device to file", HandleKind::other, HandleKind::file, static_cast<size_t>(expected.records)},
        // The reader sees every write: five per record.
        {"file to packets", HandleKind::file, HandleKind::packet, 5 * static_cast<size_t>(expected.records)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Script script;
        script.input = expected.input;
        script.kinds[0] = c.input;
        script.kinds[1] = c.output;
        EXPECT_EQ(run_program(script), 0U);
        size_t writes = 0;
        for (const fake::Call& call : fake::calls_of(fake::CallKind::write))
            writes += call.handle == fake::OUTPUT_HANDLE;
        EXPECT_EQ(writes, c.output_writes);
        EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
    }
}

TEST(Transfers, APipeTakesTheBatchInWholeWritesOfAtMostAPage) {
    // A pipe takes a write of up to a page whole or not at all, so a reader
    // that goes away, or a stop while the pipe is full, never leaves part of
    // a record behind.
    const Expected expected = mixed_input(300);
    fake::Script script;
    script.input = expected.input;
    script.kinds[0] = HandleKind::file;
    script.kinds[1] = HandleKind::pipe;
    EXPECT_EQ(run_program(script), 0U);
    std::vector<size_t> record_ends(expected.record_starts.begin() + 1, expected.record_starts.end());
    record_ends.push_back(expected.output.size());
    size_t written = 0;
    for (const fake::Call& call : fake::calls_of(fake::CallKind::write)) {
        if (call.handle != fake::OUTPUT_HANDLE) continue;
        written += call.bytes.size();
        EXPECT_LE(call.bytes.size(), 4096U);
        EXPECT_TRUE(std::binary_search(record_ends.begin(), record_ends.end(), written))
            << "a write ends at " << written;
    }
    EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
}

TEST(Transfers, ARecordIsOutBeforeTheProgramWaitsForTheNextLine) {
    // Each line arrives on its own, as from a caller that waits for its record.
    const std::string line = "1 2 abc\n";
    fake::Script script;
    script.input = line + line + line;
    script.kinds[0] = HandleKind::pipe;
    script.kinds[1] = HandleKind::pipe;
    script.pipe_chunk = static_cast<uint32_t>(line.size());
    EXPECT_EQ(run_program(script), 0U);
    std::string written;
    size_t waits = 0;
    for (const fake::Call& call : fake::calls()) {
        if (call.kind == fake::CallKind::write && call.handle == fake::OUTPUT_HANDLE) written += call.bytes;
        // A wait for the pipe, or a one-byte read, is a wait for more input.
        bool wait = call.kind == fake::CallKind::wait || (call.kind == fake::CallKind::read && call.count == 1);
        if (wait) {
            // The records of every line taken so far: one more line before each wait, three at most.
            std::string before;
            for (size_t i = 0; i <= waits && i < 3; ++i) before += record(100000, 200000, "abc");
            EXPECT_EQ(written, before) << "wait " << waits;
            ++waits;
        }
    }
    // Before the second and third lines, then the one that finds the writer gone.
    EXPECT_EQ(waits, 3U);
}

TEST(Transfers, StandardOutputAndErrorSharingAHandleKeepTheirOrder) {
    fake::Script script;
    script.input = "1 2 a\n3 4 b\n";
    script.kinds[0] = HandleKind::file;
    script.kinds[1] = HandleKind::file;
    script.handles[2] = fake::OUTPUT_HANDLE;
    EXPECT_EQ(run_program(script), 0U);
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE),
              banner() + record(100000, 200000, "a") + record(300000, 400000, "b") + summary(2));
}

TEST(Transfers, AFailedReadComesAfterTheRecordsBeforeIt) {
    const Expected expected = mixed_input(300);
    // The read fails in the middle of the second window.
    const size_t failure_at = 65536 + 1000;
    size_t converted = 0;
    while (converted < expected.line_ends.size() && expected.line_ends[converted] <= failure_at) ++converted;
    for (const InputKind& input : INPUT_KINDS) {
        SCOPED_TRACE(input.name);
        fake::Script script = script_for(input, expected.input, HandleKind::file);
        script.read_failure_after = static_cast<int64_t>(failure_at);
        script.read_error_code = 23;
        EXPECT_EQ(run_program(script), 1U);
        EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE),
                               expected.output.substr(0, expected.record_starts[converted])));
        char message[REPORT_CAPACITY];
        format_text(message, sizeof message, READ_FAILURE_FORMAT, plain(STDIN_DISPLAY_NAME).c_str(), uint32_t{23});
        EXPECT_NE(fake::written_to(fake::ERROR_HANDLE).find(crlf(message)), std::string::npos);
    }
}

// A stop request ends the run between lines: the output holds exactly the
// records of the lines before where the input is left.
void expect_stopped_at_a_line(const Expected& expected) {
    EXPECT_EQ(fake::calls().back().kind, fake::CallKind::stop_exit);
    size_t left_at = expected.input.size() - fake::input_left().size();
    EXPECT_TRUE(same_bytes(fake::input_left(), expected.input.substr(left_at)));
    size_t records = 0;
    while (records < expected.line_ends.size() && expected.line_ends[records] <= left_at) ++records;
    size_t output_end =
        records < expected.record_starts.size() ? expected.record_starts[records] : expected.output.size();
    EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output.substr(0, output_end)));
    EXPECT_TRUE(left_at == 0 || expected.input[left_at - 1] == '\n') << "left at " << left_at;
}

TEST(Transfers, AStopRequestEndsTheRunBetweenLines) {
    const Expected expected = mixed_input(300);
    struct Case {
        const char* name;
        int64_t stop_after_input;
        int64_t stop_at_read;
        int64_t output_room;
        // The stop cuts a transfer short while a line is taken or its record
        // written: a byte taken from a stream that is not read ahead is gone,
        // and the line with it.
        bool needs_read_ahead;
        HandleKind output = HandleKind::file;
        int64_t stop_at_output_write = -1;
    };
    const Case cases[] = {
        {"between lines", 1000, -1, -1, false},
        {"between lines in a later window", 70000, -1, -1, false},
        {"while taking input", -1, 1, -1, true},
        {"with the output blocked after a few records", 70000, -1, 4000, false},
        {"with the output blocked at once", 1000, -1, 0, false},
        // The stop comes while the pipe is full, between two writes of the batch.
        {"during the second write to a full pipe", -1, -1, 0, true, HandleKind::pipe, 1},
        {"during the third write to a full pipe", -1, -1, 0, true, HandleKind::pipe, 2},
        {"during the fourth write to a pipe with room", -1, -1, -1, true, HandleKind::pipe, 3},
    };
    for (const InputKind& input : INPUT_KINDS) {
        for (const Case& c : cases) {
            if (c.needs_read_ahead && !input.read_ahead) continue;
            SCOPED_TRACE(std::string(input.name) + ", " + c.name);
            fake::Script script = script_for(input, expected.input, c.output);
            script.stop_after_input = c.stop_after_input;
            script.stop_at_read = c.stop_at_read;
            script.output_room_without_waiting = c.output_room;
            script.stop_at_output_write = c.stop_at_output_write;
            EXPECT_EQ(run_program(script), fake::STOP_STATUS);
            expect_stopped_at_a_line(expected);
        }
    }
}

}  // namespace
