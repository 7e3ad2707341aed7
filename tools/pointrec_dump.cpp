// pointrec-dump: prints a point record stream, one line per record, and says
// where a stream is truncated or malformed.
//
//   pointrec-dump < records.bin
//
// Each line: the first value, the second value (five decimal places) and the
// label in double quotes, with backslash, double quote, control bytes and
// bytes 0x80 to 0xFF written as escapes. Exit status 0 for a sound stream,
// 1 at the first fault (after the records before it).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "text/little_endian.h"

namespace {

constexpr uint8_t RECORD_TYPE_POINT = 2;
constexpr uint32_t FIXED_BYTES = 14;  // type, length, two values, the NUL

uint32_t little_endian(const std::string& stream, size_t at) {
    return load_little_endian_32(reinterpret_cast<const unsigned char*>(stream.data() + at));
}

std::string fixed_point(uint32_t raw) {
    int64_t value = static_cast<int32_t>(raw);
    int64_t magnitude = value < 0 ? -value : value;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%05lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100000),
                  static_cast<long long>(magnitude % 100000));
    return text;
}

std::string quoted(const std::string& label) {
    std::string out = "\"";
    for (unsigned char byte : label) {
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

int fault(size_t record, size_t at, const std::string& what) {
    std::cerr << "pointrec-dump: record " << record << " at byte " << at << ": " << what << "\n";
    return 1;
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string stream((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    size_t at = 0;
    size_t record = 1;
    for (; at < stream.size(); ++record) {
        auto type = static_cast<unsigned char>(stream[at]);
        if (type != RECORD_TYPE_POINT) {
            return fault(record, at, "type byte is " + std::to_string(type) + ", not 2");
        }
        if (stream.size() - at < FIXED_BYTES) {
            return fault(record, at, "the stream ends inside the record's fixed fields");
        }
        uint32_t length = little_endian(stream, at + 1);
        if (length < FIXED_BYTES) {
            return fault(record, at, "length " + std::to_string(length) + " is below the 14 fixed bytes");
        }
        size_t label_end = stream.find('\0', at + 13);
        size_t record_end = at + length;
        if (label_end == std::string::npos) {
            return fault(record, at, "the label has no terminating NUL before the stream ends");
        }
        if (label_end + 1 != record_end) {
            std::string label_length = std::to_string(label_end - at - 13);
            if (record_end > stream.size()) {
                return fault(record, at,
                             "the stream ends inside the record (length " + std::to_string(length) + ", " +
                                 std::to_string(stream.size() - at) + " bytes left)");
            }
            return fault(record, at,
                         "length " + std::to_string(length) + " disagrees with a label of " + label_length +
                             " characters (" + std::to_string(label_end - at - 13 + FIXED_BYTES) + " expected)");
        }
        std::cout << fixed_point(little_endian(stream, at + 5)) << ' ' << fixed_point(little_endian(stream, at + 9))
                  << ' ' << quoted(stream.substr(at + 13, label_end - at - 13)) << '\n';
        at = record_end;
    }
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
