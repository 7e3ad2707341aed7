// Word-at-a-time scanning for line breaks.
#include "text/line_scan.h"

#include "platform/compiler.h"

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

uint64_t load_word(const char* bytes) {
    uint64_t word;
    POINTREC_COPY_BYTES(&word, bytes, 8);
    return word;
}

// Index of the lowest byte flagged in a word read in memory order.
uint32_t first_flagged(uint64_t flags, const char* bytes) {
    // The byte order of the host decides which end of the word comes first;
    // rather than depend on it, look at the bytes themselves.
    for (uint32_t i = 0; i < 8; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') return i;
    }
    (void)flags;
    return 8;
}

}  // namespace

uint32_t find_line_break(const char* bytes, uint32_t count) {
    uint32_t at = 0;
    for (; at + 8 <= count; at += 8) {
        uint64_t word = load_word(bytes + at);
        uint64_t flags = bytes_equal(word, '\n') | bytes_equal(word, '\r');
        if (flags != 0) return at + first_flagged(flags, bytes + at);
    }
    for (; at < count; ++at) {
        if (bytes[at] == '\n' || bytes[at] == '\r') return at;
    }
    return count;
}
