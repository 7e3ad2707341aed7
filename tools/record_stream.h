// Reading a point record stream as it arrives: each record handed out as soon
// as its NUL is in, the first fault named. Only the record being read is
// held, so memory does not grow with the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StreamRecord {
    int32_t first_value;
    int32_t second_value;
    std::string label;
};

struct RecordStream {
    uint64_t record_number = 1;  // of the record being read, from 1
    uint64_t record_start = 0;   // its first byte's offset in the stream
    unsigned char fixed[13] = {};
    size_t fixed_count = 0;
    uint64_t label_seen = 0;      // label bytes so far; those past the length's word are counted, not kept
    unsigned char nul_place = 0;  // the byte where the length puts the NUL, once it is in
    std::string label;
    std::string fault;  // empty while the stream is sound
};

// Takes count bytes of the stream and appends the records they complete.
// False at the first fault (stream.fault says it); later bytes are not read.
bool take_record_bytes(RecordStream& stream, const unsigned char* bytes, size_t count,
                       std::vector<StreamRecord>& records);

// The stream has ended: false when it ends inside a record.
bool end_record_stream(RecordStream& stream);
