// The built program as a separate process: real pipes, files, devices and
// closed streams. POINTREC_BINARY names the program (POINTREC_WRAPPER the
// emulator that runs it, if any).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "expected.h"
#include "format/format.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "process.h"

namespace {

// Wine runs the Windows program, whose consoles and handles are Wine's own;
// qemu-user passes a Linux program's system calls through to this kernel.
bool running_under_wine() {
    const char* wrapper = getenv("POINTREC_WRAPPER");
    return wrapper != nullptr && std::string(wrapper).find("wine") != std::string::npos;
}

// A file of the given bytes, opened for reading; removed when done.
struct InputFile {
    std::string path;
    int descriptor;

    explicit InputFile(const std::string& content) {
        char name[] = "/tmp/pointrec-input-XXXXXX";
        descriptor = mkstemp(name);
        path = name;
        EXPECT_EQ(write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        lseek(descriptor, 0, SEEK_SET);
    }
    ~InputFile() {
        close(descriptor);
        unlink(path.c_str());
    }
    off_t offset() const { return lseek(descriptor, 0, SEEK_CUR); }
};

struct ConversionCase {
    const char* name;
    std::string input;
    std::string output;
    int32_t count;
};

TEST(EndToEnd, ConvertsLinesToRecords) {
    const std::string l1019(1019, 'L');
    const ConversionCase cases[] = {
        {"worked examples", "12.5,-3.25,Gate7\n-0.001 2 \"Main gate\"\n0 1 \"\"\n",
         record(1250000, -325000, "Gate7") + record(-100, 200000, "Main gate") + record(0, 100000, ""), 3},
        {"CR LF input", "1 2 a\r\n3\r 4 b\r\n", record(100000, 200000, "a") + record(300000, 400000, "b"), 2},
        {"last line without LF", "1 2 a\n3 4 b", record(100000, 200000, "a") + record(300000, 400000, "b"), 2},
        {"1023 characters", "1 2 " + l1019 + "\n5 6 c\n", record(100000, 200000, l1019) + record(500000, 600000, "c"),
         2},
        {"1024 characters", "1 2 " + l1019 + "7\n8 9 z\n", record(100000, 200000, l1019) + record(800000, 900000, "z"),
         2},
        {"the rest of a long line as a line", "1 2 " + l1019 + "7 8 9\n",
         record(100000, 200000, l1019) + record(700000, 800000, "9"), 2},
        {"NUL in a line", std::string("1 2 ab\0cd\n", 10), record(100000, 200000, "ab"), 1},
        {"high bytes", "1 2 \x85\xe9\xff\n3 4 \x9f\n",
         record(100000, 200000, "\x85\xe9\xff") + record(300000, 400000, "\x9f"), 2},
        {"skipped lines", "x\n1\n1 2\n1,,2 q\n\n+1 2 q\n", "", 0},
        {"empty input", "", "", 0},
    };
    for (const ConversionCase& c : cases) {
        RunOptions options;
        options.input = c.input;
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error, banner() + summary(c.count)) << c.name;
    }
}

TEST(EndToEnd, SummaryCountsEveryRecordOfALargeMixedInput) {
    std::string input;
    std::string expected;
    int32_t count = 0;
    for (int i = 0; i < 20000; ++i) {
        if (i % 7 == 3) {
            input += "not a point " + std::to_string(i) + "\n";
        } else {
            input += std::to_string(i) + ".25," + std::to_string(-i) + ",p" + std::to_string(i) + "\r\n";
            expected += record(i * 100000 + 25000, -i * 100000, "p" + std::to_string(i));
            ++count;
        }
    }
    InputFile file(input);
    RunOptions options;
    options.input_descriptor = file.descriptor;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.error, banner() + summary(count));
}

