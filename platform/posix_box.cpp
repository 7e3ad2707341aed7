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

// The well-formed UTF-8 sequences by their first byte: their length and the
// second byte's range, which rules out overlong forms, surrogates, characters
// past U+10FFFF and, here, U+0080 to U+009F. Every later byte is 0x80 to 0xBF.
struct Utf8Lead {
    unsigned char first;
    unsigned char last;
    size_t length;
    unsigned char low;
    unsigned char high;
};
constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xC2, 2, 0xA0, 0xBF}, {0xC3, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The bytes of the valid UTF-8 sequence at text, of a character from U+00A0
// up, or 0 when none begins there. A NUL ends the text: it is no later byte.
size_t utf8_sequence(const unsigned char* text) {
    for (const Utf8Lead& lead : UTF8_LEADS) {
        if (text[0] < lead.first || text[0] > lead.last) continue;
        if (text[1] < lead.low || text[1] > lead.high) return 0;
        for (size_t i = 2; i < lead.length; ++i) {
            if (text[i] < 0x80 || text[i] > 0xBF) return 0;
        }
        return lead.length;
    }
    return 0;
}

// Control bytes go out as \xHH, so that text from input can never reach a
// terminal as an escape sequence: C0 and DEL. From 0x80 up a byte passes
// only within a whole, valid UTF-8 sequence of a character from U+00A0 up,
// so that UTF-8 text stays readable while a C1 control (0x80 to 0x9F, or
// U+0080 to U+009F, which a terminal may obey) or a byte a UTF-8 terminal
// would swallow with the bytes behind it shows as \xHH too. Only a
// message's own line breaks (LF, CR LF) stay; in data an LF or a CR is a
// byte like any other.
void append_quoted(MessageText& message, const char* text, BoxText kind) {
    while (*text != '\0') {
        auto byte = static_cast<unsigned char>(*text);
        bool line_break = kind == BoxText::message && (byte == '\n' || (byte == '\r' && text[1] == '\n'));
        size_t shown = (byte >= 0x20 && byte < 0x7F) || line_break ? 1 : 0;
        if (byte >= 0x80) shown = utf8_sequence(reinterpret_cast<const unsigned char*>(text));
        if (shown > 0) {
            for (; shown > 0; --shown) append_byte(message, *text++);
            continue;
        }
        append_byte(message, '\\');
        append_byte(message, 'x');
        append_byte(message, hex_digit(byte >> 4));
        append_byte(message, hex_digit(byte & 0xF));
        ++text;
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
