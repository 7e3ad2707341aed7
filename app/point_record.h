// The output record: a type byte, the record's total length, two
// fixed-point values and a NUL-terminated label, little-endian, unaligned.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint8_t RECORD_TYPE_POINT = 2;
inline constexpr uint32_t RECORD_FIXED_BYTES = 14;  // 1 + 4 + 4 + 4 + the NUL
inline constexpr int32_t FIXED_POINT_PLACES = 5;
inline constexpr int32_t LINE_CAPACITY = 1024;

struct PointRecord {
    uint8_t type;
    uint32_t total_length;
    int32_t first_value;
    int32_t second_value;
    const char* label;  // label_length characters, not necessarily followed by a NUL
    int32_t label_length;
    const char* readable;  // every byte from label up to it may be read
};

PointRecord make_point_record(int32_t first_value, int32_t second_value, const char* label, int32_t label_length,
                              const char* readable);

// The record's bytes at `at`, where total_length bytes (and the STAGED_SLACK
// behind them) may be written: each multi-byte field little-endian, the label
// with a NUL.
void fill_point_record(unsigned char* at, const PointRecord& record);

// The record, each multi-byte field little-endian, the label with a NUL:
// staged whole where standard output is staged, else in five writes, one per
// field. The label is shorter than LINE_CAPACITY.
void write_point_record(platform::Handle handle, const PointRecord& record);
