// A Windows command line split into its arguments as the C runtime splits
// it, in the program's own code: the Windows program reads its command line
// through KERNEL32 alone and links no runtime that would do it. No system
// call; kept apart so that the rules are tested on every build.
#pragma once

#include <cstdint>

namespace platform {

// Counts the arguments of line behind the program's name and copies the
// first into first (capacity bytes with its zero), or leaves first empty
// when there is none or it does not fit. The name ends at the next quote
// when it begins with one, else at a blank. Then, outside quotes, blanks
// (space, tab) part arguments; a quote starts or ends a quoted part; 2n
// backslashes before a quote stand for n and the quote does its work, 2n + 1
// for n and a quote of the argument's own; other backslashes are themselves.
inline uint32_t split_command_line(const char* line, char* first, uint32_t capacity) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    first[0] = '\0';
    if (*line == '"') {
        for (++line; *line != '\0' && *line != '"'; ++line) {
        }
        if (*line == '"') ++line;
    } else {
        while (*line != '\0' && !blank(*line)) ++line;
    }
    uint32_t count = 0;
    for (;;) {
        while (blank(*line)) ++line;
        if (*line == '\0') return count;
        uint32_t length = 0;
        bool fits = true;
        auto put = [&](char c) {
            if (count != 0) return;
            if (length + 1 < capacity) {
                first[length++] = c;
            } else {
                fits = false;
            }
        };
        bool quoted = false;
        while (*line != '\0' && (quoted || !blank(*line))) {
            uint32_t backslashes = 0;
            while (*line == '\\') {
                ++backslashes;
                ++line;
            }
            if (*line == '"') {
                for (uint32_t i = 0; i < backslashes / 2; ++i) put('\\');
                if (backslashes % 2 == 1) {
                    put('"');
                } else {
                    quoted = !quoted;
                }
                ++line;
                continue;
            }
            for (uint32_t i = 0; i < backslashes; ++i) put('\\');
            if (*line != '\0' && (quoted || !blank(*line))) put(*line++);
        }
        if (count == 0) first[fits ? length : 0] = '\0';
        ++count;
    }
}

}  // namespace platform
