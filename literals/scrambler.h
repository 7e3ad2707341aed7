// The stored form of fixed texts, made while compiling: a marker byte, one
// scrambled byte per character and a NUL. Descrambling (descramble.h) is the
// exact inverse; both share the key generator defined here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrambler {

// A 16-bit linear congruential generator, restarted from the seed for every text.
inline constexpr uint32_t SEED = 0x5A17;
inline constexpr uint32_t MULTIPLIER = 25173;
inline constexpr uint32_t ADDEND = 13849;
inline constexpr uint32_t MODULUS = 251;

inline constexpr uint8_t MARKER_BASE = 0x80;
inline constexpr uint8_t MARKER_LAST = 0x9F;
inline constexpr uint8_t CHECK_MASK = 0x1F;

// Not constexpr: calling one while compiling stops the build with its name as the reason.
void fixed_text_holds_a_nul();
void fixed_text_begins_in_marker_range();

constexpr uint32_t next_state(uint32_t state) { return (state * MULTIPLIER + ADDEND) % 65536; }
constexpr uint8_t key_of(uint32_t state) { return static_cast<uint8_t>(state % MODULUS); }

// Stored form of a text of Size - 1 characters: Size + 1 bytes.
template <size_t Size>
struct StoredText {
    char bytes[Size + 1];
};

template <size_t Size>
consteval StoredText<Size> scramble(const char (&plain)[Size]) {
    static_assert(Size >= 2, "a scrambled text holds at least one character");
    StoredText<Size> stored{};
    uint32_t state = SEED;
    uint8_t check = 0;
    for (size_t i = 0; i + 1 < Size; ++i) {
        if (plain[i] == '\0') fixed_text_holds_a_nul();
        state = next_state(state);
        uint8_t key = key_of(state);
        uint8_t sum = static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) + key);
        // A zero would end the stored text early; the key itself stands in.
        uint8_t scrambled = sum == 0 ? key : sum;
        stored.bytes[i + 1] = static_cast<char>(scrambled);
        check = static_cast<uint8_t>(check ^ scrambled);
    }
    uint8_t first = static_cast<uint8_t>(plain[0]);
    if (first >= MARKER_BASE && first <= MARKER_LAST) fixed_text_begins_in_marker_range();
    stored.bytes[0] = static_cast<char>(MARKER_BASE + (check & CHECK_MASK));
    stored.bytes[Size] = '\0';
    return stored;
}

}  // namespace scrambler
