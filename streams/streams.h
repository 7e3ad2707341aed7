// The byte, line and text transfers on the standard streams, as the program
// sees them: each call behaves as one read of a byte at a time, or one write,
// would; a failure it meets is reported here and ends the run.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "streams/standard_streams.h"
#include "streams/text_chunks.h"
#include "text/text_arg.h"

// Bytes read, 0 to count. A null handle shows a warning box and reads 0.
int32_t read_bytes(platform::Handle handle, void* buffer, int32_t count);

// One line without its LF and with every CR dropped, or -1 at end of input.
// A line longer than capacity - 1 comes back in pieces. Room: capacity bytes.
int32_t read_line(platform::Handle handle, char* buffer, int32_t capacity);

// The same line, left where it lies in the read-ahead window when it can be
// (*line then points there, and the line's LF or CR LF follows it, not a
// NUL), else read into buffer with a NUL; it stays valid until the next read.
// Every byte before *readable may be read: the byte behind the line, and in
// the window the bytes behind that, so that a scan may look at many at once.
int32_t take_line(platform::Handle handle, char* buffer, int32_t capacity, const char** line, const char** readable);

// Bytes written, 0 to count. A null handle shows the bytes in a warning box;
// the first short write in the run ends it with a report.
int32_t write_bytes(platform::Handle handle, const void* bytes, int32_t count);

// Writes text with every LF as CR LF; 0 when it all went out, else 1.
int32_t write_text(platform::Handle handle, TextArg text);

// Where a record of size bytes goes, staged whole; null when the caller
// writes its fields one by one with write_record_field. The STAGED_SLACK
// bytes behind a staged record may be written too (what is staged next takes
// their place).
inline constexpr uint32_t STAGED_SLACK = 16;
unsigned char* stage_record(platform::Handle handle, uint32_t size);

// Writes one field of a record (an index into RECORD_FIELDS) as write_bytes
// does; the field's entry there stands for its call site.
int32_t write_record_field(platform::Handle handle, uint32_t field, const void* bytes, int32_t count);

// Flushes staged output and leaves standard input behind the last byte
// consumed (or behind the line whose record failed), then ends the process.
[[noreturn]] void exit_program(int32_t status);
