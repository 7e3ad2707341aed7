// Streams of the companion programs, through the C library's descriptors so
// that a pipe's bytes are taken as soon as they come.
#include "tools/tool_io.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define open_descriptor _open
#define read_descriptor _read
#define write_descriptor _write
#define close_descriptor _close
// Without _O_BINARY the Windows runtime would turn CR LF into LF while reading, altering record
// bytes and shifting offsets.
constexpr int OPEN_FOR_READING = _O_RDONLY | _O_BINARY;
#else
#include <unistd.h>
#define open_descriptor open
#define read_descriptor read
#define write_descriptor write
#define close_descriptor close
constexpr int OPEN_FOR_READING = O_RDONLY;
#endif

bool open_input(const std::string& argument, InputFile* file) {
    file->argument = argument;
    file->standard_input = argument == "-";
    if (file->standard_input) {
        file->descriptor = 0;
        return true;
    }
    // A signal can interrupt the open before it finishes; that is no failure of the file, so it is
    // tried again.
    do {
        file->descriptor = open_descriptor(argument.c_str(), OPEN_FOR_READING);
    } while (file->descriptor < 0 && errno == EINTR);
    return file->descriptor >= 0;
}

long read_input(const InputFile& file, void* buffer, size_t size) {
    for (;;) {
        long count = read_descriptor(file.descriptor, buffer, static_cast<unsigned>(size));
        // Zero, the end of input, is returned like any count; only an interrupted read is
        // repeated.
        if (count >= 0 || errno != EINTR) return count;
    }
}

void close_input(InputFile& file) {
    if (!file.standard_input && file.descriptor >= 0) close_descriptor(file.descriptor);
    // Cleared for standard input as well, so a second call closes nothing.
    file.descriptor = -1;
}

std::string shown_name(const InputFile& file) { return file.standard_input ? "(standard input)" : file.argument; }

std::string named_in_message(const InputFile& file) { return file.standard_input ? "standard input" : file.argument; }

// Must run before the first byte is read or written, since bytes already translated cannot be
// recovered.
void use_binary_standard_streams() {
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
}

bool write_standard_output(const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        // A pipe may accept only part of the bytes, so each pass continues behind what was
        // written.
        long count = write_descriptor(1, bytes.data() + written, static_cast<unsigned>(bytes.size() - written));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (count == 0) errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Reads errno as it stands, so call it directly after the failure, before another library call can
// change it.
void report_system_failure(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s failed: %s\n", program, what.c_str(), std::strerror(errno));
}
