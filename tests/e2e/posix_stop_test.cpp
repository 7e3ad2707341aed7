// The POSIX stand-in's stop requests on their own, in a child process each:
// a write that begins after the stop came, on a pipe nobody reads, must not
// wait there, and a tick of the stop's own timer is no stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix.h"

extern "C" void program_entry() { _exit(0); }

namespace {

// Runs body in a child with the stop signals caught; its exit status, or -1
// when it had not ended after seconds (it is then killed).
int in_child(int (*body)(), int seconds) {
    pid_t child = fork();
    if (child == 0) {
        platform::posix::catch_stop_signals();
        _exit(body());
    }
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
        timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// A pipe whose write end would block on the next byte.
bool full_pipe(int ends[2]) {
    if (pipe(ends) != 0) return false;
    int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    char bytes[4096] = {};
    while (write(ends[1], bytes, sizeof bytes) > 0) {
    }
    fcntl(ends[1], F_SETFL, flags);
    return true;
}

TEST(PosixStop, AWriteBegunJustAfterTheStopDoesNotWait) {
    int status = in_child(
        [] {
            int ends[2];
            if (!full_pipe(ends)) return 2;
            raise(SIGTERM);
            if (!platform::stop_requested()) return 3;
            // As if the stop came between the last look at the flag and the write.
            char byte = 'x';
            ssize_t put = write(ends[1], &byte, 1);
            return put < 0 && errno == EINTR ? 0 : 4;
        },
        5);
    EXPECT_EQ(status, 0) << "-1: the write waited on";
}

int signal_under_test = 0;

TEST(PosixStop, EveryCaughtSignalIsAStopAndNoneComesByItself) {
    // Real-time signals too, the lowest (the one the stop's timer uses) and the highest.
    for (int signal_number : {SIGUSR1, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(signal_number);
        signal_under_test = signal_number;
        int status = in_child(
            [] {
                // No stop before one is asked for, however long the run waits.
                timespec pause = {0, 20 * 1000 * 1000};
                nanosleep(&pause, nullptr);
                if (platform::stop_requested()) return 2;
                raise(signal_under_test);
                return platform::posix::stop_signal == signal_under_test ? 0 : 3;
            },
            5);
        EXPECT_EQ(status, 0);
    }
}

TEST(PosixStop, TheRunEndsByTheFirstSignalThatAskedAndATimerTickIsNoneBeforeIt) {
    int status = in_child(
        [] {
            // Sent by another process as if it were the stop's own timer: a stop all the same.
            siginfo_t forged = {};
            forged.si_signo = SIGRTMIN;
            forged.si_code = SI_TIMER;
            forged.si_pid = getpid();
            if (syscall(SYS_rt_sigqueueinfo, getpid(), SIGRTMIN, &forged) != 0) return 2;
            if (platform::posix::stop_signal != SIGRTMIN) return 3;
            raise(SIGTERM);
            raise(SIGHUP);
            return platform::posix::stop_signal == SIGRTMIN ? 0 : 4;
        },
        5);
    EXPECT_EQ(status, 0);
}

}  // namespace
