// Standard input and output of the companion programs: raw bytes as they
// arrive, and the system's own words for a failure.
#pragma once

#include <cstddef>
#include <string>

// Bytes as they arrive (no waiting for a full buffer): the count read, 0 at
// the end of input, -1 on a failure (errno says which).
long read_standard_input(void* buffer, size_t size);

// Standard input and output carry bytes, not text lines (matters on Windows).
void use_binary_standard_streams();

// Writes and flushes standard output; false (errno set) when it fails.
bool write_standard_output(const std::string& bytes);

// "NAME: WHAT failed: the system's text", on standard error.
void report_system_failure(const char* program, const char* what);
