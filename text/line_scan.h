// Scanning a run of input bytes for the end of a line, eight bytes at a time,
// in the program's own code (the Windows program has no C library to lean on).
#pragma once

#include <cstdint>

#include "platform/compiler.h"

// Offset of the first LF or CR among the first count bytes of source, or
// count when there is none; the bytes before it are copied to destination.
// Bytes behind it may be copied too. Room: count bytes.
uint32_t copy_to_line_break(char* destination, const char* source, uint32_t count);

// Offset of the first LF or CR among the first count bytes of source, or
// count when there is none. Reads no byte past them.
uint32_t find_line_break(const char* source, uint32_t count);

// A line being taken out of input bytes: every CR dropped, ended by an LF
// or by a full piece of room characters (an LF behind a full piece is left
// for the next line, which it ends at once).
struct LinePiece {
    uint32_t length;  // characters taken so far
    bool complete;
};

// Takes from the available bytes of source (at least one) into line at
// piece.length and answers how many it consumed. Room: the line's room bytes;
// piece.length is below room.
inline uint32_t take_line_bytes(LinePiece& piece, char* line, uint32_t room, const char* source, uint32_t available) {
    uint32_t span = available < room - piece.length ? available : room - piece.length;
    uint32_t taken = copy_to_line_break(line + piece.length, source, span);
    piece.length += taken;
    if (taken == span) {
        piece.complete = piece.length == room;
        return taken;
    }
    piece.complete = source[taken] == '\n';
    return taken + 1;
}

// Copies count bytes between buffers that do not overlap. Room: count bytes.
inline void copy_run(char* destination, const char* source, uint32_t count) {
    uint32_t at = 0;
    for (; at + 8 <= count; at += 8) POINTREC_COPY_BYTES(destination + at, source + at, 8);
    for (; at < count; ++at) destination[at] = source[at];
}
