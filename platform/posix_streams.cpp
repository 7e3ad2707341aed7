// POSIX stand-in for the standard handles and their transfers: blocking
// reads and writes play the synchronous console transfers.
#include <fcntl.h>
#include <poll.h>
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

// Read-ahead for standard input when it is a regular file: one system call
// per block instead of per byte. Bytes not yet handed out are given back to
// the file (its offset moved back) before the process ends, so whoever reads
// the file next starts right behind the last byte the program consumed.
// Pipes, terminals, sockets and devices cannot take bytes back and are read
// as asked.
struct ReadAhead {
    enum class State { unknown, regular_file, other } state;
    uint32_t next;
    uint32_t end;
    char bytes[65536];
};

ReadAhead read_ahead = {ReadAhead::State::unknown, 0, 0, {}};

bool uses_read_ahead(const PosixStream& stream) {
    if (stream.descriptor != 0) return false;
    if (read_ahead.state == ReadAhead::State::unknown) {
        struct stat info;
        bool regular = fstat(stream.descriptor, &info) == 0 && S_ISREG(info.st_mode);
        read_ahead.state = regular ? ReadAhead::State::regular_file : ReadAhead::State::other;
    }
    return read_ahead.state == ReadAhead::State::regular_file;
}

void give_back_unread_input() {
    uint32_t unread = read_ahead.end - read_ahead.next;
    if (unread > 0) lseek(0, -static_cast<off_t>(unread), SEEK_CUR);
    read_ahead.next = read_ahead.end = 0;
}

bool descriptor_is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

// A descriptor left non-blocking by whoever started us would make a transfer
// fail with EAGAIN; wait for it instead, as a blocking handle would.
void wait_until_ready(int descriptor, short events) {
    pollfd ready = {descriptor, events, 0};
    while (poll(&ready, 1, -1) == -1 && errno == EINTR) {
    }
}

}  // namespace

bool posix::fail_with_errno() {
    last_error_code = static_cast<uint32_t>(errno);
    return false;
}

void posix::set_last_error(uint32_t code) { last_error_code = code; }

Handle get_std_handle(StandardStream which) {
    PosixStream& stream = posix::standard_streams[static_cast<uint32_t>(which)];
    return descriptor_is_open(stream.descriptor) ? &stream : nullptr;
}

namespace {

bool read_directly(int descriptor, void* buffer, uint32_t count, uint32_t* bytes_read) {
    for (;;) {
        ssize_t got = read(descriptor, buffer, count);
        if (got >= 0) {
            *bytes_read = static_cast<uint32_t>(got);
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_until_ready(descriptor, POLLIN);
        } else if (errno != EINTR) {
            return posix::fail_with_errno();
        }
    }
}

uint32_t serve_from_read_ahead(void* buffer, uint32_t count) {
    uint32_t available = read_ahead.end - read_ahead.next;
    uint32_t moved = count < available ? count : available;
    char* out = static_cast<char*>(buffer);
    for (uint32_t i = 0; i < moved; ++i) out[i] = read_ahead.bytes[read_ahead.next + i];
    read_ahead.next += moved;
    return moved;
}

// Everything but the common case, out of line so that the common case
// costs no more than a few instructions per byte.
__attribute__((noinline)) bool read_file_slowly(PosixStream* stream, void* buffer, uint32_t count,
                                                uint32_t* bytes_read) {
    *bytes_read = 0;
    if (stream == nullptr) {
        last_error_code = EBADF;
        return false;
    }
    if (!uses_read_ahead(*stream) || count == 0) return read_directly(stream->descriptor, buffer, count, bytes_read);
    if (read_ahead.next == read_ahead.end) {
        uint32_t filled = 0;
        if (!read_directly(stream->descriptor, read_ahead.bytes, sizeof read_ahead.bytes, &filled)) return false;
        read_ahead.next = 0;
        read_ahead.end = filled;
    }
    *bytes_read = serve_from_read_ahead(buffer, count);
    return true;
}

}  // namespace

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    PosixStream* stream = stream_of(handle);
    // The common case: bytes already read ahead from the input file.
    if (stream == &posix::standard_streams[0] && read_ahead.next < read_ahead.end) {
        *bytes_read = serve_from_read_ahead(buffer, count);
        return true;
    }
    return read_file_slowly(stream, buffer, count, bytes_read);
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
        ssize_t put = write(stream->descriptor, next + done, count - done);
        if (put > 0) {
            done += static_cast<uint32_t>(put);
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_until_ready(stream->descriptor, POLLOUT);
        } else if (put == 0 || errno != EINTR) {
            *bytes_written = done;
            return put == 0 ? false : posix::fail_with_errno();
        }
    }
    *bytes_written = done;
    return true;
}

uint32_t last_error() { return last_error_code; }

// A pipe whose writer has gone reads as end of file here, never as an error.
bool error_means_end_of_input(uint32_t) { return false; }

void exit_process(uint32_t status) {
    give_back_unread_input();
    posix::restore_terminal();
    _exit(static_cast<int>(status));
}

}  // namespace platform
