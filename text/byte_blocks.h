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
#endif
