// Word-at-a-time scanning for line breaks.
#include "text/line_scan.h"

#include "platform/compiler.h"
#include "text/little_endian.h"

namespace {

constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGHS = 0x8080808080808080ULL;

// A byte of the result has its high bit set where word holds byte; exact
// for the lowest such byte, which is all the scan needs (borrows only run
// towards higher bytes).
uint64_t bytes_equal(uint64_t word, unsigned char byte) {
    uint64_t difference = word ^ (ONES * byte);
    return (difference - ONES) & ~difference & HIGHS;
}

}  // namespace

uint32_t copy_to_line_break(char* destination, const char* source, uint32_t count) {
    uint32_t at = 0;
    for (; at + 8 <= count; at += 8) {
        unsigned char bytes[8];
        POINTREC_COPY_BYTES(bytes, source + at, 8);
        POINTREC_COPY_BYTES(destination + at, bytes, 8);
        // Taken first byte lowest, so the lowest flagged byte is the first break.
        uint64_t word = load_little_endian_64(bytes);
        uint64_t flags = bytes_equal(word, '\n') | bytes_equal(word, '\r');
        if (flags != 0) return at + trailing_zero_bits(flags) / 8;
    }
    for (; at < count; ++at) {
        if (source[at] == '\n' || source[at] == '\r') return at;
        destination[at] = source[at];
    }
    return count;
}
