// Integer renderers: the bare digits of a 64-bit value, given as its low and
// high 32-bit words, followed by a NUL. No prefix, grouping or padding.
#pragma once

#include <cstdint>

// The room each renderer needs at its destination: its longest result and the NUL.
inline constexpr int32_t SIGNED_ROOM = 21;    // "-9223372036854775808"
inline constexpr int32_t UNSIGNED_ROOM = 21;  // "18446744073709551615"
inline constexpr int32_t HEX_ROOM = 17;       // 16 digits, from HEX_DIGITS
inline constexpr int32_t BINARY_ROOM = 65;    // 64 digits
// Room for whichever renderer.
inline constexpr int32_t RENDER_ROOM = BINARY_ROOM;

void render_signed(uint32_t low, uint32_t high, char* destination);
void render_unsigned(uint32_t low, uint32_t high, char* destination);
void render_hex(uint32_t low, uint32_t high, char* destination);
void render_binary(uint32_t low, uint32_t high, char* destination);
