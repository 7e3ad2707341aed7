// The program's job: text lines in, point records out.
#pragma once

#include <cstdint>

#include "app/line_fields.h"

// Converts standard input to records on standard output between the banner
// and the summary. Returns the exit status: 0.
int32_t run_conversion();

// Writes the record for one line, whose text ends at its first NUL, LF or
// CR, or nothing when it does not parse. Returns whether a record was written.
// A longer line than LINE_CAPACITY - 1 characters is converted as its first
// LINE_CAPACITY - 1, the piece that reading it from standard input gives first.
bool convert_line(const char* line);
// The same, where every byte before readable may be read (the line's NUL
// at least), so that its fields are scanned many bytes at a time. Room: a
// record's writer holds a label of up to LINE_CAPACITY - 1 characters, so the
// line is no longer (take_line gives none longer). The guess carries what
// the lines before said of the shape of the next.
bool convert_line(const char* line, const char* readable, LineShapeGuess& guess);

// The run's banner, before any input is read, and its summary after the last line.
void write_banner();
void write_summary(int64_t record_count);
