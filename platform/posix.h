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

// The termination signal that asked the run to stop, or 0.
extern volatile sig_atomic_t stop_signal;
// Readable once a stop signal has come, so that a wait cannot miss one that
// arrives just before it starts; -1 while stop signals are not caught.
extern int stop_pipe_reader;

// Stores errno as the last error and returns false.
bool fail_with_errno();

// Puts a terminal's settings back as they were before the run changed them.
// Safe to call from a signal handler and more than once.
void restore_terminal();

// Gives the input pipe back the size it had before the run grew it, where its
// content still fits; safe to call more than once.
void restore_input_pipe();

}  // namespace platform::posix
