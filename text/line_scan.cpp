// Scanning for line breaks: sixteen bytes at a time where the machine has
// SSE2 (every x86-64), else eight at a time as one word.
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
#endif

}  // namespace

uint32_t find_line_break(const char* source, uint32_t count) {
    uint32_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= count; at += 16) {
        if (uint32_t bits = line_break_bits(source + at)) return at + trailing_zero_bits(bits);
    }
#endif
    for (; at + 8 <= count; at += 8) {
        if (uint64_t flags = line_break_flags(load_word(source + at))) return at + first_flagged(flags);
    }
    for (; at < count; ++at) {
        if (source[at] == '\n' || source[at] == '\r') return at;
    }
    return count;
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
