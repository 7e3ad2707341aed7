// Eight characters looked at as one word, the first in its lowest bits: the
// tests a scan needs, each exact for the lowest byte it flags (borrows only
// run towards higher bytes), which is all a scan for the first one needs.
#pragma once

#include <cstdint>

#include "platform/compiler.h"
#include "text/little_endian.h"

inline constexpr uint64_t WORD_ONES = 0x0101010101010101ULL;
inline constexpr uint64_t WORD_HIGHS = 0x8080808080808080ULL;

inline uint64_t load_word(const char* at) {
    unsigned char bytes[8];
    POINTREC_COPY_BYTES(bytes, at, 8);
    return load_little_endian_64(bytes);
}

// High bits set where word holds byte.
inline uint64_t bytes_equal(uint64_t word, unsigned char byte) {
    uint64_t difference = word ^ (WORD_ONES * byte);
    return (difference - WORD_ONES) & ~difference & WORD_HIGHS;
}

// High bits set where word holds a byte below bound (at most 128).
inline uint64_t bytes_below(uint64_t word, unsigned char bound) {
    return (word - WORD_ONES * bound) & ~word & WORD_HIGHS;
}

// The offset of the lowest flagged byte of non-zero flags.
inline uint32_t first_flagged(uint64_t flags) { return trailing_zero_bits(flags) / 8; }
