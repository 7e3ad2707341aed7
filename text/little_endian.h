// Values as little-endian bytes at any address: the byte order of everything
// the program writes or reads, whatever the host's own, and the order in
// which a word of text is scanned. Byte by byte, so neither the host's order
// nor an alignment can creep in (compilers turn these into plain loads and
// stores, byte-swapped on a big-endian host).
#pragma once

#include <cstdint>

#include "platform/compiler.h"

inline void store_little_endian_32(unsigned char* at, uint32_t value) {
#if defined(_MSC_VER) || (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    POINTREC_COPY_BYTES(at, &value, 4);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const uint32_t swapped = __builtin_bswap32(value);
    POINTREC_COPY_BYTES(at, &swapped, 4);
#else
    for (int32_t i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
#endif
}

inline uint32_t load_little_endian_32(const unsigned char* at) {
    uint32_t value = 0;
    for (int32_t i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// Eight bytes as one value, the first of them in its lowest bits. A scan
// loads a word per step, so this one is spelled as the load it is wherever
// the host's byte order is known.
inline uint64_t load_little_endian_64(const unsigned char* at) {
#if defined(_MSC_VER) || (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    uint64_t value = 0;
    POINTREC_COPY_BYTES(&value, at, 8);
    return value;
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint64_t value = 0;
    POINTREC_COPY_BYTES(&value, at, 8);
    return __builtin_bswap64(value);
#else
    uint64_t value = 0;
    for (int32_t i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
#endif
}
