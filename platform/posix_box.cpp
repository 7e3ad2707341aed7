// POSIX stand-in for the warning box: the controlling terminal shows it, or
// the system log keeps it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>

#include "platform/posix.h"

namespace platform {
namespace {

// Room for a caption and a box text of 1023 bytes, each quoted in four.
struct MessageText {
    char bytes[4 * 1024 + 256];
    size_t length;
};

void append_byte(MessageText& message, char byte) {
    if (message.length < sizeof message.bytes) message.bytes[message.length++] = byte;
}

void append(MessageText& message, const char* text) {
    for (; *text != '\0'; ++text) append_byte(message, *text);
}

// Computed, not looked up: a digit table would put the hexadecimal digits
// in the binary as readable text.
char hex_digit(unsigned value) { return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10); }

// Control bytes go out as \xHH, so that text from input can never reach a
// terminal as an escape sequence: C0, DEL and C1 (0x80 to 0x9F, which a
// terminal that honours 8-bit controls obeys). From 0xA0 up bytes pass, so
// that UTF-8 mostly stays readable. Only a message's own line breaks (LF,
// CR LF) stay; in data an LF or a CR is a byte like any other.
bool shown_as_it_is(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

void append_quoted(MessageText& message, const char* text, BoxText kind) {
    for (; *text != '\0'; ++text) {
        auto byte = static_cast<unsigned char>(*text);
        bool line_break = kind == BoxText::message && (byte == '\n' || (byte == '\r' && text[1] == '\n'));
        if (shown_as_it_is(byte) || line_break) {
            append_byte(message, *text);
            continue;
        }
        append_byte(message, '\\');
        append_byte(message, 'x');
        append_byte(message, hex_digit(byte >> 4));
        append_byte(message, hex_digit(byte & 0xF));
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

// A local socket of the given type connected to the system log, or -1.
int connect_to_system_log(int type) {
    int log_socket = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (log_socket == -1) return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const char path[] = "/dev/log";
    for (size_t i = 0; i < sizeof path; ++i) address.sun_path[i] = path[i];
    if (connect(log_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return log_socket;
    int error = errno;
    close(log_socket);
    errno = error;
    return -1;
}

// Without a terminal the message goes to the system log: a datagram, or on a
// log that listens on a stream socket, one message ended by a NUL.
void send_to_system_log(const char* caption, const char* text, BoxText kind) {
    MessageText message = {{}, 0};
    const char program[] = "pointrec: ";
    append(message, "<12>");  // user facility, warning level
    append(message, program);
    // The captions name the program already; it is named once.
    size_t named = 0;
    while (program[named] != '\0' && caption[named] == program[named]) ++named;
    append_quoted(message, program[named] == '\0' ? caption + named : caption, BoxText::message);
    append(message, ": ");
    append_quoted(message, text, kind);
    size_t length = message.length;
    int log_socket = connect_to_system_log(SOCK_DGRAM);
    if (log_socket == -1 && errno == EPROTOTYPE) {
        log_socket = connect_to_system_log(SOCK_STREAM);
        append_byte(message, '\0');
        length = message.length;
    }
    if (log_socket == -1) return;
    send(log_socket, message.bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    close(log_socket);
}

}  // namespace

// The stand-in for a warning box never touches the three standard streams
// and never waits.
int32_t message_box(Window, const char* text, const char* caption, uint32_t, BoxText kind) {
    int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal == -1) {
        send_to_system_log(caption, text, kind);
        return 1;
    }
    MessageText message = {{}, 0};
    append(message, "[");
    append_quoted(message, caption, BoxText::message);
    append(message, "] ");
    append_quoted(message, text, kind);
    append(message, "\n");  // each warning a line of its own
    write_whole(terminal, message.bytes, message.length);
    close(terminal);
    return 1;
}

}  // namespace platform
