// POSIX stand-in for the peek of a pipe: tee(2) into a private pipe copies
// what waits without consuming it, poll(2) waits until something does, and
// splice(2) into the null device (or through the private pipe) consumes.
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>

#include "platform/posix.h"

namespace platform {

using posix::PosixStream;
using posix::stream_of;

namespace {

// The input pipe is grown to this; a few windows' worth is enough for its
// writer to keep going, and it counts against its user's pipe allowance.
constexpr int GROWN_INPUT_PIPE_SIZE = 1 << 20;
// What an unprivileged process may set by default (/proc/sys/fs/pipe-max-size).
constexpr int MOST_PIPE_SIZE = 1 << 20;

// What the run keeps to peek and consume the input pipe: opened on the first
// peek (open_input_pipe), put back at exit (restore_input_pipe).
struct InputPipe {
    bool opened;
    // Where peeked bytes land: tee duplicates them here and leaves the
    // input pipe as it was.
    int peeked[2];
    // Consumed bytes are spliced here and dropped without a copy; -1 where it cannot be opened.
    int null_device;
    // The input pipe while it is grown, and the size to give it back.
    int grown;
    int original_size;
};
InputPipe input_pipe = {false, {-1, -1}, -1, -1, 0};

bool open_input_pipe(int descriptor) {
    if (input_pipe.opened) return true;
    if (pipe2(input_pipe.peeked, O_CLOEXEC) != 0) return false;
    input_pipe.opened = true;
    input_pipe.null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Peeked bytes stay in the input pipe until their records are out; a
    // larger pipe lets the writer go on meanwhile instead of waiting on us.
    // It is only ever grown, a refusal leaves it as it was, and it is put
    // back at exit.
    int size = fcntl(descriptor, F_GETPIPE_SZ);
    if (size != -1 && size < GROWN_INPUT_PIPE_SIZE && fcntl(descriptor, F_SETPIPE_SZ, GROWN_INPUT_PIPE_SIZE) != -1) {
        input_pipe.grown = descriptor;
        input_pipe.original_size = size;
    }
    // Room for a whole window of small pipe buffers. When this is refused a
    // peek may show fewer buffers than wait: the window then takes what it kept.
    fcntl(input_pipe.peeked[1], F_SETPIPE_SZ, MOST_PIPE_SIZE);
    return true;
}

}  // namespace

void posix::restore_input_pipe() {
    // Refused while the pipe holds more than its old size: it is then made
    // the smallest size, doubling from the old one, that holds what is left.
    if (input_pipe.grown != -1) {
        for (int size = input_pipe.original_size; size > 0 && size < GROWN_INPUT_PIPE_SIZE; size *= 2) {
            if (fcntl(input_pipe.grown, F_SETPIPE_SZ, size) != -1) break;
        }
    }
    input_pipe.grown = -1;
}

bool peek_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_peeked) {
    *bytes_peeked = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    if (!open_input_pipe(stream->descriptor)) return posix::fail_with_errno();
    ssize_t duplicated = -1;
    for (;;) {
        duplicated = tee(stream->descriptor, input_pipe.peeked[1], count, SPLICE_F_NONBLOCK);
        if (duplicated >= 0) break;
        // Nothing waits; a stop request is seen by the caller's next wait.
        if (errno == EAGAIN || (errno == EINTR && posix::stop_request.signal != 0)) return true;
        if (errno != EINTR) return posix::fail_with_errno();
    }
    char* out = static_cast<char*>(buffer);
    size_t taken = 0;
    while (taken < static_cast<size_t>(duplicated)) {
        // vmsplice copies out many buffers per call, where a read stops at
        // each packet of a packet-mode pipe (the copies keep their marks).
        iovec rest = {out + taken, static_cast<size_t>(duplicated) - taken};
        ssize_t got = vmsplice(input_pipe.peeked[0], &rest, 1, 0);
        if (got < 0 && errno != EINTR) got = read(input_pipe.peeked[0], rest.iov_base, rest.iov_len);
        if (got > 0) {
            taken += static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            return posix::fail_with_errno();
        }
    }
    *bytes_peeked = static_cast<uint32_t>(taken);
    return true;
}

// One byte copied without waiting tells the three states apart: bytes wait,
// none will come (the writer has gone, or a FIFO never had one, which poll
// never reports), or none yet; only then is the pipe waited on.
PipeWait wait_for_pipe(Handle handle) {
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr || !input_pipe.opened) return PipeWait::cannot_wait;
    const int descriptor = stream->descriptor;
    for (;;) {
        const ssize_t probed = tee(descriptor, input_pipe.peeked[1], 1, SPLICE_F_NONBLOCK);
        if (probed == 0) return PipeWait::writer_gone;
        if (probed > 0) {
            // The copy goes, so that the next peek starts clean.
            char copy = 0;
            while (read(input_pipe.peeked[0], &copy, 1) < 0 && errno == EINTR) {
            }
            return PipeWait::more;
        }
        if (errno != EAGAIN && errno != EINTR) return PipeWait::cannot_wait;
        if (!posix::wait_until_ready(descriptor, POLLIN)) {
            return posix::stop_request.signal != 0 ? PipeWait::stopped : PipeWait::cannot_wait;
        }
    }
}

bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed) {
    *bytes_consumed = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    // Bytes peeked before: the pipe is open for peeking, and the null device with it.
    if (input_pipe.null_device >= 0) {
        for (;;) {
            ssize_t moved =
                splice(stream->descriptor, nullptr, input_pipe.null_device, nullptr, count, SPLICE_F_NONBLOCK);
            if (moved > 0) {
                *bytes_consumed = static_cast<uint32_t>(moved);
                return true;
            }
            if (moved == 0 || errno != EINTR) break;
        }
    }
    // Without the null device, through the private pipe: a plain read would
    // drop the rest of a packet that the count ends inside.
    if (input_pipe.opened) {
        ssize_t moved = -1;
        do {
            moved = splice(stream->descriptor, nullptr, input_pipe.peeked[1], nullptr, count, SPLICE_F_NONBLOCK);
        } while (moved < 0 && errno == EINTR);
        if (moved > 0) {
            size_t drained = 0;
            char* into = static_cast<char*>(scratch);
            while (drained < static_cast<size_t>(moved)) {
                ssize_t got = read(input_pipe.peeked[0], into + drained, static_cast<size_t>(moved) - drained);
                if (got > 0) {
                    drained += static_cast<size_t>(got);
                } else if (got == 0 || errno != EINTR) {
                    return posix::fail_with_errno();
                }
            }
            *bytes_consumed = static_cast<uint32_t>(moved);
            return true;
        }
    }
    return posix::read_directly(stream->descriptor, scratch, count, bytes_consumed);
}

}  // namespace platform
