// Scanning for line breaks: sixteen bytes at a time where the machine has
// SSE2 (every x86-64), else eight at a time as one word; a buffer's breaks
// marked 64 bytes to a word.
#include "text/line_scan.h"

#include "text/byte_blocks.h"
#include "text/word_scan.h"

namespace {

uint64_t line_break_flags(uint64_t word) { return bytes_equal(word, '\n') | bytes_equal(word, '\r'); }

#if defined(__SSE2__)
// One bit per byte of the sixteen at source that is an LF or a CR.
uint32_t line_break_bits(const char* source) {
    const Bytes16 bytes = load_sixteen(source);
    return mask_bits(static_cast<Mask16>((bytes == sixteen_of('\n')) | (bytes == sixteen_of('\r'))));
}
#else
// High bits set where word holds byte, exact for every byte: a byte's high
// bit stays clear only where it was zero.
uint64_t exact_bytes_equal(uint64_t word, unsigned char byte) {
    const uint64_t difference = word ^ (WORD_ONES * byte);
    return ~(((difference & ~WORD_HIGHS) + ~WORD_HIGHS) | difference) & WORD_HIGHS;
}
#endif

// Marks of the 64 bytes at source.
uint64_t line_break_word(const char* source) {
#if defined(__SSE2__)
    return uint64_t{line_break_bits(source)} | uint64_t{line_break_bits(source + 16)} << 16 |
           uint64_t{line_break_bits(source + 32)} << 32 | uint64_t{line_break_bits(source + 48)} << 48;
#else
    uint64_t marks = 0;
    for (uint32_t at = 0; at < MARKED_BYTES; at += 8) {
        const uint64_t word = load_word(source + at);
        const uint64_t flags = exact_bytes_equal(word, '\n') | exact_bytes_equal(word, '\r');
        // Byte k's high bit to bit k of the top byte: no two products share a bit.
        marks |= (((flags >> 7) * 0x0102040810204080ULL) >> 56) << at;
    }
    return marks;
#endif
}

}  // namespace

void mark_line_breaks(uint64_t* marks, const char* source, uint32_t from, uint32_t end) {
    uint32_t word = from / MARKED_BYTES;
    for (; (word + 1) * MARKED_BYTES <= end; ++word) marks[word] = line_break_word(source + word * MARKED_BYTES);
    // The last bytes, short of a word, from a copy with zeros behind them.
    char last[MARKED_BYTES] = {};
    const uint32_t start = word * MARKED_BYTES;
    if (start < end) copy_run(last, source + start, end - start);
    marks[word] = start < end ? line_break_word(last) : 0;
    marks[word + 1] = 0;
}

uint32_t copy_to_line_break(char* destination, const char* source, uint32_t count) {
    uint32_t at = 0;
    for (; at + 8 <= count; at += 8) {
        unsigned char bytes[8];
        POINTREC_COPY_BYTES(bytes, source + at, 8);
        POINTREC_COPY_BYTES(destination + at, bytes, 8);
        // Taken first byte lowest, so the lowest flagged byte is the first break.
        if (uint64_t flags = line_break_flags(load_little_endian_64(bytes))) return at + first_flagged(flags);
    }
    for (; at < count; ++at) {
        if (source[at] == '\n' || source[at] == '\r') return at;
        destination[at] = source[at];
    }
    return count;
}
