// POSIX stand-in for the peek of a pipe: tee(2) into a private pipe copies
// what waits without consuming it, poll(2) waits until something does, and
// splice(2) into the null device consumes.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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
constexpr int GROWN_INPUT_PIPE_SIZE = 1 << 18;
// What an unprivileged process may set by default (/proc/sys/fs/pipe-max-size).
constexpr int MOST_PIPE_SIZE = 1 << 20;

// The input pipe's own size while it is grown, to be put back at exit.
int grown_pipe = -1;
int original_pipe_size = 0;

// Where peeked bytes land: tee duplicates them here and leaves the original
// pipe as it was.
int private_pipe[2] = {-1, -1};

bool open_private_pipe(int peeked_descriptor) {
    if (private_pipe[0] != -1) return true;
    if (pipe2(private_pipe, O_CLOEXEC) != 0) return false;
    // Peeked bytes stay in the input pipe until their records are out; a
    // larger pipe lets the writer go on meanwhile instead of waiting on us.
    // It is only ever grown, a refusal leaves it as it was, and it is put
    // back at exit.
    int size = fcntl(peeked_descriptor, F_GETPIPE_SZ);
    if (size != -1 && size < GROWN_INPUT_PIPE_SIZE &&
        fcntl(peeked_descriptor, F_SETPIPE_SZ, GROWN_INPUT_PIPE_SIZE) != -1) {
        grown_pipe = peeked_descriptor;
        original_pipe_size = size;
    }
    // Room for a whole window of small pipe buffers. When this is refused a
    // peek may show fewer buffers than wait: the window then takes what it kept.
    fcntl(private_pipe[1], F_SETPIPE_SZ, MOST_PIPE_SIZE);
    return true;
}

bool writer_gone(int descriptor) {
    pollfd now = {descriptor, POLLIN, 0};
    return poll(&now, 1, 0) == 1 && (now.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

void posix::restore_input_pipe() {
    // Refused while the pipe holds more than its old size: it then stays grown.
    if (grown_pipe != -1) fcntl(grown_pipe, F_SETPIPE_SZ, original_pipe_size);
    grown_pipe = -1;
}

bool peek_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_peeked) {
    *bytes_peeked = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    if (!open_private_pipe(stream->descriptor)) return posix::fail_with_errno();
    ssize_t duplicated = -1;
    for (;;) {
        duplicated = tee(stream->descriptor, private_pipe[1], count, SPLICE_F_NONBLOCK);
        if (duplicated >= 0) break;
        // Nothing waits; a stop request is seen by the caller's next wait.
        if (errno == EAGAIN || (errno == EINTR && posix::stop_signal != 0)) return true;
        if (errno != EINTR) return posix::fail_with_errno();
    }
    char* out = static_cast<char*>(buffer);
    size_t taken = 0;
    while (taken < static_cast<size_t>(duplicated)) {
        // vmsplice copies out many buffers per call, where a read stops at
        // each packet of a packet-mode pipe (the copies keep their marks).
        iovec rest = {out + taken, static_cast<size_t>(duplicated) - taken};
        ssize_t got = vmsplice(private_pipe[0], &rest, 1, 0);
        if (got < 0 && errno != EINTR) got = read(private_pipe[0], rest.iov_base, rest.iov_len);
        if (got > 0) {
            taken += static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            return posix::fail_with_errno();
        }
    }
    *bytes_peeked = static_cast<uint32_t>(taken);
    return true;
}

PipeWait wait_for_pipe(Handle handle) {
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return PipeWait::cannot_wait;
    const int descriptor = stream->descriptor;
    // Readable means bytes wait or the writer has gone; only the byte count tells which.
    if (!posix::wait_until_ready(descriptor, POLLIN)) {
        return posix::stop_signal != 0 ? PipeWait::stopped : PipeWait::cannot_wait;
    }
    int waiting = 0;
    if (ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting == 0 && writer_gone(descriptor)) {
        return PipeWait::writer_gone;
    }
    return PipeWait::more;
}

bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed) {
    *bytes_consumed = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    // Spliced into the null device, the bytes are dropped without a copy.
    static int null_device = -2;
    if (null_device == -2) null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device >= 0) {
        for (;;) {
            ssize_t moved = splice(stream->descriptor, nullptr, null_device, nullptr, count, SPLICE_F_NONBLOCK);
            if (moved > 0) {
                *bytes_consumed = static_cast<uint32_t>(moved);
                return true;
            }
            if (moved == 0 || errno != EINTR) break;
        }
    }
    return posix::read_directly(stream->descriptor, scratch, count, bytes_consumed);
}

}  // namespace platform
