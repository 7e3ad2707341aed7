// Standard streams of the companion programs, through the C library's
// descriptors so that a pipe's bytes are taken as soon as they come.
#include "tools/tool_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define read_descriptor _read
#define write_descriptor _write
#else
#include <unistd.h>
#define read_descriptor read
#define write_descriptor write
#endif

long read_standard_input(void* buffer, size_t size) {
    for (;;) {
        long count = read_descriptor(0, buffer, static_cast<unsigned>(size));
        // errno means something only after a negative count; a signal that interrupts the read
        // before any byte came just starts it again.
        if (count >= 0 || errno != EINTR) return count;
    }
}

void use_binary_standard_streams() {
#ifdef _WIN32
    // Text mode would turn CR LF into LF on input and LF into CR LF on output.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
}

bool write_standard_output(const std::string& bytes) {
    size_t written = 0;
    // A pipe may take only part: if 4 of 10 bytes go, the next pass offers the 6 from offset 4.
    while (written < bytes.size()) {
        long count = write_descriptor(1, bytes.data() + written, static_cast<unsigned>(bytes.size() - written));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A zero count sets no errno, and callers need one to report.
            if (count == 0) errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Call it before anything else can change errno.
void report_system_failure(const char* program, const char* what) {
    std::fprintf(stderr, "%s: %s failed: %s\n", program, what, std::strerror(errno));
}
