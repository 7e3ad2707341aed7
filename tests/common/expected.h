// What the program is expected to write, built from the rules and from the
// fixed texts themselves (never from a copy of their wording).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "format/format.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"

// The readable wording of a fixed text.
inline std::string plain(char* fixed_text) { return descramble_literal(fixed_text).text(); }

// Text as written to a stream: every LF as CR LF.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string banner() { return crlf(plain(BANNER_TEXT_1) + plain(BANNER_TEXT_2)); }

// The summary for a count, from the fixed text's own directives.
inline std::string summary(int64_t count) {
    char message[256];
    format_text(message, sizeof message, SUMMARY_FORMAT, count);
    return crlf(message);
}

// One record, field by field, little-endian.
inline std::string record(int32_t first, int32_t second, const std::string& label) {
    std::string out(1, '\x02');
    auto put32 = [&out](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
    };
    put32(static_cast<uint32_t>(label.size()) + 14);
    put32(static_cast<uint32_t>(first));
    put32(static_cast<uint32_t>(second));
    return out + label + '\0';
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

// The lines of a text, without their LF.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
