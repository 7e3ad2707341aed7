// The line and number scans as one table, so that one fuzz target runs the
// same input through two builds of them and compares: the product's, which
// takes the SSE2 paths on x86-64, and the same sources built without them
// (tests/fuzz/portable_scans.cpp), the word-at-a-time paths that otherwise
// run only on the big-endian and 32-bit legs.
#pragma once

#include <cstdint>

namespace scan_paths {

// What read_line_fields answers, its field as a number.
struct Fields {
    int32_t missing;
    int32_t number_result;
    const char* first_end;
    const char* second_end;
    int32_t first_value;
    int32_t second_value;
    const char* label;
    int32_t label_length;
};

// What first_line_token answers.
struct LineToken {
    const char* begin;
    const char* text;
    const char* end;
    const char* last;
    bool operator==(const LineToken&) const = default;
};

struct ScanPath {
    void (*mark_line_breaks)(uint64_t* marks, const char* source, uint32_t from, uint32_t end);
    uint32_t (*next_line_break)(const uint64_t* marks, uint32_t from, uint32_t end);
    uint32_t (*copy_to_line_break)(char* destination, const char* source, uint32_t count);
    // take_line_bytes, with the piece's two members apart.
    uint32_t (*take_line_bytes)(uint32_t* length, bool* complete, char* line, uint32_t room, const char* source,
                                uint32_t available);
    Fields (*read_line_fields)(const char* line, const char* limit);
    // The same without lone digits tried first (see LineShapeGuess).
    Fields (*read_line_fields_generally)(const char* line, const char* limit);
    int32_t (*read_fixed_point_within)(const char* text, const char* limit, const char** end, int32_t places,
                                       int32_t* value);
    LineToken (*first_line_token)(const char* text, const char* limit);
};

// The scans built without their SSE2 paths.
extern const ScanPath PORTABLE;

}  // namespace scan_paths
