// Integer renderers: the bare digits of a 64-bit value, given as its low and
// high 32-bit words, followed by a NUL. No prefix, grouping or padding.
#pragma once

#include <cstdint>

// Room: 21 bytes ("-9223372036854775808" and the NUL).
void render_signed(uint32_t low, uint32_t high, char* destination);
// Room: 21 bytes ("18446744073709551615" and the NUL).
void render_unsigned(uint32_t low, uint32_t high, char* destination);
// Room: 17 bytes; the digits come from HEX_DIGITS.
void render_hex(uint32_t low, uint32_t high, char* destination);
// Room: 65 bytes.
void render_binary(uint32_t low, uint32_t high, char* destination);
