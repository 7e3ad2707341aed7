// POSIX stand-in for the console calls: descriptors 0, 1 and 2 play the
// standard handles, blocking reads and writes play the synchronous transfers,
// and a terminal's signal keys play the processed-input console mode.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/platform.h"

namespace platform {
namespace {

struct PosixStream {
    int descriptor;
    // Console mode bits other than processed input have no terminal
    // counterpart; they are only remembered here.
    uint32_t remembered_mode;
    bool mode_known;
};

PosixStream standard_streams[3] = {{0, 0, false}, {1, 0, false}, {2, 0, false}};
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

PosixStream* stream_of(Handle handle) { return static_cast<PosixStream*>(handle); }

bool descriptor_is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

bool fail_with_errno() {
    last_error_code = static_cast<uint32_t>(errno);
    return false;
}

// A descriptor left non-blocking by whoever started us would make a transfer
// fail with EAGAIN; wait for it instead, as a blocking handle would.
void wait_until_ready(int descriptor, short events) {
    pollfd ready = {descriptor, events, 0};
    while (poll(&ready, 1, -1) == -1 && errno == EINTR) {
    }
}

}  // namespace

Handle get_std_handle(StandardStream which) {
    PosixStream& stream = standard_streams[static_cast<uint32_t>(which)];
    return descriptor_is_open(stream.descriptor) ? &stream : nullptr;
}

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
    if (want_signals) {
        settings.c_lflag |= ISIG;
    } else {
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    return tcsetattr(stream->descriptor, TCSANOW, &settings) == 0 || fail_with_errno();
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
            return fail_with_errno();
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
    if (stream == &standard_streams[0] && read_ahead.next < read_ahead.end) {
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
            return put == 0 ? false : fail_with_errno();
        }
    }
    *bytes_written = done;
    return true;
}

uint32_t last_error() { return last_error_code; }

// A pipe whose writer has gone reads as end of file here, never as an error.
bool error_means_end_of_input(uint32_t) { return false; }

namespace {

struct MessageText {
    char bytes[2048];
    size_t length;
};

void append(MessageText& message, const char* text) {
    while (*text != '\0' && message.length < sizeof message.bytes) {
        message.bytes[message.length++] = *text++;
    }
}

void write_whole(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t put = write(descriptor, bytes, count);
        if (put <= 0 && errno != EINTR) return;
        if (put > 0) {
            bytes += put;
            count -= static_cast<size_t>(put);
        }
    }
}

// Without a terminal the message goes to the system log, as a local datagram.
void send_to_system_log(const char* caption, const char* text) {
    MessageText message = {{}, 0};
    append(message, "<12>pointrec: ");  // user facility, warning level
    append(message, caption);
    append(message, ": ");
    append(message, text);
    int log_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (log_socket == -1) return;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const char path[] = "/dev/log";
    for (size_t i = 0; i < sizeof path; ++i) address.sun_path[i] = path[i];
    sendto(log_socket, message.bytes, message.length, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
    close(log_socket);
}

}  // namespace

// The stand-in for a warning box never touches the three standard streams
// and never waits: the controlling terminal shows it, or the system log keeps it.
int32_t message_box(Window, const char* text, const char* caption, uint32_t) {
    int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal == -1) {
        send_to_system_log(caption, text);
        return 1;
    }
    MessageText message = {{}, 0};
    append(message, "[");
    append(message, caption);
    append(message, "] ");
    append(message, text);
    append(message, "\n");
    write_whole(terminal, message.bytes, message.length);
    close(terminal);
    return 1;
}

void exit_process(uint32_t status) {
    give_back_unread_input();
    _exit(static_cast<int>(status));
}

}  // namespace platform

// A closed pipe must show as a short write, not end the process.
int main() {
    signal(SIGPIPE, SIG_IGN);
    program_entry();
}
