// Read-ahead and staged output on the fake platform: the output, the report
// of a short write and what the next reader of the input gets must be those
// of a program that reads a byte at a time and writes every field on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "literals/fixed_texts.h"
#include "record_stream.h"

namespace {

using platform::HandleKind;

// An input of lines whose records are known from the rules, and where each
// line ends in the input.
struct Expected {
    std::string input;
    std::string output;
    std::vector<size_t> record_starts;  // offsets in output
    std::vector<size_t> line_ends;      // input offset behind the line of each record
    std::vector<size_t> all_line_ends;  // behind every line, converted or not
    std::vector<StreamRecord> stream;
    int32_t records = 0;
};

void add_line(Expected& expected, const std::string& line, const std::string& made, size_t label_size = 0) {
    expected.input += line;
    expected.all_line_ends.push_back(expected.input.size());
    if (made.empty()) return;
    expected.stream.push_back({expected.input.size(), expected.output.size(), label_size});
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
        add_line(expected, "1 2 a\n", record(100000, 200000, "a"), 1);
        add_line(expected, "not a line\n", "");
        add_line(expected, "3 4 " + long_label + "\n", record(300000, 400000, long_label), long_label.size());
        add_line(expected, "5 6 b\r\n", record(500000, 600000, "b"), 1);
    }
    return expected;
}

// Groups of mixed_input that fill the window once and a half: a run that crosses its edge.
int window_and_a_half_groups() {
    const size_t group = mixed_input(1).input.size();
    return static_cast<int>((WINDOW_CAPACITY + WINDOW_CAPACITY / 2) / group + 1);
}

struct InputKind {
    const char* name;
    HandleKind kind;
    uint32_t pipe_chunk;
    bool peek_refused;
    bool read_ahead;  // bytes are taken only as lines are handed out
    uint32_t pipe_capacity = 0;
    bool long_lines_fill_the_pipe = false;
    uint32_t peek_most = 0;
    int64_t peeks_before_refusal = -1;
};

const InputKind INPUT_KINDS[] = {
    {"file", HandleKind::file, 0, false, true},
    {"pipe holding everything", HandleKind::pipe, 0, false, true},
    {"pipe filled in odd chunks", HandleKind::pipe, 4093, false, true},
    // Chunks shorter than the long lines: a line's begun bytes are taken before a
    // wait, and more of it comes, still begun, before its end.
    {"pipe filled in small chunks", HandleKind::pipe, 97, false, true},
    // A page that cannot grow, so that it often holds no more than a begun line.
    {"one-page pipe", HandleKind::pipe, 1000, false, true, 4096},
    {"pipe a little shorter than a long line", HandleKind::pipe, 0, false, true, 200, true},
    {"pipe that cannot be peeked", HandleKind::pipe, 0, true, false},
    // Every peek shows less than the pipe holds (a private pipe of few buffers).
    {"pipe whose peeks show less than it holds", HandleKind::pipe, 0, false, true, 0, false, 1000},
    {"pipe in odd chunks whose peeks show less than it holds", HandleKind::pipe, 4093, false, true, 0, false, 700},
    // Peeks refused part-way: read a byte at a time from there on, nothing taken twice or lost.
    {"pipe whose peeks are refused part-way", HandleKind::pipe, 0, false, false, 0, false, 0, 3},
    {"pipe in chunks whose peeks are refused part-way", HandleKind::pipe, 1000, false, false, 0, false, 0, 40},
    {"device read a byte at a time", HandleKind::other, 0, false, false},
};

fake::Script script_for(const InputKind& input, const std::string& bytes, HandleKind output) {
    fake::Script script;
    script.input = bytes;
    script.kinds[0] = input.kind;
    script.pipe_chunk = input.pipe_chunk;
    script.peek_refused = input.peek_refused;
    script.pipe_capacity = input.pipe_capacity;
    script.peek_most = input.peek_most;
    script.peeks_before_refusal = input.peeks_before_refusal;
    script.kinds[1] = output;
    return script;
}

TEST(Transfers, EveryInputKindConvertsTheWholeInputAndLeavesNothing) {
    const Expected expected = mixed_input(window_and_a_half_groups());
    for (const InputKind& input : INPUT_KINDS) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(run_program(script_for(input, expected.input, HandleKind::file)), 0U);
        EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(expected.records));
        EXPECT_TRUE(same_bytes(fake::input_left(), ""));
    }
}

