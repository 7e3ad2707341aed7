// The program at a terminal and on its command line: a lone --help or
// --version is answered on standard output; on POSIX a last line typed
// without Enter ends with two end-of-file keys, and a terminal on standard
// output is refused before anything is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "expected.h"
#include "literals/fixed_texts.h"
#include "process.h"
#include "support.h"

namespace {

TEST(CommandLine, ALoneQuestionIsAnsweredWithoutTheBanner) {
    const std::string record_x = record(100000, 200000, "x");
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string error;
    } cases[] = {
        {{"--help"}, 0, crlf(plain(USAGE_TEXT)), ""},          {{"--version"}, 0, crlf(plain(VERSION_TEXT)), ""},
        {{"--help", "x"}, 0, record_x, banner() + summary(1)}, {{"data.txt"}, 0, record_x, banner() + summary(1)},
        {{"a b"}, 0, record_x, banner() + summary(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " ..." : ""));
        RunOptions options;
        options.input = "1 2 x\n";
        options.arguments = c.arguments;
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.error, c.error);
    }
}

// Waits up to seconds for the child; its wait status, or -1 (it is then killed).
int wait_status(pid_t child, int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

TEST(Terminal, ALastLineWithoutEnterEndsWithTwoEndOfFileKeys) {
    if (running_under_wine() || running_under_emulator()) GTEST_SKIP() << "a POSIX terminal";
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(open_terminal_pair(&master, &slave));
    termios settings;
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    const char end_of_file = static_cast<char>(settings.c_cc[VEOF]);
    int output[2];
    int error[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(error), 0);
    pid_t child = start_command(program_command(), slave, output[1], error[1]);
    close(slave);
    close(output[1]);
    close(error[1]);
    // The line, then the key twice: the first hands the line over, the second reads as the end.
    const std::string typed = std::string("1 2 x") + end_of_file + end_of_file;
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const int status = wait_status(child, 5);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "still reading after two end-of-file keys";
    EXPECT_EQ(read_all(output[0]), record(100000, 200000, "x"));
    EXPECT_EQ(read_all(error[0]), banner() + summary(1));
    close(output[0]);
    close(error[0]);
    close(master);
}

TEST(Terminal, ATerminalForRecordsIsRefusedBeforeAnythingIsRead) {
    if (running_under_wine() || running_under_emulator()) GTEST_SKIP() << "a POSIX terminal";
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(open_terminal_pair(&master, &slave));
    int input[2];
    int error[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(error), 0);
    ASSERT_EQ(write(input[1], "1 2 x\n", 6), 6);
    close(input[1]);
    pid_t child = start_command(program_command(), input[0], slave, error[1]);
    close(slave);
    close(error[1]);
    const int status = wait_status(child, 5);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(read_all(error[0]), crlf(plain(TERMINAL_OUTPUT_TEXT)));
    EXPECT_EQ(read_all(input[0]), "1 2 x\n") << "input was read";
    // Nothing reached the terminal.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char shown[64];
    EXPECT_LE(read(master, shown, sizeof shown), 0);
    close(input[0]);
    close(error[0]);
    close(master);
}

// The summary's words without their line break.
std::string plain_summary(int count) {
    std::string text = summary(count);
    return text.substr(0, text.find('\r'));
}

std::string records_of_lines(int count) {
    std::string records;
    for (int i = 0; i < count; ++i) records += record(100000, 200000, "abc");
    return records;
}

// A run of more than a second with standard error on a terminal shows its
// progress there, and the line is gone before the summary; the records are
// the run's as ever.
TEST(Terminal, ALongRunShowsItsProgressOnTheTerminalOfStandardError) {
    if (running_under_wine() || running_under_emulator()) GTEST_SKIP() << "a POSIX terminal";
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(open_terminal_pair(&master, &slave));
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    pid_t child = start_command(program_command(), input[0], output[1], slave);
    close(input[0]);
    close(output[1]);
    close(slave);
    // Lines for 1.5 seconds; the records read meanwhile, so that no pipe fills.
    pid_t reader = fork();
    if (reader == 0) {
        close(input[1]);
        close(master);
        _exit(read_all(output[0]) == records_of_lines(1500) ? 0 : 1);
    }
    close(output[0]);
    for (int i = 0; i < 150; ++i) {
        std::string lines;
        for (int j = 0; j < 10; ++j) lines += "1 2 abc\n";
        ASSERT_EQ(write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        usleep(10000);
    }
    close(input[1]);
    const int status = wait_status(child, 10);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const int read_status = wait_status(reader, 5);
    EXPECT_TRUE(read_status != -1 && WIFEXITED(read_status) && WEXITSTATUS(read_status) == 0) << "other records";
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char chunk[4096];
    for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<size_t>(got));
    close(master);
    // The terminal turns each LF into CR LF: the banner's CR LF shows as CR CR LF.
    EXPECT_NE(shown.find("\rpointrec: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" records written, "), std::string::npos) << shown;
    const std::string tail = plain_summary(1500);
    ASSERT_NE(shown.find(tail), std::string::npos) << shown;
    // Erased before the summary: blanks, then the summary at a line's start.
    const size_t summary_at = shown.find(tail);
    EXPECT_EQ(shown[summary_at - 1], '\r') << shown;
    EXPECT_EQ(shown[summary_at - 2], ' ') << shown;
}

}  // namespace
