// The POSIX process entry: signal dispositions, then the program's own entry.
// A signal whose default ends the process only raises a flag; the run stops
// at its next line or wait, leaves its input in order, and then dies by that
// same signal (dumping core where that signal does).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix.h"

volatile sig_atomic_t platform::posix::stop_signal = 0;
int platform::posix::stop_pipe_reader = -1;

namespace {

// Every signal whose default ends the process, but SIGPIPE and SIGXFSZ
// (ignored, so that they show as short writes) and those that report a
// fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS), which must still end it at once. Real-time signals are
// added at run time, as their range is the C library's.
constexpr int STOP_SIGNALS[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
int stop_pipe_writer = -1;

void note_stop_request(int signal_number) {
    int saved = errno;
    platform::posix::stop_signal = signal_number;
    char wake = 1;
    if (write(stop_pipe_writer, &wake, 1) < 0) {
        // Full already: one byte wakes every later wait.
    }
    errno = saved;
}

// A descriptor above the three standard ones: a closed standard stream must
// stay closed, not turn into the stop pipe.
int above_standard_streams(int descriptor) {
    if (descriptor > 2) return descriptor;
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    close(descriptor);
    return moved;
}

void catch_stop_signal(int signal_number) {
    struct sigaction current = {};
    // A signal ignored by whoever started us stays ignored (nohup relies on it).
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = note_stop_request;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read or write returns, so the stop is seen at once.
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

void catch_stop_signals() {
    int stop_pipe[2];
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        platform::posix::stop_pipe_reader = above_standard_streams(stop_pipe[0]);
        stop_pipe_writer = above_standard_streams(stop_pipe[1]);
    }
    for (int signal_number : STOP_SIGNALS) catch_stop_signal(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) catch_stop_signal(signal_number);
}

}  // namespace

namespace platform {

bool stop_requested() { return posix::stop_signal != 0; }

void exit_on_stop_request() {
    int signal_number = posix::stop_signal;
    posix::put_streams_back();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

}  // namespace platform

int main() {
    // A closed pipe and a write past the file-size limit must show as short
    // writes, not end the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    catch_stop_signals();
    program_entry();
}