TEST(Transfers, AShortWriteIsChargedToItsFieldAndLeavesTheInputBehindItsLine) {
    const Expected expected = mixed_input(window_and_a_half_groups());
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
            const FieldShortfall expected_short = field_short_at(expected.stream, expected.input.size(), limit);
            ASSERT_TRUE(expected_short.happens);

            // What a program writing every field on its own reports.
            fake::Script unstaged = script_for(input, expected.input, HandleKind::packet);
            unstaged.output_capacity = static_cast<int64_t>(limit);
            EXPECT_EQ(run_program(unstaged), 1U);
            const std::vector<std::string> field_report = lines_of(fake::written_to(fake::ERROR_HANDLE));

            fake::Script staged = script_for(input, expected.input, HandleKind::file);
            staged.output_capacity = static_cast<int64_t>(limit);
            EXPECT_EQ(run_program(staged), 1U);
            EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output.substr(0, limit)));
            EXPECT_TRUE(same_bytes(fake::input_left(), expected.input.substr(expected_short.line_end)));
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
    // a record behind. Short records fill the batch's write slots before its bytes.
    Expected short_lines;
    for (int i = 0; i < 3000; ++i) add_line(short_lines, "1 2 a\n", record(100000, 200000, "a"), 1);
    const struct {
        const char* name;
        Expected expected;
    } inputs[] = {{"mixed lines", mixed_input(window_and_a_half_groups())}, {"short lines", short_lines}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        const Expected& expected = input.expected;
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
}

TEST(Transfers, TheBatchFillsByBytesEvenWithTheShortestRecords) {
    // Records of 14 and 15 bytes: a batch of full writes, not one cut short by its count of entries.
    Expected expected;
    for (int i = 0; i < 12000; ++i) {
        if (i % 2 == 0) {
            add_line(expected, "1 2 a\n", record(100000, 200000, "a"), 1);
        } else {
            add_line(expected, "1 2 \"\"\n", record(100000, 200000, ""), 1);
        }
    }
    fake::Script script;
    script.input = expected.input;
    script.kinds[0] = HandleKind::file;
    script.kinds[1] = HandleKind::file;
    EXPECT_EQ(run_program(script), 0U);
    std::vector<size_t> sizes;
    for (const fake::Call& call : fake::calls_of(fake::CallKind::write)) {
        if (call.handle == fake::OUTPUT_HANDLE) sizes.push_back(call.bytes.size());
    }
    ASSERT_GE(sizes.size(), 2U);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_GT(sizes[i], BATCH_CAPACITY - 15) << "write " << i;
    EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
}

TEST(Transfers, OneFileAsInputAndOutputIsReadAByteAtATimeAndWrittenFieldByField) {
    const Expected expected = mixed_input(3);
    fake::Script script;
    script.input = expected.input;
    script.kinds[0] = HandleKind::file;
    script.kinds[1] = HandleKind::file;
    script.input_is_output = true;
    EXPECT_EQ(run_program(script), 0U);
    size_t reads = 0;
    size_t writes = 0;
    for (const fake::Call& call : fake::calls()) {
        if (call.kind == fake::CallKind::read) {
            EXPECT_EQ(call.count, 1U);
            ++reads;
        }
        writes += call.kind == fake::CallKind::write && call.handle == fake::OUTPUT_HANDLE;
    }
    // A read per byte, and the one that finds the end.
    EXPECT_EQ(reads, expected.input.size() + 1);
    EXPECT_EQ(writes, 5U * static_cast<size_t>(expected.records));
    EXPECT_TRUE(same_bytes(fake::written_to(fake::OUTPUT_HANDLE), expected.output));
}

