// The POSIX process entry: signal dispositions, then the program's own entry.
#include <csignal>

#include "platform/platform.h"

int main() {
    // A closed pipe and a write past the file-size limit must show as short
    // writes, not end the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    program_entry();
}
