// The POSIX process entry: signal dispositions, then the program's own entry.
#include <signal.h>

#include "platform/posix.h"

int main() {
    // A closed pipe and a write past the file-size limit must show as short
    // writes, not end the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    platform::posix::catch_stop_signals();
    program_entry();
}
