// The record stream as the rules make it, shared by the unit and end-to-end
// suites: where each record starts, which line it came from, and which of
// its five field writes holds a given output byte, so that a short write's
// figures and the input left behind it follow from the rules, not from a run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One converted line: where its line ends in the input, where its record
// starts in the output, and its label's size.
struct StreamRecord {
    size_t line_end;
    size_t record_start;
    size_t label_size;
};

// What the record's own write of the field holding output byte `limit`
// would report once no more than `limit` bytes fit: the bytes it asked for
// and those that fitted, and the end of its record's line. Nothing happens
// when the whole output fits (line_end is then the input's size).
struct FieldShortfall {
    bool happens = false;
    size_t record = 0;
    size_t requested = 0;
    size_t written = 0;
    size_t line_end = 0;
};

inline FieldShortfall field_short_at(const std::vector<StreamRecord>& records, size_t input_size, size_t limit) {
    for (size_t index = 0; index < records.size(); ++index) {
        const StreamRecord& converted = records[index];
        const size_t field_sizes[] = {1, 4, 4, 4, converted.label_size + 1};
        size_t start = converted.record_start;
        for (size_t size : field_sizes) {
            if (start + size > limit) return {true, index, size, limit - start, converted.line_end};
            start += size;
        }
    }
    return {false, records.size(), 0, 0, input_size};
}

// Byte strings of megabytes compared without printing them: sizes and the first difference.
inline testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference is at byte " << at;
}
