// Showing values and bytes, and writing a record back as an input line.
#include "tools/record_text.h"

#include <cstdio>

#include "app/line_fields.h"
#include "app/point_record.h"
#include "text/line_scan.h"
#include "text/scan.h"

std::string fixed_point_text(int32_t value) {
    // In 64 bits: the magnitude of the lowest value does not fit 32.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%05lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100000),
                  static_cast<long long>(magnitude % 100000));
    return text;
}

std::string quoted_text(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char byte : bytes) {
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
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

std::string shown_record(int32_t first_value, int32_t second_value, std::string_view label) {
    return fixed_point_text(first_value) + " " + fixed_point_text(second_value) + " " + quoted_text(label);
}

std::string csv_field(std::string_view bytes) {
    if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
    std::string out = "\"";
    for (char byte : bytes) {
        if (byte == '"') out += '"';
        out += byte;
    }
    return out + "\"";
}

namespace {

// The length of the valid UTF-8 sequence that opens bytes, or 0 when none
// does (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut short).
size_t utf8_sequence_length(std::string_view bytes) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the byte behind the lead
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t at = 2; at < length; ++at) {
        if (byte(at) < 0x80 || byte(at) > 0xbf) return 0;
    }
    return length;
}

}  // namespace

std::string json_string(std::string_view bytes) {
    std::string out = "\"";
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at]);
        const size_t length = utf8_sequence_length(bytes.substr(at));
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        ++at;
    }
    return out + "\"";
}

std::string counted(uint64_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

namespace {

// Whether the program takes text, followed by an LF, as one line of exactly
// these bytes (a full piece leaves only an empty line behind it).
bool reads_as_one_line(const std::string& text) {
    char line[LINE_CAPACITY];
    LinePiece piece = {0, false};
    uint32_t consumed =
        text.empty() ? 0
                     : take_line_bytes(piece, line, LINE_CAPACITY - 1, text.data(), static_cast<uint32_t>(text.size()));
    return consumed == text.size() && std::string_view(line, piece.length) == text;
}

bool has_blank(std::string_view label) {
    for (char character : label) {
        if (is_blank(character)) return true;
    }
    return false;
}

// The value with no more characters than the program needs: "-.5" for -0.50000.
std::string shortest_number_text(int32_t value) {
    std::string text = fixed_point_text(value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    size_t zero = text[0] == '-' ? 1 : 0;
    if (text.size() > zero + 2 && text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
    return text == "-0" || text.empty() ? "0" : text;
}

// The line as it reads best, or, for a long label, in the fewest characters:
// the values cut short and a quoted label left open (it then runs to the
// line's end).
std::string candidate_line(int32_t first_value, int32_t second_value, std::string_view label, bool shortest) {
    std::string text = shortest ? shortest_number_text(first_value) + " " + shortest_number_text(second_value) + " "
                                : fixed_point_text(first_value) + " " + fixed_point_text(second_value) + " ";
    bool bare = !label.empty() && label[0] != '"' && !has_blank(label);
    return text + (bare ? std::string(label) : "\"" + std::string(label) + (shortest ? "" : "\""));
}

bool gives_back(const std::string& text, int32_t first_value, int32_t second_value, std::string_view label) {
    if (!reads_as_one_line(text)) return false;
    LineFields fields = read_line_fields(text.c_str());
    return fields.missing == LineField::none && fields.first_value == first_value &&
           fields.second_value == second_value &&
           std::string_view(fields.label, static_cast<size_t>(fields.label_length)) == label;
}

}  // namespace

bool record_as_line(int32_t first_value, int32_t second_value, std::string_view label, std::string* line) {
    for (bool shortest : {false, true}) {
        std::string text = candidate_line(first_value, second_value, label, shortest);
        if (gives_back(text, first_value, second_value, label)) {
            *line = text;
            return true;
        }
    }
    return false;
}
