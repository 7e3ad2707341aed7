// Input and output of the companion programs: raw bytes as they arrive, from
// standard input or a named file, and the system's own words for a failure.
#pragma once

#include <cstddef>
#include <string>

// One input stream: a file named on the command line, or standard input
// ("-", or no file named at all).
struct InputFile {
    int descriptor = -1;
    bool standard_input = false;
    std::string argument;  // as given; "-" for standard input
};

// Opens the argument's file ("-": standard input, which stays open); false
// (errno set) when it cannot be opened.
bool open_input(const std::string& argument, InputFile* file);

// Bytes as they arrive (no waiting for a full buffer): the count read, 0 at
// the end of input, -1 on a failure (errno says which).
long read_input(const InputFile& file, void* buffer, size_t size);

// Closes a named file; standard input stays open.
void close_input(InputFile& file);

// How the stream is named in front of its lines when several are read:
// the file name, or "(standard input)".
std::string shown_name(const InputFile& file);

// How a message names it: "standard input" or the file name.
std::string named_in_message(const InputFile& file);

// Standard input and output carry bytes, not text lines (matters on Windows).
void use_binary_standard_streams();

// Writes and flushes standard output; false (errno set) when it fails.
bool write_standard_output(const std::string& bytes);

// "NAME: WHAT failed: the system's text", on standard error.
void report_system_failure(const char* program, const std::string& what);
