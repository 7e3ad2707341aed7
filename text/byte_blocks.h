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

// One bit per byte whose comparison held.
inline uint32_t mask_bits(Mask16 mask) { return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(mask)); }

// Sixteen bytes whose first count (0 to 16) are all ones, the rest zeros.
inline Bytes16 first_bytes(uint32_t count) {
    static constexpr unsigned char ONES_THEN_ZEROS[32] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                          255, 255, 255, 255, 255, 0,   0,   0,   0,   0,   0,
                                                          0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
    return load_sixteen(reinterpret_cast<const char*>(ONES_THEN_ZEROS) + 16 - count);
}

// Each byte moved one place up (byte i to i + 1), a zero in the first.
inline Bytes16 bytes_shifted_up(Bytes16 bytes) {
    const Bytes16 zeros = {};
    return __builtin_shufflevector(bytes, zeros, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
}

// The number that sixteen digit values (0 to 9, the first the most
// significant) spell, joined pairwise in multiply-adds of 16-bit lanes.
inline uint64_t sixteen_digits_value(Bytes16 digits) {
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
    return static_cast<uint64_t>(static_cast<uint32_t>(eights[0])) * 100000000 + static_cast<uint32_t>(eights[1]);
}
#endif
