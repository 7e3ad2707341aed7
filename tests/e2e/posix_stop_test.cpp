// The POSIX stand-in's stop requests on their own, in a child process each:
// a write that begins after the stop came, on a pipe nobody reads, must not
// wait there, a tick of the stop's own timer is no stop, and of two stops
// the first ends the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix.h"

extern "C" void program_entry() { _exit(0); }

namespace {

// Starts body in a child with the stop signals caught, once they are, after
// prepare has set the child up as a starter may have left it.
pid_t start_child(int (*body)(), void (*prepare)() = nullptr) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        if (prepare != nullptr) prepare();
        platform::posix::catch_stop_signals();
        close(ready[0]);
        close(ready[1]);
        _exit(body());
    }
    close(ready[1]);
    char end;
    // Nothing comes: the child's end closes once it catches the signals.
    while (read(ready[0], &end, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    return child;
}

// The child's exit status, 128 and the signal when one ended it, or -1 when
// it had not ended after seconds (it is then killed).
int wait_for_child(pid_t child, int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int in_child(int (*body)(), int seconds) { return wait_for_child(start_child(body), seconds); }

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

// Also where the starter blocks every real-time signal, or no signal can be
// queued for the user: the ticks then come from another timer.
TEST(PosixStop, AWriteBegunJustAfterTheStopDoesNotWait) {
    const struct {
        const char* name;
        void (*prepare)();
    } cases[] = {
        {"as started", nullptr},
        {"real-time signals blocked",
         [] {
             sigset_t real_time;
             sigemptyset(&real_time);
             for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) sigaddset(&real_time, number);
             sigprocmask(SIG_BLOCK, &real_time, nullptr);
         }},
        {"no signal may be queued",
         [] {
             rlimit none = {0, 0};
             setrlimit(RLIMIT_SIGPENDING, &none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = start_child(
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
            c.prepare);
        EXPECT_EQ(wait_for_child(child, 5), 0) << "-1: the write waited on";
    }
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
                return platform::posix::stop_request.signal == signal_under_test ? 0 : 3;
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
            if (platform::posix::stop_request.signal != SIGRTMIN) return 3;
            raise(SIGTERM);
            raise(SIGHUP);
            return platform::posix::stop_request.signal == SIGRTMIN ? 0 : 4;
        },
        5);
    EXPECT_EQ(status, 0);
}

double seconds_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Two stops sent apart while the run goes on, the second before the run has
// ended: it ends by the first, in either order.
TEST(PosixStop, TwoSignalsSentApartEndTheRunByTheFirst) {
    const struct {
        int first;
        int second;
    } pairs[] = {
        {SIGUSR1, SIGXCPU}, {SIGXCPU, SIGUSR1},  {SIGHUP, SIGTERM},
        {SIGTERM, SIGHUP},  {SIGTERM, SIGRTMIN}, {SIGRTMIN, SIGTERM},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair.first) + " then " + std::to_string(pair.second));
        pid_t child = start_child([]() -> int {
            while (!platform::stop_requested()) {
                timespec pause = {0, 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            // The run lingers in its stop, long past the second signal.
            for (double until = seconds_now() + 0.3; seconds_now() < until;) {
                timespec pause = {0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            platform::exit_on_stop_request();
        });
        ASSERT_GT(child, 0);
        kill(child, pair.first);
        timespec apart = {0, 50 * 1000 * 1000};
        nanosleep(&apart, nullptr);
        kill(child, pair.second);
        EXPECT_EQ(wait_for_child(child, 5), 128 + pair.first);
    }
}

}  // namespace