TEST(EndToEnd, FullDiskEndsTheRunAndLeavesTheRestOfTheInput) {
    const std::string first_line = "1 2 a\n";
    InputFile file(first_line + "3 4 b\n5 6 c\n");
    RunOptions options;
    options.input_descriptor = file.descriptor;
    options.output_path = "/dev/full";
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error.substr(0, banner().size()), banner());
    EXPECT_NE(result.error.find(crlf(plain(FATAL_OPENING_TEXT))), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(plain(STDOUT_DISPLAY_NAME)), std::string::npos) << result.error;
    EXPECT_EQ(result.error.substr(result.error.size() - crlf(plain(FATAL_CLOSING_TEXT)).size()),
              crlf(plain(FATAL_CLOSING_TEXT)));
    // Nothing past the line whose record failed was read.
    EXPECT_EQ(file.offset(), static_cast<off_t>(first_line.size()));
}

// A file on standard input is read in blocks; whatever was read ahead is
// given back before the process ends, on every path.
TEST(EndToEnd, InputFileOffsetEndsBehindTheLastLineConsumed) {
    std::string input;
    std::vector<size_t> line_ends;
    std::vector<size_t> record_ends;
    size_t output_size = 0;
    for (int i = 0; i < 16000; ++i) {
        std::string label = "p" + std::to_string(i);
        input += std::to_string(i) + " " + std::to_string(i % 97) + " " + label + "\n";
        line_ends.push_back(input.size());
        output_size += label.size() + 14;
        record_ends.push_back(output_size);
    }
    ASSERT_GT(input.size(), 3U * 65536);
    const std::string output_path = "/tmp/pointrec-e2e-output";
    {
        InputFile file(input);
        RunOptions options;
        options.input_descriptor = file.descriptor;
        options.output_path = output_path;
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(file.offset(), static_cast<off_t>(input.size()));
    }
    // The write of record k fails once the file would pass the limit.
    for (size_t limit : {size_t{1000}, size_t{100000}, size_t{140000}, size_t{250000}}) {
        size_t failing = 0;
        while (record_ends[failing] <= limit) ++failing;
        InputFile file(input);
        RunOptions options;
        options.input_descriptor = file.descriptor;
        options.output_path = output_path;
        options.output_size_limit = static_cast<long>(limit);
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_EQ(file.offset(), static_cast<off_t>(line_ends[failing])) << limit;
    }
    // A file already part read is taken up where its offset stands.
    {
        InputFile file(input);
        lseek(file.descriptor, static_cast<off_t>(line_ends[4999]), SEEK_SET);
        RunOptions options;
        options.input_descriptor = file.descriptor;
        options.output_path = "/dev/full";
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(file.offset(), static_cast<off_t>(line_ends[5000]));
    }
    unlink(output_path.c_str());
}

TEST(EndToEnd, FileAndPipeInputGiveTheSameBytes) {
    std::string input;
    for (int i = 0; i < 30000; ++i) {
        input += (i % 5 == 0 ? "junk " : "") + std::to_string(i) + ".125 -" + std::to_string(i % 1000) +
                 (i % 3 == 0 ? " \"quoted label\"\r\n" : ",bare\n");
    }
    InputFile file(input);
    RunOptions from_file;
    from_file.input_descriptor = file.descriptor;
    RunOptions from_pipe;
    from_pipe.input = input;
    RunResult file_result = run_program(from_file);
    RunResult pipe_result = run_program(from_pipe);
    EXPECT_EQ(file_result.status, 0);
    EXPECT_EQ(pipe_result.status, 0);
    EXPECT_GT(file_result.output.size(), 100000U);
    EXPECT_EQ(file_result.output, pipe_result.output);
    EXPECT_EQ(file_result.error, pipe_result.error);
}

TEST(EndToEnd, ClosedOutputPipeIsAReportNotADeath) {
    RunOptions options;
    options.input = "1 2 a\n";
    options.output_reader_gone = true;
    RunResult result = run_program(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find(crlf(plain(FATAL_OPENING_TEXT))), std::string::npos) << result.error;
}

