// Sixteen bytes looked at as one vector where the machine has SSE2 (every
// x86-64), in the compiler's own vector types, so that no header of a C
// library is needed. Bit i of a mask's bits stands for byte i, the first
// byte in memory lowest.
#pragma once

#if defined(__SSE2__)
#include <cstdint>

#include "platform/compiler.h"

using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Mask16 = char __attribute__((vector_size(16)));

inline Bytes16 load_sixteen(const char* at) {
    Bytes16 bytes;
    POINTREC_COPY_BYTES(&bytes, at, 16);
    return bytes;
}

inline Bytes16 sixteen_of(unsigned char byte) {
    return Bytes16{byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte, byte};
}

// All ones in each byte that is a digit. The digits moved to the top of the
// signed bytes' range are told by one signed comparison, where an unsigned
// range takes two: a number's end waits on one step less.
inline Mask16 digit_lanes(Bytes16 bytes) {
    using Signed16 = signed char __attribute__((vector_size(16)));
    constexpr unsigned char TO_TOP = 0x80 - ('9' + 1);  // '0' to '9' become 0x76 to 0x7f
    constexpr signed char BELOW_DIGITS = 0x7f - 10;
    const Signed16 moved = reinterpret_cast<Signed16>(bytes + sixteen_of(TO_TOP));
    return static_cast<Mask16>(moved > Signed16{} + BELOW_DIGITS);
}

// One bit per byte whose comparison held.
inline uint32_t mask_bits(Mask16 mask) { return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(mask)); }

// Sixteen bytes whose first count (0 to 16) are all ones, the rest zeros.
inline Bytes16 first_bytes(uint32_t count) {
    static constexpr unsigned char ONES_THEN_ZEROS[32] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                          255, 255, 255, 255, 255, 0,   0,   0,   0,   0,   0,
                                                          0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
    return load_sixteen(reinterpret_cast<const char*>(ONES_THEN_ZEROS) + 16 - count);
}

// The eight bytes at `at` in the first half, zeros in the second.
inline Bytes16 load_eight(const char* at) {
    using Lanes64 = long long __attribute__((vector_size(16)));
    long long word;
    POINTREC_COPY_BYTES(&word, at, 8);
    return reinterpret_cast<Bytes16>(Lanes64{word, 0});
}

// The bytes of each half moved `places` (0 to 8) places up, towards its
// last byte; those that pass it are gone, zeros come in behind.
inline Bytes16 halves_moved_up(Bytes16 bytes, uint32_t places) {
    using Lanes64 = long long __attribute__((vector_size(16)));
    const Lanes64 bits = {static_cast<long long>(8 * places), 0};
    return reinterpret_cast<Bytes16>(__builtin_ia32_psllq128(reinterpret_cast<Lanes64>(bytes), bits));
}

// The first halves of two blocks, as the two halves of one.
inline Bytes16 first_halves(Bytes16 first, Bytes16 second) {
    using Lanes64 = long long __attribute__((vector_size(16)));
    return reinterpret_cast<Bytes16>(
        __builtin_shufflevector(reinterpret_cast<Lanes64>(first), reinterpret_cast<Lanes64>(second), 0, 2));
}

// The numbers that each half's eight digit values (0 to 9, the first the
// most significant) spell, joined pairwise in multiply-adds of 16-bit lanes.
struct HalfValues {
    uint32_t first;
    uint32_t second;
};

inline HalfValues half_digit_values(Bytes16 digits) {
    using Lanes16 = short __attribute__((vector_size(16)));
    using Lanes32 = int __attribute__((vector_size(16)));
    const Bytes16 zeros = {};
    // Interleaved with zeros in the order of an unpack, which compilers know.
    const Bytes16 low = __builtin_shufflevector(digits, zeros, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Bytes16 high =
        __builtin_shufflevector(digits, zeros, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const Lanes16 tens = {10, 1, 10, 1, 10, 1, 10, 1};
    const Lanes16 hundreds = {100, 1, 100, 1, 100, 1, 100, 1};
    const Lanes16 ten_thousands = {10000, 1, 10000, 1, 10000, 1, 10000, 1};
    // Two digits a lane, then four, then eight: no lane overflows.
    const Lanes32 pairs_low = __builtin_ia32_pmaddwd128(reinterpret_cast<Lanes16>(low), tens);
    const Lanes32 pairs_high = __builtin_ia32_pmaddwd128(reinterpret_cast<Lanes16>(high), tens);
    const Lanes32 fours = __builtin_ia32_pmaddwd128(__builtin_ia32_packssdw128(pairs_low, pairs_high), hundreds);
    const Lanes32 eights = __builtin_ia32_pmaddwd128(__builtin_ia32_packssdw128(fours, fours), ten_thousands);
    return {static_cast<uint32_t>(eights[0]), static_cast<uint32_t>(eights[1])};
}
#endif
