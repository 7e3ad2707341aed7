// A text written in chunks with every LF as CR LF, through a write of the
// caller's choosing (one that reports a short write, or one that does not).
#pragma once

#include <cstdint>

#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "text/primitives.h"
#include "text/text_arg.h"

inline constexpr int32_t TEXT_CHUNK = 16384;

// write(bytes, count) returns the bytes written; the result is 0 when every
// chunk went out whole, else 1.
template <class Write>
int32_t write_translated(TextArg text, Write write) {
    CodeText room;
    const char* source = plain_text_of(descramble_literal(text), room);
    int32_t remaining = txt_length(source);
    int32_t result = 0;
    // A chunk of nothing but LF doubles in length.
    char translated[2 * TEXT_CHUNK + 1];
    while (remaining > 0) {
        int32_t chunk = remaining < TEXT_CHUNK ? remaining : TEXT_CHUNK;
        txt_copy_max(translated, source, chunk);
        int32_t line_breaks = txt_replace_all(translated, TextArg::code('\n'), LINE_BREAK_TEXT);
        int32_t length = chunk + line_breaks;
        if (write(static_cast<const void*>(translated), length) != length) result = 1;
        remaining -= TEXT_CHUNK;
        source += TEXT_CHUNK;
    }
    return result;
}
