// What the files of the POSIX stand-in share: descriptors 0, 1 and 2 play
// the standard handles.
#pragma once

#include <csignal>
#include <cstdint>

#include "platform/platform.h"

namespace platform::posix {

struct PosixStream {
    int descriptor;
    // Console mode bits other than processed input have no terminal
    // counterpart; they are only remembered here.
    uint32_t remembered_mode;
    bool mode_known;
};

extern PosixStream standard_streams[3];

inline PosixStream* stream_of(Handle handle) { return static_cast<PosixStream*>(handle); }

// The stop request as the signal handler raises it and the waits see it.
// Set up once by catch_stop_signals; the process ends by it.
struct StopRequest {
    volatile sig_atomic_t signal;  // the termination signal that asked first, or 0
    // Readable once a stop signal has come, so that a wait cannot miss one
    // that arrives just before it starts; -1 while stop signals are not caught.
    int reader;
    int writer;
};
extern StopRequest stop_request;

// Makes every signal whose default ends the process a stop request, but
// those ignored by whoever started us.
void catch_stop_signals();

// Stores errno as the last error and returns false.
bool fail_with_errno();
// A missing stream: every transfer on it fails so, with EBADF.
bool fail_missing();

// Waits until the descriptor is ready, as a blocking transfer would (a
// descriptor left non-blocking by whoever started us included). False, with
// errno EINTR, when a stop request came before or during the wait.
bool wait_until_ready(int descriptor, short events);

// One read that waits as a blocking read would, cut short by a stop request.
bool read_directly(int descriptor, void* buffer, uint32_t count, uint32_t* bytes_read);

// Puts back what the run changed in its streams: a terminal's settings and
// the size of an input pipe it grew. Safe in a signal handler and more than once.
void put_streams_back();

// Puts a terminal's settings back as they were before the run changed them.
void restore_terminal();

// Gives the input pipe back the size it had before the run grew it, where its
// content still fits.
void restore_input_pipe();

}  // namespace platform::posix
