// A text argument that may instead be a single character code: codes 0 to
// 255 stand for the one-character text of that code (0 for the empty text);
// any other value is the address of a NUL-terminated text.
#pragma once

#include <cstdint>

struct TextArg {
    uintptr_t word = 0;

    TextArg() = default;
    TextArg(const char* text) : word(reinterpret_cast<uintptr_t>(text)) {}  // NOLINT: implicit by design

    static TextArg code(uint8_t character) {
        TextArg arg;
        arg.word = character;
        return arg;
    }
    static TextArg from_word(uintptr_t word) {
        TextArg arg;
        arg.word = word;
        return arg;
    }

    bool is_code() const { return word <= 255; }
    uint8_t code_value() const { return static_cast<uint8_t>(word); }
    char* text() const { return reinterpret_cast<char*>(word); }
};

// The one-character text of a code, built in the caller's frame.
struct CodeText {
    char bytes[2];
};

// The readable text an argument stands for, with no descrambling: a code
// becomes its one-character text in room.
inline const char* plain_text_of(TextArg arg, CodeText& room) {
    if (!arg.is_code()) return arg.text();
    room.bytes[0] = static_cast<char>(arg.code_value());
    room.bytes[1] = '\0';
    return room.bytes;
}
