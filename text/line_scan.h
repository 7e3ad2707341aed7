// Scanning a run of input bytes for the end of a line, eight bytes at a time,
// in the program's own code (the Windows program has no C library to lean on).
#pragma once

#include <cstdint>

#include "platform/compiler.h"

// Offset of the first LF or CR among the first count bytes of source, or
// count when there is none; the bytes before it are copied to destination.
// Bytes behind it may be copied too. Room: count bytes.
uint32_t copy_to_line_break(char* destination, const char* source, uint32_t count);

// Copies count bytes between buffers that do not overlap. Room: count bytes.
inline void copy_run(char* destination, const char* source, uint32_t count) {
    uint32_t at = 0;
    for (; at + 8 <= count; at += 8) POINTREC_COPY_BYTES(destination + at, source + at, 8);
    for (; at < count; ++at) destination[at] = source[at];
}
