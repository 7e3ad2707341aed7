// Fuzz target: pointrec-dump's record reader. The first byte chooses how the
// rest is cut into chunks; the records and the fault must not depend on it,
// and the records found, written again field by field, must be the stream's
// bytes in front of the fault (all of them for a sound stream).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/point_record.h"
#include "text/little_endian.h"
#include "tools/record_stream.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// What one pass over the stream found. fault_start is the stream's record_start when the pass
// ended, and is used as an offset only if sound is false.
struct Reading {
    std::vector<StreamRecord> records;
    bool sound;
    std::string fault;
    uint64_t fault_start;
};

// The chunk must be at least 1, or the loop would never advance. The last piece may be shorter: 10
// bytes in chunks of 4 are taken as 4, 4 and 2.
Reading read_in_chunks(const unsigned char* bytes, size_t size, size_t chunk) {
    RecordStream stream;
    Reading reading = {{}, true, "", 0};
    for (size_t at = 0; at < size && reading.sound; at += chunk) {
        reading.sound = take_record_bytes(stream, bytes + at, std::min(chunk, size - at), reading.records);
    }
    // The end is announced only if every piece was accepted, so an earlier fault stays the one
    // reported; this call can still find the stream unsound.
    if (reading.sound) reading.sound = end_record_stream(stream);
    reading.fault = stream.fault;
    reading.fault_start = stream.record_start;
    return reading;
}

std::string written_again(const std::vector<StreamRecord>& records) {
    std::string stream;
    for (const StreamRecord& record : records) {
        // One type byte and three 4-byte numbers at offsets 1, 5 and 9; the label and its NUL
        // follow, so a one-letter label makes a record of 15 bytes.
        unsigned char fixed[13];
        fixed[0] = RECORD_TYPE_POINT;
        store_little_endian_32(fixed + 1, static_cast<uint32_t>(record.label.size() + RECORD_FIXED_BYTES));
        // The cast keeps a negative value's bit pattern: -1 is written as four FF bytes.
        store_little_endian_32(fixed + 5, static_cast<uint32_t>(record.first_value));
        store_little_endian_32(fixed + 9, static_cast<uint32_t>(record.second_value));
        stream.append(reinterpret_cast<const char*>(fixed), sizeof fixed);
        stream += record.label;
        stream += '\0';
    }
    return stream;
}

bool same_records(const std::vector<StreamRecord>& first, const std::vector<StreamRecord>& second) {
    // Equal sizes are needed before the loop, which indexes both vectors by the first one's size.
    if (first.size() != second.size()) return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i].first_value != second[i].first_value || first[i].second_value != second[i].second_value ||
            first[i].label != second[i].label) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The chunk runs from 1 to 32 bytes: a first byte of 33 gives 2. Chunks this small cut inside
    // the numbers and labels of records.
    const size_t chunk = 1 + data[0] % 32;
    const unsigned char* stream = data + 1;
    const size_t length = size - 1;
    Reading whole = read_in_chunks(stream, length, length == 0 ? 1 : length);
    Reading chunked = read_in_chunks(stream, length, chunk);
    require(whole.sound == chunked.sound && whole.fault == chunked.fault && whole.fault_start == chunked.fault_start);
    require(same_records(whole.records, chunked.records));
    require(whole.sound == whole.fault.empty());
    std::string again = written_again(whole.records);
    // With a fault, only the records before it can be rebuilt: if two 15-byte records precede the
    // faulty one, fault_start is 30 and just those 30 bytes are compared.
    const size_t sound_bytes = whole.sound ? length : static_cast<size_t>(whole.fault_start);
    require(again.size() == sound_bytes &&
            again.compare(0, again.size(), reinterpret_cast<const char*>(stream), sound_bytes) == 0);
    // The comparison above can't show this: written_again takes the length from the label's size,
    // so a label holding a NUL would still give back the same bytes.
    for (const StreamRecord& record : whole.records) require(record.label.find('\0') == std::string::npos);
    return 0;
}
