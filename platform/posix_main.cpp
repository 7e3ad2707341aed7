// The POSIX process entry: signal dispositions, then the program's own
// entry; and the command line it was started with.
#include <signal.h>

#include "platform/posix.h"

namespace {

// The arguments as main received them, behind the program's name.
struct CommandLine {
    int count;
    char** arguments;
};
CommandLine command_line = {0, nullptr};

}  // namespace

bool platform::sole_argument(char* text, uint32_t capacity) {
    text[0] = '\0';
    if (command_line.count != 1) return false;
    const char* argument = command_line.arguments[0];
    uint32_t length = 0;
    while (argument[length] != '\0') ++length;
    if (length + 1 > capacity) return true;
    for (uint32_t i = 0; i <= length; ++i) text[i] = argument[i];
    return true;
}

int main(int count, char** arguments) {
    command_line = {count > 0 ? count - 1 : 0, count > 0 ? arguments + 1 : arguments};
    // A closed pipe and a write past the file-size limit must show as short
    // writes, not end the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    platform::posix::catch_stop_signals();
    program_entry();
}
