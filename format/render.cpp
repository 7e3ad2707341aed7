// Integer renderers: digits are made right to left in a local buffer, then
// copied out.
#include "format/render.h"

#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "text/primitives.h"

namespace {

uint64_t join(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

// The longest digit string of any renderer (64 binary digits) and its NUL.
struct DigitBuffer {
    char bytes[BINARY_ROOM];
    int32_t first;  // index of the most significant digit made so far

    DigitBuffer() : bytes{}, first(sizeof bytes - 1) { bytes[first] = '\0'; }
    // A digit with no room left is dropped: a buffer too small shows as a
    // number cut short, never as a write in front of the buffer.
    void put_in_front(char digit) {
        if (first > 0) bytes[--first] = digit;
    }
    const char* digits() const { return bytes + first; }
};

}  // namespace

void render_signed(uint32_t low, uint32_t high, char* destination) {
    auto value = static_cast<int64_t>(join(low, high));
    if (value < 0) {
        *destination++ = '-';
    } else {
        value = -value;
    }
    // Working at or below zero keeps the lowest value representable.
    DigitBuffer buffer;
    do {
        int64_t quotient = value / 10;
        buffer.put_in_front(static_cast<char>('0' + (quotient * 10 - value)));
        value = quotient;
    } while (value != 0);
    txt_copy(destination, buffer.digits());
}

void render_unsigned(uint32_t low, uint32_t high, char* destination) {
    uint64_t value = join(low, high);
    DigitBuffer buffer;
    do {
        uint64_t quotient = value / 10;
        buffer.put_in_front(static_cast<char>('0' + (value - quotient * 10)));
        value = quotient;
    } while (value != 0);
    txt_copy(destination, buffer.digits());
}

void render_hex(uint32_t low, uint32_t high, char* destination) {
    const char* digit_table = descramble_literal(HEX_DIGITS).text();
    uint64_t value = join(low, high);
    DigitBuffer buffer;
    do {
        buffer.put_in_front(digit_table[value & 15]);
        value >>= 4;
    } while (value != 0);
    txt_copy(destination, buffer.digits());
}

void render_binary(uint32_t low, uint32_t high, char* destination) {
    uint64_t value = join(low, high);
    DigitBuffer buffer;
    do {
        buffer.put_in_front(static_cast<char>('0' + (value & 1)));
        value >>= 1;
    } while (value != 0);
    txt_copy(destination, buffer.digits());
}
