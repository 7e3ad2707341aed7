// The Windows program on named pipes of message type, given to it by a
// launcher of the suite's own: as standard input, read in message mode or in
// byte mode, however the writer cut the input into messages; as standard
// output, where its reader sees one message for each field of a record.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "expected.h"
#include "process.h"
#include "record_stream.h"
#include "support.h"

namespace {

// Lines of input and the records the rules make of them.
struct Points {
    std::string input;
    std::string output;
    std::vector<size_t> label_sizes;  // of each record, in order
    std::vector<size_t> line_ends;    // where each converted line ends in the input

    void point(const std::string& line, int32_t first, int32_t second, const std::string& label) {
        input += line;
        output += record(first, second, label);
        label_sizes.push_back(label.size());
        line_ends.push_back(input.size());
    }
    void skipped(const std::string& line) { input += line; }
    int64_t count() const { return static_cast<int64_t>(label_sizes.size()); }
};

std::string long_label(size_t size) {
    std::string label;
    for (size_t i = 0; label.size() < size; ++i) label += static_cast<char>('a' + i % 26);
    return label;
}

// Short lines and long ones, lines the rules skip, CR LF endings, and a last
// line without its LF: a few kilobytes, since a message read a byte at a
// time costs the emulator a round trip per byte.
Points sample_points() {
    Points points;
    points.point("1.25 -3.25 Gate7\n", 125000, -325000, "Gate7");
    points.point("-0.001,200 \"Main gate\"\r\n", -100, 20000000, "Main gate");
    points.skipped("not a point\n");
    points.point("7. .5 x\n", 700000, 50000, "x");
    points.skipped("\n");
    points.point("12 34 " + long_label(600) + "\n", 1200000, 3400000, long_label(600));
    points.skipped("3,,4 q\n");
    for (int32_t i = 0; i < 60; ++i) {
        const std::string label = "p" + std::to_string(i);
        points.point(std::to_string(i) + ".5 -" + std::to_string(i * 3) + " " + label + (i % 4 == 0 ? "\r\n" : "\n"),
                     i * 100000 + 50000, -i * 300000, label);
    }
    points.point("-21474.83648 21474.83647 \"last one\"", INT32_MIN, INT32_MAX, "last one");
    return points;
}

std::string temporary_path(const char* stem) {
    return std::string("/tmp/pointrec-message-pipe-") + stem + "-" + std::to_string(getpid());
}

// The ways the launcher cuts the input into messages: a line to a message,
// several lines to one, the whole input as one, and pieces that cut lines
// (and a CR from its LF) anywhere.
const char* const splits[] = {"lines:1", "lines:7", "lines:100000", "bytes:5", "bytes:1000", "empty:3"};

// The program reads the client end of a message pipe in the read mode
// given; it converts every line and leaves nothing in the pipe.
void expect_all_converted(const char* read_mode) {
    const char* launcher = getenv("POINTREC_MESSAGE_PIPE_LAUNCHER");
    if (launcher == nullptr) GTEST_SKIP() << "named pipes of message type belong to the Windows program only";
    const std::string rest_path = temporary_path("rest");
    const Points points = sample_points();
    for (const char* split : splits) {
        SCOPED_TRACE(std::string(read_mode) + " read mode, messages of " + split);
        RunOptions options;
        options.input = points.input;
        options.launcher = {launcher, "input", read_mode, split, wine_path(rest_path)};
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(result.output, points.output));
        EXPECT_EQ(result.error, banner() + summary(points.count()));
        EXPECT_EQ(file_content(rest_path), "");
    }
    unlink(rest_path.c_str());
}

// An output that takes no record: the run ends at the first one, and the
// pipe keeps the input behind that record's line for its next reader.
void expect_rest_behind_failed_record(const char* read_mode) {
    const char* launcher = getenv("POINTREC_MESSAGE_PIPE_LAUNCHER");
    if (launcher == nullptr) GTEST_SKIP() << "named pipes of message type belong to the Windows program only";
    const std::string rest_path = temporary_path("rest");
    const Points points = sample_points();
    for (const char* split : {"lines:1", "lines:7", "bytes:5"}) {
        for (bool full_device : {false, true}) {
            SCOPED_TRACE(std::string(read_mode) + " read mode, messages of " + split +
                         (full_device ? ", output a full device" : ", output a pipe without reader"));
            RunOptions options;
            options.input = points.input;
            options.launcher = {launcher, "input", read_mode, split, wine_path(rest_path)};
            if (full_device) {
                options.output_path = "/dev/full";
            } else {
                options.output_reader_gone = true;
            }
            RunResult result = run_program(options);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.error.rfind(banner(), 0), 0u) << result.error;
            EXPECT_TRUE(same_bytes(file_content(rest_path), points.input.substr(points.line_ends[0])));
        }
    }
    unlink(rest_path.c_str());
}

TEST(WindowsPipes, MessagePipeReadInMessageModeConvertsEveryLine) { expect_all_converted("message"); }

TEST(WindowsPipes, MessagePipeReadInByteModeConvertsEveryLine) { expect_all_converted("byte"); }

TEST(WindowsPipes, MessagePipeReadInMessageModeKeepsTheLinesBehindAFailedRecord) {
    expect_rest_behind_failed_record("message");
}

TEST(WindowsPipes, MessagePipeReadInByteModeKeepsTheLinesBehindAFailedRecord) {
    expect_rest_behind_failed_record("byte");
}

// Standard output the client end of a message pipe, opened for reading and
// writing or for writing alone: each field of each record is one message.
TEST(WindowsPipes, MessagePipeOutputTakesEachFieldAsOneMessage) {
    const char* launcher = getenv("POINTREC_MESSAGE_PIPE_LAUNCHER");
    if (launcher == nullptr) GTEST_SKIP() << "named pipes of message type belong to the Windows program only";
    const std::string sizes_path = temporary_path("sizes");
    const Points points = sample_points();
    std::string expected_sizes;
    for (size_t label_size : points.label_sizes) {
        for (size_t size : {size_t{1}, size_t{4}, size_t{4}, size_t{4}, label_size + 1}) {
            expected_sizes += std::to_string(size) + "\n";
        }
    }
    for (const char* access : {"read", "write"}) {
        SCOPED_TRACE(std::string("client end opened for ") + access);
        RunOptions options;
        options.input = points.input;
        options.launcher = {launcher, "output", access, wine_path(sizes_path)};
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(result.output, points.output));
        EXPECT_EQ(result.error, banner() + summary(points.count()));
        EXPECT_EQ(file_content(sizes_path), expected_sizes);
    }
    unlink(sizes_path.c_str());
}

}  // namespace
