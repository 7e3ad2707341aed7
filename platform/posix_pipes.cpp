// POSIX stand-in for the peek of a pipe: tee(2) into a private pipe copies
// what waits without consuming it, an edge-triggered epoll learns of each
// write into the pipe, and splice(2) into the null device consumes.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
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

// Reports each write into the watched pipe once (edge-triggered), and a stop.
int write_watch = -1;
int watched_descriptor = -1;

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

bool watch_writes(int descriptor) {
    if (watched_descriptor == descriptor) return true;
    if (write_watch == -1) write_watch = epoll_create1(EPOLL_CLOEXEC);
    if (write_watch == -1) return false;
    epoll_event writes = {};
    writes.events = EPOLLIN | EPOLLET;
    writes.data.fd = descriptor;
    if (epoll_ctl(write_watch, EPOLL_CTL_ADD, descriptor, &writes) != 0) return false;
    const int wake_pipes[] = {posix::stop_pipe_reader, posix::write_notice_reader};
    for (int wakes : wake_pipes) {
        if (wakes == -1) continue;
        epoll_event wake = {};
        wake.events = EPOLLIN;
        wake.data.fd = wakes;
        epoll_ctl(write_watch, EPOLL_CTL_ADD, wakes, &wake);
    }
    watched_descriptor = descriptor;
    return true;
}

// A writer that finds the pipe holding bytes and fills it goes to sleep
// without waking its reader: the system tells it only by the pipe's
// asynchronous notice, which it sends for every write, and before a writer
// sleeps. The notice is on only while the run waits.
int noticed_descriptor = -1;
// The stream's own flags, and whether it is set up to send its notices to
// us (which stays so once done; only O_ASYNC turns them on and off).
int noticing_flags = -1;
int notices_set_up_for = -1;

bool notice_writes(int descriptor) {
    if (posix::write_notice_signal == -1) return false;
    if (notices_set_up_for != descriptor) {
        int flags = fcntl(descriptor, F_GETFL);
        // Whoever started us asked for notices of its own: they stay as they are.
        if (flags == -1 || (flags & O_ASYNC) != 0) return false;
        if (fcntl(descriptor, F_SETOWN, getpid()) != 0 ||
            fcntl(descriptor, F_SETSIG, posix::write_notice_signal) != 0) {
            return false;
        }
        noticing_flags = flags;
        notices_set_up_for = descriptor;
    }
    if (fcntl(descriptor, F_SETFL, noticing_flags | O_ASYNC) != 0) return false;
    noticed_descriptor = descriptor;
    return true;
}

void stop_noticing_writes() {
    if (noticed_descriptor == -1) return;
    fcntl(noticed_descriptor, F_SETFL, noticing_flags);
    noticed_descriptor = -1;
}

void forget_notices() {
    char drained[64];
    while (posix::write_notice_reader != -1 && read(posix::write_notice_reader, drained, sizeof drained) > 0) {
    }
}

// "/proc/self/fd/N": opened for writing, it is a second write end of the
// same pipe, which poll says is full or not.
void descriptor_path(char* path, int descriptor) {
    const char prefix[] = "/proc/self/fd/";
    size_t length = 0;
    for (; prefix[length] != '\0'; ++length) path[length] = prefix[length];
    char digits[12];
    size_t count = 0;
    unsigned value = static_cast<unsigned>(descriptor);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) path[length++] = digits[--count];
    path[length] = '\0';
}

// Whether the pipe's writer could only go on once we take bytes. Each pipe
// buffer holds a byte at least, so with fewer bytes waiting than buffers one
// is free. Else it is asked of a write end of our own where the system lets
// us open one, and otherwise the pipe is taken to be full.
bool pipe_is_full(int descriptor, int waiting) {
    int size = fcntl(descriptor, F_GETPIPE_SZ);
    long page = sysconf(_SC_PAGESIZE);
    if (size > 0 && page > 0 && waiting < size / page) return false;
    char path[32];
    descriptor_path(path, descriptor);
    int writer = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer == -1) return true;
    pollfd room = {writer, POLLOUT, 0};
    int ready = poll(&room, 1, 0);
    close(writer);
    return ready <= 0 || (room.revents & POLLOUT) == 0;
}

bool writer_gone(int descriptor) {
    pollfd now = {descriptor, POLLIN, 0};
    return poll(&now, 1, 0) == 1 && (now.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace

void posix::restore_input_pipe() {
    stop_noticing_writes();
    // The stream goes on to its next reader as it came: no owner of its notices.
    if (notices_set_up_for != -1) {
        fcntl(notices_set_up_for, F_SETSIG, 0);
        fcntl(notices_set_up_for, F_SETOWN, 0);
        notices_set_up_for = -1;
    }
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

namespace {

// Waits until more than already_seen bytes wait, the writer has gone, the
// pipe is full or a stop has come. The watch reports each write that finds
// the pipe empty, the notices every other.
PipeWait wait_for_writes(int descriptor, uint32_t already_seen) {
    epoll_event events[3];
    for (;;) {
        if (posix::stop_signal != 0) return PipeWait::stopped;
        // Writes seen so far are forgotten before the pipe is looked at, so none is missed after.
        epoll_wait(write_watch, events, 3, 0);
        forget_notices();
        int waiting = 0;
        if (ioctl(descriptor, FIONREAD, &waiting) != 0) return PipeWait::cannot_wait;
        if (waiting > static_cast<int>(already_seen)) return PipeWait::more;
        if (writer_gone(descriptor)) return PipeWait::writer_gone;
        if (pipe_is_full(descriptor, waiting)) {
            // Bytes written while fullness was asked fill the pipe as well:
            // only where none came is it the bytes already seen that hold the writer up.
            int now = 0;
            if (ioctl(descriptor, FIONREAD, &now) == 0 && now > static_cast<int>(already_seen)) return PipeWait::more;
            return PipeWait::full;
        }
        if (posix::stop_signal != 0) return PipeWait::stopped;
        if (epoll_wait(write_watch, events, 3, -1) < 0 && errno != EINTR) return PipeWait::cannot_wait;
    }
}

}  // namespace

PipeWait wait_for_pipe(Handle handle, uint32_t already_seen) {
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return PipeWait::cannot_wait;
    const int descriptor = stream->descriptor;
    if (already_seen == 0) {
        if (!posix::wait_until_ready(descriptor, POLLIN)) {
            return posix::stop_signal != 0 ? PipeWait::stopped : PipeWait::cannot_wait;
        }
        int waiting = 0;
        if (ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting == 0 && writer_gone(descriptor)) {
            return PipeWait::writer_gone;
        }
        return PipeWait::more;
    }
    if (!watch_writes(descriptor)) return PipeWait::cannot_wait;
    // Without the notices a writer could sleep on the bytes kept unseen: they are taken.
    if (!notice_writes(descriptor)) return PipeWait::full;
    PipeWait answer = wait_for_writes(descriptor, already_seen);
    stop_noticing_writes();
    return answer;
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
