// POSIX stand-in for the standard handles and their transfers: blocking
// reads and writes play the synchronous console transfers; tee(2) into a
// private pipe plays the peek of a pipe.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>

#include "platform/posix.h"

namespace platform {

using posix::PosixStream;
using posix::stream_of;

PosixStream posix::standard_streams[3] = {{0, 0, false}, {1, 0, false}, {2, 0, false}};

namespace {

uint32_t last_error_code = 0;

constexpr long MOST_WAIT_WITHOUT_CONSUMING_NANOSECONDS = 50000000;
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

bool descriptor_is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

bool interrupted_by_stop() { return errno == EINTR && posix::stop_signal != 0; }

// Waits until the descriptor is ready, as a blocking transfer would (a
// descriptor left non-blocking by whoever started us included). False, with
// errno EINTR, when a stop request came before or during the wait.
bool wait_until_ready(int descriptor, short events) {
    pollfd ready[2] = {{descriptor, events, 0}, {posix::stop_pipe_reader, POLLIN, 0}};
    for (;;) {
        // Once a stop has come, only what is ready now still moves.
        if (poll(ready, 2, posix::stop_signal != 0 ? 0 : -1) >= 0) {
            if (ready[0].revents != 0) return true;
            if (posix::stop_signal != 0) {
                errno = EINTR;
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Readable means bytes wait or the writer has gone; nothing is consumed. No
// call waits for a pipe to hold more than some bytes, so past the first byte
// the pipe is looked at again after a pause that starts at a few
// microseconds (a writer in full flow is back by then) and grows. A writer
// may also be stuck on a pipe that our bytes fill: after a few tens of
// milliseconds the caller takes its bytes instead (true with nothing new).
bool wait_for_more_than(int descriptor, uint32_t already_seen) {
    if (already_seen == 0) return wait_until_ready(descriptor, POLLIN);
    long pause_nanoseconds = 10000;
    long waited_nanoseconds = 0;
    while (waited_nanoseconds < MOST_WAIT_WITHOUT_CONSUMING_NANOSECONDS) {
        pollfd now = {descriptor, POLLIN, 0};
        if (poll(&now, 1, 0) == 1 && (now.revents & (POLLHUP | POLLERR)) != 0) return true;
        int waiting = 0;
        if (ioctl(descriptor, FIONREAD, &waiting) != 0 || waiting > static_cast<int>(already_seen)) return true;
        pollfd stop = {posix::stop_pipe_reader, POLLIN, 0};
        timespec pause = {0, pause_nanoseconds};
        ppoll(&stop, 1, &pause, nullptr);
        if (posix::stop_signal != 0) {
            errno = EINTR;
            return false;
        }
        waited_nanoseconds += pause_nanoseconds;
        if (pause_nanoseconds < 2000000) pause_nanoseconds *= 2;
    }
    return true;
}

bool read_directly(int descriptor, void* buffer, uint32_t count, uint32_t* bytes_read) {
    // The wait comes first, so that a stop request cannot slip in before a read that would block.
    if (!wait_until_ready(descriptor, POLLIN)) return posix::fail_with_errno();
    for (;;) {
        ssize_t got = read(descriptor, buffer, count);
        if (got >= 0) {
            *bytes_read = static_cast<uint32_t>(got);
            return true;
        }
        if (interrupted_by_stop()) return posix::fail_with_errno();
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_until_ready(descriptor, POLLIN)) return posix::fail_with_errno();
        } else if (errno != EINTR) {
            return posix::fail_with_errno();
        }
    }
}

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
    // Room for a whole window of small pipe buffers; the default is enough when this is refused.
    fcntl(private_pipe[1], F_SETPIPE_SZ, MOST_PIPE_SIZE);
    return true;
}

}  // namespace

void posix::restore_input_pipe() {
    // Refused while the pipe holds more than its old size: it then stays grown.
    if (grown_pipe != -1) fcntl(grown_pipe, F_SETPIPE_SZ, original_pipe_size);
    grown_pipe = -1;
}

bool posix::fail_with_errno() {
    last_error_code = static_cast<uint32_t>(errno);
    return false;
}

Handle get_std_handle(StandardStream which) {
    PosixStream& stream = posix::standard_streams[static_cast<uint32_t>(which)];
    return descriptor_is_open(stream.descriptor) ? &stream : nullptr;
}

HandleKind handle_kind(Handle handle) {
    PosixStream* stream = stream_of(handle);
    struct stat info;
    if (stream == nullptr || fstat(stream->descriptor, &info) != 0) return HandleKind::other;
    if (S_ISREG(info.st_mode)) return HandleKind::file;
    if (S_ISFIFO(info.st_mode)) {
        int flags = fcntl(stream->descriptor, F_GETFL);
        return flags != -1 && (flags & O_DIRECT) != 0 ? HandleKind::packet : HandleKind::pipe;
    }
    if (S_ISSOCK(info.st_mode)) {
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(stream->descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type != SOCK_STREAM) {
            return HandleKind::packet;
        }
    }
    return HandleKind::other;
}

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    *bytes_read = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) {
        last_error_code = EBADF;
        return false;
    }
    return read_directly(stream->descriptor, buffer, count, bytes_read);
}

