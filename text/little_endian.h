// 32-bit values as four little-endian bytes at any address: the byte order of
// everything the program writes or reads, whatever the host's own. Byte by
// byte, so neither the host's order nor an alignment can creep in.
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
