// The program's job: text lines in, point records out.
#pragma once

#include <cstdint>

// Converts standard input to records on standard output between the banner
// and the summary. Returns the exit status: 0.
int32_t run_conversion();

// Writes the record for one line, or nothing when it does not parse.
// Returns whether a record was written.
bool convert_line(const char* line);
// The same, where every byte before readable may be read (the line's NUL
// at least), so that its fields are scanned many bytes at a time.
bool convert_line(const char* line, const char* readable);

// The run's banner, before any input is read, and its summary after the last line.
void write_banner();
void write_summary(int64_t record_count);
