// Values as little-endian bytes at any address: the byte order of everything
// the program writes or reads, whatever the host's own, and the order in
// which a word of text is scanned. Byte by byte, so neither the host's order
// nor an alignment can creep in (compilers turn these into plain loads and
// stores, byte-swapped on a big-endian host).
#pragma once

#include <cstdint>

inline void store_little_endian_32(unsigned char* at, uint32_t value) {
    for (int32_t i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t load_little_endian_32(const unsigned char* at) {
    uint32_t value = 0;
    for (int32_t i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// Eight bytes as one value, the first of them in its lowest bits.
inline uint64_t load_little_endian_64(const unsigned char* at) {
    uint64_t value = 0;
    for (int32_t i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}
