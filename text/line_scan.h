// Scanning input bytes for the ends of lines: a run eight bytes at a time, or
// a whole buffer marked at once, in the program's own code (the Windows
// program has no C library to lean on).
#pragma once

#include <cstdint>

#include "platform/compiler.h"

// Offset of the first LF or CR among the first count bytes of source, or
// count when there is none; the bytes before it are copied to destination.
// Bytes behind it may be copied too. Room: count bytes.
uint32_t copy_to_line_break(char* destination, const char* source, uint32_t count);

// Line-break marks of a buffer: bit i of word w is set where byte 64 w + i
// is an LF or a CR. Marking a whole buffer at once takes its line breaks
// in blocks; each line then finds its end in one or two words.
inline constexpr uint32_t MARKED_BYTES = 64;

// Marks bytes [from, end) of source (from the word that holds from on, to a
// word behind end), with every bit of a byte at end or behind it cleared.
// Reads no byte of source at end or past it. Room: end / 64 + 2 words.
void mark_line_breaks(uint64_t* marks, const char* source, uint32_t from, uint32_t end);

// Offset of the first marked byte among bytes [from, end), or end when there
// is none; the marking went from from or before it to end or past it.
inline uint32_t next_line_break(const uint64_t* marks, uint32_t from, uint32_t end) {
    uint32_t word = from / MARKED_BYTES;
    const uint32_t shift = from % MARKED_BYTES;
    // The 64 bytes from `from` on at once: most lines end within them.
#if defined(__SIZEOF_INT128__)
    // As one shift of the pair, which the machine does in one instruction.
    const unsigned __int128 pair = static_cast<unsigned __int128>(marks[word + 1]) << MARKED_BYTES | marks[word];
    const uint64_t ahead = static_cast<uint64_t>(pair >> shift);
#else
    const uint64_t ahead = (marks[word] >> shift) | (marks[word + 1] << 1 << (MARKED_BYTES - 1 - shift));
#endif
    if (ahead != 0) {
        const uint32_t at = from + trailing_zero_bits(ahead);
        return at < end ? at : end;
    }
    // The next word's bits below shift were among them.
    for (++word; word * MARKED_BYTES < end; ++word) {
        if (marks[word] != 0) {
            const uint32_t at = word * MARKED_BYTES + trailing_zero_bits(marks[word]);
            return at < end ? at : end;
        }
    }
    return end;
}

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
