// POSIX stand-in for the standard handles and their transfers: blocking
// reads and writes play the synchronous console transfers.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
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

bool descriptor_is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

bool interrupted_by_stop() { return errno == EINTR && posix::stop_request.signal != 0; }

}  // namespace

bool posix::fail_with_errno() {
    last_error_code = static_cast<uint32_t>(errno);
    return false;
}

bool posix::fail_missing() {
    last_error_code = EBADF;
    return false;
}

bool posix::wait_until_ready(int descriptor, short events) {
    pollfd ready[2] = {{descriptor, events, 0}, {posix::stop_request.reader, POLLIN, 0}};
    for (;;) {
        // Once a stop has come, only what is ready now still moves.
        if (poll(ready, 2, posix::stop_request.signal != 0 ? 0 : -1) >= 0) {
            if (ready[0].revents != 0) return true;
            if (posix::stop_request.signal != 0) {
                errno = EINTR;
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool posix::read_directly(int descriptor, void* buffer, uint32_t count, uint32_t* bytes_read) {
    // The wait comes first, so that a stop request cannot slip in before a read that would block.
    if (!wait_until_ready(descriptor, POLLIN)) return fail_with_errno();
    for (;;) {
        ssize_t got = read(descriptor, buffer, count);
        if (got >= 0) {
            *bytes_read = static_cast<uint32_t>(got);
            return true;
        }
        if (interrupted_by_stop()) return fail_with_errno();
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_until_ready(descriptor, POLLIN)) return fail_with_errno();
        } else if (errno != EINTR) {
            return fail_with_errno();
        }
    }
}

Handle get_std_handle(StandardStream which) {
    PosixStream& stream = posix::standard_streams[static_cast<uint32_t>(which)];
    return descriptor_is_open(stream.descriptor) ? &stream : nullptr;
}

// Packet pipes and datagram sockets are packets both ways.
HandleKind handle_kind(Handle handle, Use) {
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

// Files and pipes only: a terminal does not read back what is written to it.
bool same_file(Handle first, Handle second) {
    PosixStream* one = stream_of(first);
    PosixStream* other = stream_of(second);
    struct stat one_info;
    struct stat other_info;
    if (one == nullptr || other == nullptr || fstat(one->descriptor, &one_info) != 0 ||
        fstat(other->descriptor, &other_info) != 0) {
        return false;
    }
    bool readable_back = S_ISREG(one_info.st_mode) || S_ISFIFO(one_info.st_mode);
    return readable_back && one_info.st_dev == other_info.st_dev && one_info.st_ino == other_info.st_ino;
}

uint32_t pipe_whole_write() { return PIPE_BUF; }

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    *bytes_read = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    return posix::read_directly(stream->descriptor, buffer, count, bytes_read);
}

bool seek_file(Handle handle, int64_t offset) {
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    return lseek(stream->descriptor, static_cast<off_t>(offset), SEEK_CUR) != -1 || posix::fail_with_errno();
}

bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    *bytes_written = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
    const char* next = static_cast<const char*>(bytes);
    uint32_t done = 0;
    while (done < count) {
        // Nothing is begun, or taken up again, once a stop request has come:
        // the stop must not wait on a blocked stream.
        if (posix::stop_request.signal != 0) {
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
                     (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                         posix::wait_until_ready(stream->descriptor, POLLOUT)));
        if (!retry) {
            *bytes_written = done;
            if (put == 0) return false;
            return posix::fail_with_errno();
        }
    }
    *bytes_written = done;
    return true;
}

bool write_file_while_stopping(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    *bytes_written = 0;
    PosixStream* stream = stream_of(handle);
    if (stream == nullptr) return posix::fail_missing();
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

bool system_error_text(uint32_t code, char* text, uint32_t capacity) {
    if (capacity == 0) return false;
    text[0] = '\0';
    // The description alone: no allocation, and nothing made up for a code the library does not know.
    const char* words = strerrordesc_np(static_cast<int>(code));
    if (words == nullptr) return false;
    uint32_t length = 0;
    for (; words[length] != '\0' && length + 1 < capacity; ++length) text[length] = words[length];
    text[length] = '\0';
    return length > 0;
}

// The process always ends by itself here: a stop signal is caught, and one
// that is not cannot be acted on.
void note_forced_exit_input(Handle, uint64_t) {}

void posix::put_streams_back() {
    restore_terminal();
    restore_input_pipe();
}

void exit_process(uint32_t status) {
    posix::put_streams_back();
    _exit(static_cast<int>(status));
}

}  // namespace platform