bool peek_file(Handle handle, void* buffer, uint32_t count, bool wait, uint32_t already_seen, uint32_t* bytes_peeked) {
    *bytes_peeked = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr || !open_private_pipe(stream->descriptor)) return posix::fail_with_errno();
    if (wait && !wait_for_more_than(stream->descriptor, already_seen)) return posix::fail_with_errno();
    ssize_t duplicated = -1;
    for (;;) {
        duplicated = tee(stream->descriptor, private_pipe[1], count, SPLICE_F_NONBLOCK);
        if (duplicated >= 0) break;
        // Nothing waits; a stop request is seen by the caller's next wait.
        if (errno == EAGAIN || interrupted_by_stop()) return true;
        if (errno != EINTR) return posix::fail_with_errno();
    }
    char* out = static_cast<char*>(buffer);
    size_t taken = 0;
    while (taken < static_cast<size_t>(duplicated)) {
        ssize_t got = read(private_pipe[0], out + taken, static_cast<size_t>(duplicated) - taken);
        if (got > 0) {
            taken += static_cast<size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            return posix::fail_with_errno();
        }
    }
    *bytes_peeked = static_cast<uint32_t>(taken);
    return true;
}

bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed) {
    *bytes_consumed = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_with_errno();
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
    return read_directly(stream->descriptor, scratch, count, bytes_consumed);
}

bool seek_file(Handle handle, int64_t offset) {
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return false;
    return lseek(stream->descriptor, static_cast<off_t>(offset), SEEK_CUR) != -1 || posix::fail_with_errno();
}

bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    *bytes_written = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) {
        last_error_code = EBADF;
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    uint32_t done = 0;
    while (done < count) {
        // A write that a stop request cut short is not taken up again: the stop must not wait.
        if (done > 0 && posix::stop_signal != 0) {
            *bytes_written = done;
            last_error_code = EINTR;
            return false;
        }
        ssize_t put = write(stream->descriptor, next + done, count - done);
        if (put > 0) {
            done += static_cast<uint32_t>(put);
            continue;
        }
        bool retry = put < 0 && !interrupted_by_stop() &&
                     (errno == EINTR ||
                      ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(stream->descriptor, POLLOUT)));
        if (!retry) {
            *bytes_written = done;
            if (put == 0) return false;
            return posix::fail_with_errno();
        }
    }
    *bytes_written = done;
    return true;
}

bool write_file_without_waiting(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    *bytes_written = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return false;
    pollfd ready = {stream->descriptor, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
    // A pipe with room takes PIPE_BUF bytes without blocking; a file takes anything.
    uint32_t chunk = count < PIPE_BUF ? count : PIPE_BUF;
    ssize_t put = write(stream->descriptor, bytes, chunk);
    if (put <= 0) return posix::fail_with_errno();
    *bytes_written = static_cast<uint32_t>(put);
    return true;
}

uint32_t last_error() { return last_error_code; }

// A pipe whose writer has gone reads as end of file here, never as an error.
bool error_means_end_of_input(uint32_t) { return false; }

void exit_process(uint32_t status) {
    posix::restore_terminal();
    posix::restore_input_pipe();
    _exit(static_cast<int>(status));
}

}  // namespace platform