TEST(EndToEnd, FullErrorStreamEndsTheRunBeforeAnyInputIsRead) {
    InputFile file("1 2 a\n");
    RunOptions options;
    options.input_descriptor = file.descriptor;
    options.error_path = "/dev/full";
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(file.offset(), 0);
}

TEST(EndToEnd, DirectoryAsInputIsAReadFailure) {
    int directory = open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    RunOptions options;
    options.input_descriptor = directory;
    RunResult result = run_program(options);
    close(directory);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find(crlf(plain(FATAL_OPENING_TEXT))), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(plain(STDIN_DISPLAY_NAME)), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find(summary(0)), std::string::npos) << result.error;
}

// On a terminal, processed input stands for the signal keys: they end up on,
// and every other setting of the terminal is left as it was.
TEST(EndToEnd, TerminalInputGetsItsSignalKeysAndNothingElseChanges) {
    if (running_under_wine()) GTEST_SKIP() << "console modes are Wine's own";
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios before;
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    before.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
    before.c_lflag |= ICANON;
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &before), 0);
    // One line, then the end-of-file key at the start of the next.
    const char typed[] = "1 2 typed\n\x04";
    ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    RunOptions options;
    options.input_descriptor = terminal;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, record(100000, 200000, "typed"));
    termios after;
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_NE(after.c_lflag & ISIG, 0U);
    EXPECT_EQ(after.c_lflag & ~static_cast<tcflag_t>(ISIG), before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    close(terminal);
    close(master);
}

// A missing standard stream: the run goes on, each transfer on it warns.
struct MissingStreamCase {
    std::string slot;  // "input", "output" or "error"
    std::string input;
    std::string output;                 // checked unless output is the missing stream
    int32_t summary_count;              // checked unless error is the missing stream
    std::vector<std::string> warnings;  // texts the warnings show
};

std::vector<MissingStreamCase> missing_stream_cases() {
    return {
        {"input", "1 2 a\n", "", 0, {plain(READ_NULL_CAPTION)}},
        {"output", "1 2 Gate7\n3 4 b\nskip\n", "", 2, {plain(WRITE_NULL_CAPTION), "Gate7"}},
        {"error", "1 2 a\n", record(100000, 200000, "a"), 0, {plain(BANNER_TEXT_1).substr(0, 20)}},
    };
}

void check_missing_stream_run(const MissingStreamCase& c, const RunResult& result) {
    EXPECT_EQ(result.status, 0) << c.slot;
    if (c.slot != "output") EXPECT_EQ(result.output, c.output) << c.slot;
    if (c.slot != "error") EXPECT_EQ(result.error, banner() + summary(c.summary_count)) << c.slot;
}

// Closed descriptors are missing streams; their warnings reach the terminal.
TEST(EndToEnd, ClosedStreamsRunOnAndWarnOnTheTerminal) {
    if (running_under_wine()) GTEST_SKIP() << "closed descriptors do not become null handles under Wine";
    for (const MissingStreamCase& c : missing_stream_cases()) {
        RunOptions options;
        options.input = c.input;
        options.close_input = c.slot == "input";
        options.close_output = c.slot == "output";
        options.close_error = c.slot == "error";
        options.terminal = true;
        RunResult result = run_program(options);
        check_missing_stream_run(c, result);
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(result.terminal.find(warning), std::string::npos) << c.slot << ": " << result.terminal;
        }
    }
}

// Under the emulator a launcher of our own starts the program with a null
// handle; its warning boxes may fail without a display, which is allowed.
TEST(EndToEnd, NullHandlesRunOn) {
    if (getenv("POINTREC_NULL_LAUNCHER") == nullptr) GTEST_SKIP() << "no launcher for null handles here";
    for (const MissingStreamCase& c : missing_stream_cases()) {
        RunOptions options;
        options.input = c.input;
        options.null_slot = c.slot;
        check_missing_stream_run(c, run_program(options));
    }
}

}  // namespace
