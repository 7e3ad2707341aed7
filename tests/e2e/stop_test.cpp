// Stops at the edges of the transfers, on the POSIX program: a signal while a
// line is begun on a pipe whose writer has paused (and such a pause without
// one), while a line longer than the window that came whole waits on a full
// output, while standard error or a packet pipe is blocked, signals beyond
// SIGINT, SIGTERM and SIGHUP, two signals pending at once, a signal that
// whoever started the run ignores, pipes fed a byte per buffer, and one file
// as input and output; and a FIFO with no writer yet, which ends by itself.
// Each run must end by the signal, at once, with standard input where a
// program reading a byte at a time and writing each field on its own would
// have left it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expected.h"
#include "process.h"
#include "support.h"

namespace {

// The program with chosen descriptors as its standard streams and chosen
// signals ignored from the start, as a shell's nohup or trap '' leaves them.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

Child start(int input, int output, int error, const std::vector<int>& ignored = {}) {
    Child child;
    child.pid = start_command(program_command(), input, output, error, ignored);
    return child;
}

// Waits up to seconds for the child; a child still running then is killed.
// Returns the processor time it used, in seconds.
double wait_for(Child& child, double seconds) {
    rusage usage = {};
    for (int waited = 0; waited < seconds * 100 && !child.ended; ++waited) {
        child.ended = wait4(child.pid, &child.status, WNOHANG, &usage) == child.pid;
        if (!child.ended) usleep(10000);
    }
    if (!child.ended) {
        kill(child.pid, SIGKILL);
        wait4(child.pid, &child.status, 0, &usage);
    }
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool ended_by(const Child& child, int signal_number) {
    return child.ended && WIFSIGNALED(child.status) && WTERMSIG(child.status) == signal_number;
}

bool write_all(int descriptor, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

int open_null() { return open("/dev/null", O_RDWR); }

// The program started by the shell after prefix (a descriptor limit, say),
// reading input and writing output, its standard error the null device; the
// child's ends are closed here.
Child start_after(const std::string& prefix, int input, int output) {
    const int null = open_null();
    std::vector<std::string> command = {"/bin/sh", "-c", prefix + "exec \"$0\""};
    for (const std::string& word : program_command()) command.push_back(word);
    Child child;
    child.pid = start_command(command, input, output, null);
    close(input);
    close(output);
    close(null);
    return child;
}

double seconds_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

struct TemporaryFile {
    std::string path;
    explicit TemporaryFile(const std::string& content) {
        char name[] = "/tmp/pointrec-stop-XXXXXX";
        int descriptor = mkstemp(name);
        path = name;
        EXPECT_TRUE(write_all(descriptor, content));
        close(descriptor);
    }
    ~TemporaryFile() { unlink(path.c_str()); }
    std::string content() const {
        int descriptor = open(path.c_str(), O_RDONLY);
        std::string bytes = read_all(descriptor);
        close(descriptor);
        return bytes;
    }
};

// A stop while the writer of the input pipe has paused in the middle of a
// line: as with one-byte reads, the part of the line already in the pipe is
// taken by the wait for the rest, and the next reader gets what comes after
// it. The run waits without looking again and again, whatever the pipe's
// notices are set to, and leaves them as its starter set them.
TEST(Stop, ABegunLineInAPausedPipeIsTakenAsOneByteReadsTakeIt) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    const std::string piece = "3 4 " + std::string(1019, 'y');
    const struct {
        const char* name;
        std::string sent;  // behind the first line
        std::string output;
    } cases[] = {
        {"a few bytes", "3 4 ", record(100000, 200000, "x")},
        {"more than 2 KiB of CRs", "3 4 " + std::string(3000, '\r'), record(100000, 200000, "x")},
        // A piece of 1023 characters is a line of its own.
        {"a line piece and a few bytes", piece + "zzz",
         record(100000, 200000, "x") + record(300000, 400000, std::string(1019, 'y'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        // The starter's own owner and signal of notices, without asking for them.
        ASSERT_EQ(fcntl(input[0], F_SETOWN, getpid()), 0);
        ASSERT_EQ(fcntl(input[0], F_SETSIG, SIGUSR2), 0);
        const int flags = fcntl(input[0], F_GETFL);
        TemporaryFile output("");
        int output_file = open(output.path.c_str(), O_WRONLY);
        int null = open_null();
        ASSERT_TRUE(write_all(input[1], "1 2 x\n" + c.sent));
        Child child = start(input[0], output_file, null);
        close(output_file);
        close(null);
        usleep(300000);  // the run waits for the rest of the line
        kill(child.pid, SIGTERM);
        const double busy = wait_for(child, 2);
        EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
        // It waited for the writer, not looked again and again.
        EXPECT_LT(busy, 0.15) << "seconds of processor time while the writer paused";
        EXPECT_EQ(fcntl(input[0], F_GETFL), flags);
        EXPECT_EQ(fcntl(input[0], F_GETOWN), getpid());
        EXPECT_EQ(fcntl(input[0], F_GETSIG), SIGUSR2);
        ASSERT_TRUE(write_all(input[1], "y\n5 6 z\n"));
        close(input[1]);
        EXPECT_EQ(read_all(input[0]), "y\n5 6 z\n") << "the next reader gets other bytes than one-byte reads leave";
        close(input[0]);
        EXPECT_TRUE(output.content() == c.output);
    }
}

// A line that its CRs make longer than the read-ahead window, written whole
// with no pause inside it, while standard output is a full pipe that nobody
// reads. The writer never paused in the line, so a one-byte reader stands in
// front of it or, blocked on its record, behind it: the next reader gets the
// line whole or nothing of it, never its tail.
TEST(Stop, ALineLongerThanTheWindowThatCameWholeIsNotGivenBackInPart) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    const struct {
        const char* name;
        size_t carriage_returns;
    } cases[] = {
        {"past the window's end", 70000},
        {"past three windows", 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "1 2" + std::string(c.carriage_returns, '\r') + " b\n";
        const std::string after = "3 4 c\n";
        int input[2];
        int output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        // Full to the last byte: no record goes out.
        fcntl(output[1], F_SETFL, O_NONBLOCK);
        const std::string page(4096, '.');
        while (write(output[1], page.data(), page.size()) > 0) {
        }
        while (write(output[1], ".", 1) > 0) {
        }
        fcntl(output[1], F_SETFL, 0);
        int null = open_null();
        Child child = start(input[0], output[1], null);
        close(output[1]);
        close(null);
        // From a process of its own: the line is larger than the pipe was.
        pid_t writer = fork();
        if (writer == 0) _exit(write_all(input[1], line + after) ? 0 : 1);
        close(input[1]);
        usleep(300000);
        kill(child.pid, SIGTERM);
        wait_for(child, 2);
        EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
        const std::string rest = read_all(input[0]);
        close(input[0]);
        waitpid(writer, nullptr, 0);
        EXPECT_TRUE(rest == line + after || rest == after)
            << "the next reader gets " << rest.size() << " bytes, of them "
            << std::count(rest.begin(), rest.end(), '\r') << " CRs, of a line of " << line.size() << " bytes and the "
            << after.size() << " behind it";
        fcntl(output[0], F_SETFL, O_NONBLOCK);
        EXPECT_EQ(read_all(output[0]).find_first_not_of('.'), std::string::npos) << "a record went out";
        close(output[0]);
    }
}

// A FIFO opened without waiting for a writer, none having come yet: a read
// answers the end of input at once, so one-byte reads end the run with no
// record; waiting on it for a writer is a run that never ends by itself.
TEST(Pipes, AFifoWithNoWriterYetIsTheEndOfInput) {
    if (running_under_emulator()) GTEST_SKIP() << "the FIFO's reader is the emulator";
    char directory[] = "/tmp/pointrec-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/input";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int input = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(input, 0);
    ASSERT_EQ(fcntl(input, F_SETFL, 0), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    int null = open_null();
    Child child = start(input, output[1], null);
    close(input);
    close(output[1]);
    close(null);
    wait_for(child, 3);
    EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << (child.ended ? "status " + std::to_string(child.status) : std::string("still waiting after 3 s"));
    EXPECT_EQ(read_all(output[0]), "");
    close(output[0]);
    unlink(path.c_str());
    rmdir(directory);
}

// A line begun in a pipe whose writer pauses, then ends it, and the run goes
// on to the end, as one-byte reads do: also where no signal can be queued for
// the run (the user's limit of pending signals used up) or the real-time
// signals are blocked by whoever started it.
TEST(Stop, ALineFinishedAfterAPauseConvertsWhateverTheSignalLimits) {
    if (running_under_emulator()) GTEST_SKIP() << "the pipe's reader is the emulator";
    enum class Limit { none, no_pending_signals, real_time_blocked };
    for (Limit limit : {Limit::none, Limit::no_pending_signals, Limit::real_time_blocked}) {
        SCOPED_TRACE(static_cast<int>(limit));
        int input[2];
        int output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        int null = open_null();
        // What the child inherits: the limit and the blocked signals.
        rlimit pending = {};
        ASSERT_EQ(getrlimit(RLIMIT_SIGPENDING, &pending), 0);
        sigset_t real_time;
        sigemptyset(&real_time);
        for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&real_time, number);
        sigset_t before;
        if (limit == Limit::no_pending_signals) {
            rlimit none = {0, pending.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_SIGPENDING, &none), 0);
        }
        if (limit == Limit::real_time_blocked) sigprocmask(SIG_BLOCK, &real_time, &before);
        Child child = start(input[0], output[1], null);
        if (limit == Limit::no_pending_signals) setrlimit(RLIMIT_SIGPENDING, &pending);
        if (limit == Limit::real_time_blocked) sigprocmask(SIG_SETMASK, &before, nullptr);
        close(input[0]);
        close(output[1]);
        close(null);
        ASSERT_TRUE(write_all(input[1], "1 2 a"));
        usleep(300000);
        ASSERT_TRUE(write_all(input[1], "b\n3 4 c\n"));
        close(input[1]);
        std::string written = read_all(output[0]);
        close(output[0]);
        wait_for(child, 5);
        EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
        EXPECT_TRUE(written == record(100000, 200000, "ab") + record(300000, 400000, "c"));
    }
}

// A writer that finds the pipe holding a begun line and fills it in one
// large write: the run, which took the begun bytes before it waited, must
// learn of the write and go on.
TEST(Stop, AWriterThatFillsThePipeInOneWriteIsNotWaitedForForever) {
    if (running_under_emulator()) GTEST_SKIP() << "the pipe's reader is the emulator";
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "1 2 abcdefghij" + std::to_string(i) + "\n";
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    TemporaryFile output("");
    int output_file = open(output.path.c_str(), O_WRONLY);
    int null = open_null();
    Child child = start(input[0], output_file, null);
    close(input[0]);
    close(output_file);
    close(null);
    ASSERT_TRUE(write_all(input[1], "3 4 y"));
    usleep(200000);  // the begun line is taken, the run waits
    // The large write from a process of its own, which a hung run would leave blocked.
    pid_t writer = fork();
    if (writer == 0) _exit(write_all(input[1], lines) ? 0 : 1);
    close(input[1]);
    wait_for(child, 20);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    ASSERT_TRUE(child.ended) << "still waiting 20 s after the writer filled the pipe";
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << "status " << child.status;
    // "3 4 y1 2 abcdefghij0" is the first line, then 99,999 more.
    std::string expected = record(300000, 400000, "y1");
    for (int i = 1; i < 100000; ++i) expected += record(100000, 200000, "abcdefghij" + std::to_string(i));
    EXPECT_TRUE(output.content() == expected);
}

// A signal while a write to standard error is blocked (2>&1 on a full pipe
// that nobody reads), during the banner or during the summary: the run ends
// at once by the signal, with no report of a short write, and standard input
// is left behind the last record that went out.
TEST(Stop, ASignalWhileStandardErrorIsBlockedEndsAtOnce) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    const std::string input = "1 2 x\n";
    const std::string record_x = record(100000, 200000, "x");
    const struct {
        const char* name;
        size_t room;  // bytes the pipe still takes
        off_t input_left_at;
    } cases[] = {
        {"during the banner", 0, 0},
        {"during the summary", banner().size() + record_x.size(), static_cast<off_t>(input.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputFile file(input);
        int shared[2];
        ASSERT_EQ(pipe(shared), 0);
        ASSERT_EQ(fcntl(shared[1], F_SETPIPE_SZ, 4096), 4096);
        // One buffer of a page, filled but for the room: later writes that fit join it.
        ASSERT_TRUE(write_all(shared[1], std::string(4096 - c.room, '.')));
        Child child = start(file.descriptor, shared[1], shared[1]);
        close(shared[1]);
        usleep(300000);
        kill(child.pid, SIGTERM);
        wait_for(child, 2);
        EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
        fcntl(shared[0], F_SETFL, O_NONBLOCK);
        std::string written = read_all(shared[0]).substr(4096 - c.room);
        close(shared[0]);
        EXPECT_EQ(written, c.room == 0 ? "" : banner() + record_x);
        EXPECT_EQ(file.offset(), c.input_left_at);
    }
}

// A signal while a packet pipe on standard output is full: each field is a
// packet of its own, so the first record is torn there, and the run ends by
// the signal with standard input in front of that record's line.
TEST(Stop, ASignalWhileAPacketPipeIsBlockedEndsByTheSignal) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    std::string input;
    for (int i = 0; i < 1000; ++i) input += "1 2 a\n";
    InputFile file(input);
    int packets[2];
    ASSERT_EQ(pipe2(packets, O_DIRECT), 0);
    ASSERT_EQ(fcntl(packets[1], F_SETPIPE_SZ, 4096), 4096);
    int null = open_null();
    Child child = start(file.descriptor, packets[1], null);
    close(packets[1]);
    close(null);
    usleep(300000);
    kill(child.pid, SIGTERM);
    wait_for(child, 2);
    EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
    fcntl(packets[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(read_all(packets[0]), std::string(1, '\x02'));
    close(packets[0]);
    EXPECT_EQ(file.offset(), 0);
}

// A stop while standard output is a stream socket that took part of a
// write: the bytes that went out stay out, and the input is left in front of
// the line of the first record that did not go out whole, as for a pipe.
TEST(Stop, ASignalWhileAStreamSocketIsBlockedPartWayLeavesTheInputAtTheTornRecord) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    std::string input;
    std::vector<size_t> line_ends;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        input += std::to_string(i % 20000) + " 2 label" + std::to_string(i % 89) + "\n";
        line_ends.push_back(input.size());
        expected += record(i % 20000 * 100000, 200000, "label" + std::to_string(i % 89));
    }
    InputFile file(input);
    int socket_ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends), 0);
    int small = 4096;
    setsockopt(socket_ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    int null = open_null();
    Child child = start(file.descriptor, socket_ends[1], null);
    close(socket_ends[1]);
    close(null);
    usleep(300000);  // the first write of the batch is blocked, part of it taken
    kill(child.pid, SIGTERM);
    wait_for(child, 2);
    EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
    fcntl(socket_ends[0], F_SETFL, O_NONBLOCK);
    const std::string written = read_all(socket_ends[0]);
    close(socket_ends[0]);
    ASSERT_GT(written.size(), 0U);
    ASSERT_LT(written.size(), 65536U) << "more than the first write of the batch went out";
    EXPECT_TRUE(written == expected.substr(0, written.size()));
    // The records wholly out, and the line behind the last of them.
    size_t whole = 0;
    size_t at = 0;
    while (at + 5 <= written.size()) {
        const size_t length = static_cast<unsigned char>(written[at + 1]) | static_cast<unsigned char>(written[at + 2])
                                                                                << 8;
        if (at + length > written.size()) break;
        at += length;
        ++whole;
    }
    EXPECT_LT(at, written.size()) << "the socket took whole records only: no record was torn";
    EXPECT_EQ(static_cast<size_t>(file.offset()), whole == 0 ? 0 : line_ends[whole - 1]);
}

// Where no descriptor is left for the stop's own pipe (a starter's limit of
// four), a stop still ends a run that waits for input.
TEST(Stop, ASignalEndsAWaitWithNoDescriptorLeftForTheStopPipe) {
    if (running_under_emulator() || running_under_wine()) GTEST_SKIP() << "POSIX descriptors";
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    Child child = start_after("ulimit -n 4 && ", input[0], output[1]);
    ASSERT_TRUE(write_all(input[1], "1 2 x\n"));
    std::string first(record(100000, 200000, "x").size(), '\0');
    ASSERT_EQ(read(output[0], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The run waits for more input now.
    usleep(100000);
    kill(child.pid, SIGTERM);
    wait_for(child, 2);
    EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status << (child.ended ? "" : ", still waiting");
    close(input[1]);
    close(output[0]);
}

// A signal while standard error is a terminal held by flow control (XOFF)
// and the banner's write is blocked there part-way: the run ends at once by
// the signal, having read nothing.
TEST(Stop, ASignalWhileATerminalHeldByFlowControlBlocksStandardErrorEndsAtOnce) {
    if (running_under_emulator() || running_under_wine()) GTEST_SKIP() << "a POSIX terminal";
    int master = -1;
    int terminal = -1;
    ASSERT_TRUE(open_terminal_pair(&master, &terminal));
    termios settings;
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    cfmakeraw(&settings);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &settings), 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    // Filled while held, so that the banner's write waits part-way.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (write(terminal, filler.data(), filler.size()) > 0) {
    }
    fcntl(terminal, F_SETFL, 0);
    const std::string lines = "1 2 x\n";
    InputFile file(lines);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    Child child = start(file.descriptor, output[1], terminal);
    close(output[1]);
    usleep(300000);
    const double start_time = seconds_now();
    kill(child.pid, SIGTERM);
    wait_for(child, 2);
    EXPECT_TRUE(ended_by(child, SIGTERM)) << "status " << child.status;
    EXPECT_LT(seconds_now() - start_time, 1.0);
    EXPECT_EQ(file.offset(), 0);
    EXPECT_EQ(read_all(output[0]), "");
    tcflow(terminal, TCOON);
    close(output[0]);
    close(terminal);
    close(master);
}

// A packet-mode pipe on standard input, each write a packet that lines end
// inside: every line converts, whether the bytes given up go to the null
// device or, with few descriptors left, through the run's own pipe (a plain
// read would drop the rest of a packet its count ends in).
TEST(Pipes, APacketPipeOnStandardInputLosesNoBytes) {
    if (running_under_emulator() || running_under_wine()) GTEST_SKIP() << "POSIX descriptors";
    for (const char* limit : {"", "ulimit -n 7 && "}) {
        SCOPED_TRACE(*limit == '\0' ? "as started" : limit);
        int input[2];
        int output[2];
        ASSERT_EQ(pipe2(input, O_DIRECT), 0);
        ASSERT_EQ(pipe(output), 0);
        Child child = start_after(limit, input[0], output[1]);
        std::string expected;
        std::string lines;
        for (int i = 0; i < 50; ++i) {
            lines += std::to_string(i) + " 2 p" + std::to_string(i) + "\n";
            expected += record(i * 100000, 200000, "p" + std::to_string(i));
        }
        // Packets of seven bytes: lines end inside them.
        for (size_t at = 0; at < lines.size(); at += 7) {
            ASSERT_TRUE(write_all(input[1], lines.substr(at, 7)));
            if (at % 70 == 0) usleep(10000);
        }
        close(input[1]);
        const std::string written = read_all(output[0]);
        close(output[0]);
        wait_for(child, 5);
        EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

// Every signal whose default ends the process stops the run as SIGTERM does
// (input left at a line's end, the records of the lines before it out), and
// the process then ends by that same signal; from a file, input is not left
// at the end of a block read ahead.
TEST(Stop, EveryTerminatingSignalStopsTheRunAtALine) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    std::string input;
    std::vector<size_t> line_ends;
    for (int i = 0; i < 200000; ++i) {
        input += std::to_string(i) + " 2 label" + std::to_string(i % 97) + "\n";
        line_ends.push_back(input.size());
    }
    for (int stop : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGRTMIN, SIGRTMAX - 1}) {
        SCOPED_TRACE(strsignal(stop));
        InputFile file(input);
        int output[2];
        ASSERT_EQ(pipe(output), 0);
        int null = open_null();
        Child child = start(file.descriptor, output[1], null);
        close(output[1]);
        close(null);
        // Some records, then the signal while the run goes on.
        std::string written(4096, '\0');
        size_t got = 0;
        while (got < written.size()) {
            ssize_t now = read(output[0], written.data() + got, written.size() - got);
            if (now <= 0) break;
            got += static_cast<size_t>(now);
        }
        kill(child.pid, stop);
        written.resize(got);
        written += read_all(output[0]);
        close(output[0]);
        wait_for(child, 5);
        EXPECT_TRUE(ended_by(child, stop)) << "status " << child.status;
        const size_t left_at = static_cast<size_t>(file.offset());
        ASSERT_LT(left_at, input.size()) << "the signal came after the end";
        auto line = std::lower_bound(line_ends.begin(), line_ends.end(), left_at);
        ASSERT_TRUE(line != line_ends.end() && *line == left_at) << "input left inside a line, at " << left_at;
        std::string expected;
        for (size_t i = 0; line_ends[i] <= left_at; ++i) {
            expected += record(static_cast<int32_t>(i * 100000), 200000, "label" + std::to_string(i % 97));
        }
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

// Whether the process has a handler of its own for the signal (SigCgt).
bool catches(pid_t pid, int signal_number) {
    int status = open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY);
    if (status < 0) return false;
    const std::string fields = read_all(status);
    close(status);
    const size_t at = fields.find("SigCgt:");
    if (at == std::string::npos) return false;
    const unsigned long long caught = strtoull(fields.c_str() + at + 7, nullptr, 16);
    return (caught >> (signal_number - 1) & 1) != 0;
}

// Two stop signals pending together, sent while the program is stopped
// (SIGSTOP), in either order: the system delivers the lower number first,
// and the run must end by it. Were the handlers to nest, the second one's
// would run inside the first one's before that one had noted its signal.
TEST(Stop, TwoSignalsPendingTogetherEndTheRunByTheOneDeliveredFirst) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    const struct {
        int lower;
        int higher;
    } pairs[] = {
        {SIGUSR1, SIGXCPU},
        {SIGHUP, SIGTERM},
        // The lowest real-time signal is the one the stop's timer uses.
        {SIGINT, SIGRTMIN},
        {SIGRTMIN + 1, SIGRTMAX},
    };
    for (const auto& pair : pairs) {
        for (bool lower_sent_first : {true, false}) {
            const int first = lower_sent_first ? pair.lower : pair.higher;
            const int second = lower_sent_first ? pair.higher : pair.lower;
            const std::string order = std::string(strsignal(first)) + " sent before ";
            SCOPED_TRACE(order + strsignal(second));
            // The handlers' order is a matter of timing: a few runs each.
            const int rounds = 10;
            int ended_by_lower = 0;
            int other_end = 0;
            for (int round = 0; round < rounds; ++round) {
                int input[2];
                ASSERT_EQ(pipe(input), 0);
                int null = open_null();
                Child child = start(input[0], null, null);
                close(input[0]);
                close(null);
                // The real-time signals are caught last.
                for (int waited = 0; waited < 500 && !catches(child.pid, SIGRTMAX); ++waited) usleep(1000);
                EXPECT_TRUE(catches(child.pid, SIGRTMAX)) << "no handlers after 0.5 s";
                kill(child.pid, SIGSTOP);
                int stopped = 0;
                EXPECT_EQ(waitpid(child.pid, &stopped, WUNTRACED), child.pid);
                EXPECT_TRUE(WIFSTOPPED(stopped)) << "status " << stopped;
                kill(child.pid, first);
                kill(child.pid, second);
                kill(child.pid, SIGCONT);
                wait_for(child, 5);
                close(input[1]);
                if (ended_by(child, pair.lower)) {
                    ++ended_by_lower;
                } else {
                    other_end = child.status;
                }
            }
            EXPECT_EQ(ended_by_lower, rounds) << "another end: status " << other_end << " (signal "
                                              << (WIFSIGNALED(other_end) ? WTERMSIG(other_end) : 0) << ")";
        }
    }
}

// A signal that whoever started the run ignores stays ignored: the run goes
// on to the end of its input.
TEST(Stop, ASignalIgnoredByTheStarterStaysIgnored) {
    if (running_under_emulator()) GTEST_SKIP() << "signals reach the emulator first";
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    int null = open_null();
    Child child = start(input[0], output[1], null, {SIGHUP, SIGUSR1, SIGTERM});
    close(input[0]);
    close(output[1]);
    close(null);
    ASSERT_TRUE(write_all(input[1], "1 2 x\n"));
    std::string first(record(100000, 200000, "x").size(), '\0');
    ASSERT_EQ(read(output[0], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    for (int ignored : {SIGHUP, SIGUSR1, SIGTERM}) kill(child.pid, ignored);
    usleep(100000);
    ASSERT_TRUE(write_all(input[1], "3 4 y\n"));
    close(input[1]);
    std::string rest = read_all(output[0]);
    close(output[0]);
    wait_for(child, 2);
    EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
    EXPECT_EQ(first + rest, record(100000, 200000, "x") + record(300000, 400000, "y"));
}

// A writer that puts one byte in each pipe buffer (splice from a file) fills
// the pipe with few bytes: the run must not wait on the bytes of a begun line
// that hold the writer up, and so takes no longer than reading a byte at a
// time from a socket fed the same way.
TEST(Stop, NoPipeShapeIsSlowerThanOneByteReads) {
    if (running_under_emulator()) GTEST_SKIP() << "timing under an emulator says nothing";
    // Lines longer than a grown pipe has buffers, arriving a byte per buffer.
    std::string input;
    for (int i = 0; i < 120; ++i) input += "1 2 " + std::string(504, 'a' + i % 26) + "\n";
    TemporaryFile source(input);
    enum class Shape { socket, spliced_pipe, packet_pipe };
    auto timed_run = [&](Shape shape) {
        int ends[2];
        if (shape == Shape::socket) {
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        } else {
            EXPECT_EQ(pipe2(ends, shape == Shape::packet_pipe ? O_DIRECT : 0), 0);
        }
        int null = open_null();
        double start_time = seconds_now();
        Child child = start(ends[0], null, null);
        close(ends[0]);
        close(null);
        int from = open(source.path.c_str(), O_RDONLY);
        for (size_t at = 0; at < input.size(); ++at) {
            if (shape == Shape::spliced_pipe) {
                loff_t offset = static_cast<loff_t>(at);
                EXPECT_EQ(splice(from, &offset, ends[1], nullptr, 1, 0), 1);
            } else {
                EXPECT_EQ(write(ends[1], input.data() + at, 1), 1);
            }
        }
        close(from);
        close(ends[1]);
        wait_for(child, 60);
        EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
        return seconds_now() - start_time;
    };
    // Runs side by side, medians of three: the machine is shared.
    auto median_of_three = [](double a, double b, double c) {
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    };
    double times[3][3];
    for (int round = 0; round < 3; ++round) {
        for (Shape shape : {Shape::socket, Shape::spliced_pipe, Shape::packet_pipe})
            times[static_cast<int>(shape)][round] = timed_run(shape);
    }
    double medians[3];
    for (int shape = 0; shape < 3; ++shape)
        medians[shape] = median_of_three(times[shape][0], times[shape][1], times[shape][2]);
    const double one_byte_reads = medians[static_cast<int>(Shape::socket)];
    const char* names[] = {"socket", "pipe spliced a byte per buffer", "packet pipe written a byte per packet"};
    for (Shape shape : {Shape::spliced_pipe, Shape::packet_pipe}) {
        const double pipe_time = medians[static_cast<int>(shape)];
        EXPECT_LT(pipe_time, 1.2 * one_byte_reads + 0.05)
            << names[static_cast<int>(shape)] << " " << pipe_time << " s, one-byte reads of a socket " << one_byte_reads
            << " s";
    }
}

// One file as standard input and output: what is written lands where the
// next byte would have been read, so the run must go as one-byte reads and
// five writes per record go. With one open file (<>file >&0) the record of
// the first line overwrites the rest and the input then ends; opened twice
// (<file >>file) every record is appended and read back as a line that
// makes none.
TEST(SharedFile, OneFileAsInputAndOutputEndsAsOneByteReadsWould) {
    if (running_under_wine()) GTEST_SKIP() << "POSIX descriptors";
    const std::string text = "1 2 x\n3 4 y\n5 6 z\n";
    const std::string x = record(100000, 200000, "x");
    const std::string y = record(300000, 400000, "y");
    const std::string z = record(500000, 600000, "z");
    const struct {
        const char* name;
        bool one_open_file;
        std::string file_after;
        int records;
    } cases[] = {
        {"one open file", true, "1 2 x\n" + x, 1},
        {"opened twice, appending", false, text + x + y + z, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFile file(text);
        int input = open(file.path.c_str(), c.one_open_file ? O_RDWR : O_RDONLY);
        int output = c.one_open_file ? input : open(file.path.c_str(), O_WRONLY | O_APPEND);
        int error[2];
        ASSERT_EQ(pipe(error), 0);
        Child child = start(input, output, error[1]);
        close(error[1]);
        std::string messages = read_all(error[0]);
        close(error[0]);
        wait_for(child, 5);
        if (output != input) close(output);
        close(input);
        EXPECT_TRUE(child.ended && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.status;
        EXPECT_EQ(messages, banner() + summary(c.records));
        EXPECT_TRUE(file.content() == c.file_after) << file.content().size() << " bytes";
    }
}

}  // namespace
