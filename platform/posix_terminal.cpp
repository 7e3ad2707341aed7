// POSIX stand-in for the console input mode: a terminal's signal keys play
// the processed-input mode. And what a terminal is to the run, and its clock.
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/posix.h"

namespace platform {

using posix::fail_with_errno;
using posix::PosixStream;
using posix::stream_of;

namespace {

// The terminal's settings as found before the run first changed them. They
// are complete before `known` is set, so a signal handler that sees `known`
// also sees whole settings.
struct OriginalSettings {
    termios settings;
    int descriptor;
    volatile sig_atomic_t known;
};

OriginalSettings original = {};

void remember_original(int descriptor, const termios& settings) {
    if (original.known != 0) return;
    original.settings = settings;
    original.descriptor = descriptor;
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    original.known = 1;
}

}  // namespace

bool get_console_mode(Handle handle, uint32_t* mode) {
    PosixStream* stream = stream_of(handle);
    termios settings;
    if (stream == nullptr || tcgetattr(stream->descriptor, &settings) != 0) {
        return fail_with_errno();
    }
    if (!stream->mode_known) {
        uint32_t initial = MODE_MOUSE_INPUT;
        if ((settings.c_lflag & ICANON) != 0) initial |= MODE_LINE_INPUT;
        if ((settings.c_lflag & ECHO) != 0) initial |= MODE_ECHO_INPUT;
        stream->remembered_mode = initial;
        stream->mode_known = true;
    }
    uint32_t processed = (settings.c_lflag & ISIG) != 0 ? MODE_PROCESSED_INPUT : 0;
    *mode = (stream->remembered_mode & ~MODE_PROCESSED_INPUT) | processed;
    return true;
}

bool set_console_mode(Handle handle, uint32_t mode) {
    PosixStream* stream = stream_of(handle);
    termios settings;
    if (stream == nullptr || tcgetattr(stream->descriptor, &settings) != 0) {
        return fail_with_errno();
    }
    stream->remembered_mode = mode;
    stream->mode_known = true;
    bool want_signals = (mode & MODE_PROCESSED_INPUT) != 0;
    bool has_signals = (settings.c_lflag & ISIG) != 0;
    if (want_signals == has_signals) return true;
    remember_original(stream->descriptor, settings);
    if (want_signals) {
        settings.c_lflag |= ISIG;
    } else {
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    return tcsetattr(stream->descriptor, TCSANOW, &settings) == 0 || fail_with_errno();
}

// Only async-signal-safe calls, and errno kept, for the signal handlers.
void posix::restore_terminal() {
    if (original.known == 0) return;
    int error = errno;
    tcsetattr(original.descriptor, TCSANOW, &original.settings);
    errno = error;
}

bool is_interactive(Handle handle) {
    PosixStream* stream = stream_of(handle);
    return stream != nullptr && isatty(stream->descriptor) == 1;
}

// Every terminal obeys the controls it is sent.
bool terminal_obeys_bytes(Handle handle) { return is_interactive(handle); }

uint64_t milliseconds_now() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace platform
