// POSIX stop requests: a signal whose default ends the process only raises
// a flag; the run stops at its next line or wait, leaves its input in order,
// and then dies by that same signal (dumping core where that signal does).
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix.h"

platform::posix::StopRequest platform::posix::stop_request = {0, -1, -1};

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

// Once a stop has come, a timer interrupts whatever transfer is under way,
// again every TICK_NANOSECONDS: a blocking write begun in the instant between
// the last look at the flag and the call itself would otherwise wait on.
constexpr long TICK_NANOSECONDS = 10 * 1000 * 1000;

// The signals the run catches as stops, and the timer that ticks once one
// came; set up once, in catch_stop_signals.
struct CaughtSignals {
    // Blocked while any of their handlers runs: a handler run inside another
    // before that one noted its signal would end the run by the signal
    // delivered last.
    sigset_t stops;
    int tick_signal;  // the first real-time signal caught and not blocked, or -1
    timer_t tick_timer;
    bool ticks_ready;
    // Where no such timer can be had (every real-time signal blocked by the
    // starter, or no signal may be queued for the user), the process's
    // interval timer ticks with SIGALRM instead, if that one is caught.
    bool alarm_ticks;
};
CaughtSignals caught = {};

void set_ticks(long nanoseconds) {
    if (caught.ticks_ready) {
        itimerspec every = {{0, nanoseconds}, {0, nanoseconds}};
        timer_settime(caught.tick_timer, 0, &every, nullptr);
    } else if (caught.alarm_ticks) {
        itimerval every = {{0, nanoseconds / 1000}, {0, nanoseconds / 1000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
}

// A tick of the run's own timer, not a signal someone sent.
bool is_tick(int signal_number, const siginfo_t* info) {
    if (info == nullptr) return false;
    if (signal_number == caught.tick_signal && info->si_code == SI_TIMER) return true;
    return caught.alarm_ticks && signal_number == SIGALRM && info->si_code == SI_KERNEL;
}

void note_stop_request(int signal_number, siginfo_t* info, void*) {
    // A tick only interrupts, and comes only once a stop has; the same
    // signal sent by anyone else is a stop.
    if (is_tick(signal_number, info) && platform::posix::stop_request.signal != 0) return;
    int saved = errno;
    // The run ends by the signal that asked first.
    if (platform::posix::stop_request.signal == 0) platform::posix::stop_request.signal = signal_number;
    char wake = 1;
    if (write(platform::posix::stop_request.writer, &wake, 1) < 0) {
        // Full already: one byte wakes every later wait.
    }
    set_ticks(TICK_NANOSECONDS);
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

// A signal ignored by whoever started us stays ignored (nohup relies on it).
bool left_ignored(int signal_number) {
    struct sigaction current = {};
    return sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
}

void add_if_caught(int signal_number) {
    if (!left_ignored(signal_number)) sigaddset(&caught.stops, signal_number);
}

bool catch_stop_signal(int signal_number) {
    if (left_ignored(signal_number)) return false;
    struct sigaction action = {};
    action.sa_sigaction = note_stop_request;
    action.sa_mask = caught.stops;
    // No SA_RESTART: a blocked read or write returns, so the stop is seen at once.
    action.sa_flags = SA_SIGINFO;
    return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

void platform::posix::catch_stop_signals() {
    int stop_pipe[2];
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        stop_request.reader = above_standard_streams(stop_pipe[0]);
        stop_request.writer = above_standard_streams(stop_pipe[1]);
    }
    caught.tick_signal = -1;
    sigemptyset(&caught.stops);
    for (int signal_number : STOP_SIGNALS) add_if_caught(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) add_if_caught(signal_number);
    for (int signal_number : STOP_SIGNALS) catch_stop_signal(signal_number);
    // A tick must reach the run: a signal the starter blocks would not.
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        if (catch_stop_signal(signal_number) && caught.tick_signal == -1 && sigismember(&blocked, signal_number) == 0) {
            caught.tick_signal = signal_number;
        }
    }
    if (caught.tick_signal != -1) {
        sigevent tick = {};
        tick.sigev_notify = SIGEV_SIGNAL;
        tick.sigev_signo = caught.tick_signal;
        caught.ticks_ready = timer_create(CLOCK_MONOTONIC, &tick, &caught.tick_timer) == 0;
    }
    caught.alarm_ticks =
        !caught.ticks_ready && sigismember(&caught.stops, SIGALRM) == 1 && sigismember(&blocked, SIGALRM) == 0;
}

namespace platform {

bool stop_requested() { return posix::stop_request.signal != 0; }

void exit_on_stop_request() {
    set_ticks(0);
    int signal_number = posix::stop_request.signal;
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