TEST(Transfers, WhileBlockedTheInputIsNotedAsAStopWouldLeaveIt) {
    // Should the system end the process during the first write of the batch
    // (as the Windows break handler's fallback does), no record has gone
    // out: the file must go back to where the run began to read it, as the
    // stop itself leaves it when nothing more goes out.
    const Expected expected = mixed_input(window_and_a_half_groups());
    fake::Script script;
    script.input = expected.input;
    script.kinds[0] = HandleKind::file;
    script.kinds[1] = HandleKind::file;
    script.stop_at_output_write = 0;
    script.output_room_without_waiting = 0;
    EXPECT_EQ(run_program(script), fake::STOP_STATUS);
    EXPECT_EQ(fake::forced_exit_position(), 0);
    EXPECT_TRUE(same_bytes(fake::input_left(), expected.input));

    // The stop's own writes are noted too: ended while one of them is
    // blocked, the input goes back no further than behind the records that
    // went out before it (here a full batch, before the stop came).
    const Expected longer = mixed_input(6000);
    ASSERT_GT(longer.input.size(), 3U * WINDOW_CAPACITY);
    fake::Script stopping = script;
    stopping.input = longer.input;
    stopping.kinds[1] = HandleKind::pipe;
    stopping.stop_at_output_write = -1;
    stopping.stop_after_input = WINDOW_CAPACITY + 1;
    stopping.output_room_without_waiting = 0;
    EXPECT_EQ(run_program(stopping), fake::STOP_STATUS);
    const size_t consumed = longer.input.size() - fake::input_left().size();
    EXPECT_GT(consumed, 0U);
    EXPECT_EQ(fake::forced_exit_position(), static_cast<int64_t>(consumed));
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

// One handle for both: the report of a short write falls short on it too,
// and that must not move the input left behind the first failing line; a
// failed read's report goes out on it, behind the records before it.
TEST(Transfers, StandardOutputAndErrorSharingAHandleEndAsOneByteWritesWould) {
    const Expected expected = mixed_input(window_and_a_half_groups());
    const size_t second_record = expected.record_starts[1];
    for (const InputKind& input : INPUT_KINDS) {
        SCOPED_TRACE(input.name);
        fake::Script script = script_for(input, expected.input, HandleKind::file);
        script.handles[2] = fake::OUTPUT_HANDLE;
        script.output_capacity = static_cast<int64_t>(banner().size() + second_record + 3);
        EXPECT_EQ(run_program(script), 1U);
        EXPECT_TRUE(same_bytes(fake::input_left(), expected.input.substr(expected.line_ends[1])));
        EXPECT_TRUE(
            same_bytes(fake::written_to(fake::OUTPUT_HANDLE), banner() + expected.output.substr(0, second_record + 3)));

        fake::Script failing = script_for(input, expected.input, HandleKind::file);
        failing.handles[2] = fake::OUTPUT_HANDLE;
        failing.read_failure_after = 1000;
        failing.read_error_code = 23;
        EXPECT_EQ(run_program(failing), 1U);
        const std::string written = fake::written_to(fake::OUTPUT_HANDLE);
        char message[REPORT_CAPACITY];
        format_text(message, sizeof message, READ_FAILURE_FORMAT, plain(STDIN_DISPLAY_NAME).c_str(), uint32_t{23});
        const size_t report = written.find(crlf(message));
        ASSERT_NE(report, std::string::npos);
        size_t converted = 0;
        while (converted < expected.line_ends.size() && expected.line_ends[converted] <= 1000) ++converted;
        const std::string records = expected.output.substr(0, expected.record_starts[converted]);
        EXPECT_TRUE(same_bytes(written.substr(banner().size(), records.size()), records));
    }
}

TEST(Transfers, AFailedReadComesAfterTheRecordsBeforeIt) {
    const Expected expected = mixed_input(window_and_a_half_groups());
    // The read fails in the middle of the second window.
    const size_t failure_at = WINDOW_CAPACITY + 1000;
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
// records of the lines before where the input is left. With the output
// taking everything, that is behind the line being read when the input
// showed enough to raise the request: the first line that ends past where
// that read or peek began. The one exception: a pipe that shows no more than
// a begun line gives its bytes up before the wait for the rest, as one-byte
// reads would, and a stop then leaves the input inside that line, where the
// pipe showed no more (a chunk's end, or as much as the pipe holds), or, when
// that line's record is what the stop keeps from going out, behind it.
void expect_stopped_at_a_line(const Expected& expected, bool output_takes_all, const InputKind& input) {
    EXPECT_EQ(fake::calls().back().kind, fake::CallKind::stop_exit);
    size_t left_at = expected.input.size() - fake::input_left().size();
    if (output_takes_all) {
        ASSERT_GE(fake::stop_raised_from(), 0);
        auto line = std::upper_bound(expected.all_line_ends.begin(), expected.all_line_ends.end(),
                                     static_cast<size_t>(fake::stop_raised_from()));
        ASSERT_NE(line, expected.all_line_ends.end());
        EXPECT_EQ(left_at, *line) << "the stop came once input from " << fake::stop_raised_from() << " was shown";
    }
    size_t records = 0;
    while (records < expected.line_ends.size() && expected.line_ends[records] <= left_at) ++records;
    auto output_of = [&](size_t count) {
        return expected.output.substr(
            0, count < expected.record_starts.size() ? expected.record_starts[count] : expected.output.size());
    };
    const std::string written = fake::written_to(fake::OUTPUT_HANDLE);
    bool peeked_in_pieces =
        input.kind == HandleKind::pipe && !input.peek_refused && (input.pipe_chunk != 0 || input.pipe_capacity != 0);
    // A line whose bytes the pipe gave up before a wait cannot be given
    // back: with its record blocked, the input is left behind it, as one-byte
    // reads would have left it, and the record is lost.
    const bool last_line_lost = peeked_in_pieces && records > 0 && expected.line_ends[records - 1] == left_at &&
                                same_bytes(written, output_of(records - 1));
    EXPECT_TRUE(same_bytes(written, output_of(records)) || last_line_lost);
    auto line_end = std::lower_bound(expected.all_line_ends.begin(), expected.all_line_ends.end(), left_at);
    bool at_line_end = left_at == 0 || (line_end != expected.all_line_ends.end() && *line_end == left_at);
    bool where_the_pipe_showed_no_more =
        input.pipe_capacity != 0 || (input.pipe_chunk != 0 && left_at % input.pipe_chunk == 0);
    EXPECT_TRUE(at_line_end || (peeked_in_pieces && where_the_pipe_showed_no_more)) << "left at " << left_at;
}

// A pipe that shows a line's first byte alone: the byte is taken before
// the wait for the rest. When the stop then comes with that line's record
// blocked, the input is left behind the whole line, never behind its first
// byte; with every earlier record out, in front of nothing else.
TEST(Transfers, ALineWhoseFirstByteWasTakenIsNotGivenBackInPart) {
    fake::Script script;
    script.input = "1 2 a\n3 4 b\n5 6 c\n";
    script.kinds[0] = HandleKind::pipe;
    script.kinds[1] = HandleKind::pipe;
    script.pipe_chunk = 7;  // "1 2 a\n3", then " 4 b\n5 6", ...
    // The write of b's record is blocked, and nothing goes out during the stop.
    script.stop_at_output_write = 1;
    script.output_room_without_waiting = 0;
    EXPECT_EQ(run_program(script), fake::STOP_STATUS);
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), record(100000, 200000, "a"));
    EXPECT_EQ(fake::input_left(), "5 6 c\n");
}

