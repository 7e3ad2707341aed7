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
// and never waits.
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

}  // namespace platform
