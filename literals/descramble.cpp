// Descrambling: the inverse of the compile-time scrambler.
#include "literals/descramble.h"

#include "literals/fixed_texts.h"
#include "literals/scrambler.h"

// Turns a stored text back into readable characters where it lies. descramble_literal filters by
// first byte and table address, and descramble_stored then tests the whole text before it changes
// a byte. The result no longer begins in the marker range, so a second call leaves it alone.
void descramble_stored(char* stored) {
    auto* bytes = reinterpret_cast<unsigned char*>(stored);
    unsigned char marker = bytes[0];
    if (marker < scrambler::MARKER_BASE || marker > scrambler::MARKER_LAST) return;
    if (bytes[1] == 0) return;  // a marker alone is no stored text
    unsigned char check = 0;
    int32_t count = 0;
    while (bytes[count + 1] != 0) {
        check = static_cast<unsigned char>(check ^ bytes[count + 1]);
        ++count;
    }
    if ((check & scrambler::CHECK_MASK) != (marker & scrambler::CHECK_MASK)) return;
    uint32_t state = scrambler::SEED;
    for (int32_t i = 1; i <= count; ++i) {
        state = scrambler::next_state(state);
        unsigned char key = scrambler::key_of(state);
        unsigned char scrambled = bytes[i];
        // Writing one place behind the read drops the marker. A byte equal to its key stands for a
        // sum of zero: with key 23, character 233 was stored as 23 and comes back as 256 - 23 =
        // 233.
        bytes[i - 1] =
            scrambled == key ? static_cast<unsigned char>(256 - key) : static_cast<unsigned char>(scrambled - key);
    }
    bytes[count] = 0;
}

TextArg descramble_literal(TextArg text) {
    if (text.is_code()) return text;
    char* stored = text.text();
    // The first byte decides cheaply for every plain or already readable text.
    auto first = static_cast<unsigned char>(stored[0]);
    if (first < scrambler::MARKER_BASE || first > scrambler::MARKER_LAST) return text;
    if (is_scrambled_fixed_text(stored)) descramble_stored(stored);
    return text;
}