// A begun line of more CRs than the window holds, in a pipe that shows it a
// chunk at a time: the window never keeps more of it than it has room for.
TEST(Transfers, ABegunLineLongerThanTheWindowIsReadWhole) {
    const std::string crs(2 * WINDOW_CAPACITY + 5000, '\r');
    fake::Script script;
    script.input = "1 2 " + crs + "x\n3 4 y\n";
    script.kinds[0] = HandleKind::pipe;
    script.kinds[1] = HandleKind::file;
    script.pipe_chunk = 4093;
    EXPECT_EQ(run_program(script), 0U);
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), record(100000, 200000, "x") + record(300000, 400000, "y"));
    EXPECT_EQ(fake::input_left(), "");
}

TEST(Transfers, AStopRequestEndsTheRunBetweenLines) {
    const Expected expected = mixed_input(window_and_a_half_groups());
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
        {"between lines in a later window", WINDOW_CAPACITY + 4464, -1, -1, false},
        {"while taking input", -1, 1, -1, true},
        {"with the output blocked after a few records", WINDOW_CAPACITY + 4464, -1, 4000, false},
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
            bool output_takes_all = c.stop_after_input >= 0 && c.output_room < 0 && c.stop_at_output_write < 0;
            expect_stopped_at_a_line(expected, output_takes_all && !input.long_lines_fill_the_pipe, input);
        }
    }
}

}  // namespace
