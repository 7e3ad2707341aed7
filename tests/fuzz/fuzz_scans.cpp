// Fuzz target: the line and number scans of the product build (SSE2 paths on
// x86-64) against the same scans built without them (portable_scans.cpp) on
// the same bytes: the line-break marks and the line ends found in them, the
// runs copied to a line break, lines taken in pieces, the fields of every
// line, numbers at every places, and the ends of labels. Where the host has
// no SSE2 both builds are the portable one; the direct checks still hold.
//
// The bytes: 0 how many bytes a piece of input hands out at a time (0: all);
// 1 the room of a line (0: the program's); 2 how far a near limit lies
// behind where a scan starts; 3- the text. The text is followed by a NUL, the
// end of every scan, and nothing else may be read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/line_fields.h"
#include "app/point_record.h"
#include "scan_paths.h"
#include "text/line_scan.h"
#include "text/scan.h"

#include "scan_path_table.inc"

namespace {

using scan_paths::ScanPath;

constexpr size_t CONTROL_BYTES = 3;
// Places past both ends of 0..9 are clamped; they are read too.
constexpr int32_t LEAST_PLACES = -1;
constexpr int32_t MOST_PLACES = FIXED_POINT_MAX_PLACES + 1;

const ScanPath& PRODUCT = SCAN_PATH;
const ScanPath& PORTABLE = scan_paths::PORTABLE;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_scans: %s\n", what);
    std::abort();
}

bool is_line_break(char character) { return character == '\n' || character == '\r'; }

struct Input {
    uint32_t chunk;
    uint32_t room;
    uint32_t reach;
    // The text and its NUL, in a block of exactly that size.
    std::vector<char> text;
    uint32_t size;  // without the NUL
};

// Marks of bytes [from, end) made by both builds, each from a copy of just
// the bytes before end, and checked against the bytes: words from the one
// holding from on say which bytes are LF or CR, and nothing at end or behind.
void check_marks(const Input& input, uint32_t from, uint32_t end) {
    const std::vector<char> bytes(input.text.begin(), input.text.begin() + end);
    const size_t words = end / MARKED_BYTES + 2;
    // Words in front of from's are left as they were.
    std::vector<uint64_t> product(words, 0x5a5a5a5a5a5a5a5aULL);
    std::vector<uint64_t> portable = product;
    PRODUCT.mark_line_breaks(product.data(), bytes.data(), from, end);
    PORTABLE.mark_line_breaks(portable.data(), bytes.data(), from, end);
    require(product == portable, "other line-break marks");
    for (size_t word = from / MARKED_BYTES; word < words; ++word) {
        uint64_t expected = 0;
        for (uint32_t bit = 0; bit < MARKED_BYTES; ++bit) {
            const size_t at = word * MARKED_BYTES + bit;
            if (at < end && is_line_break(bytes[at])) expected |= uint64_t{1} << bit;
        }
        require(product[word] == expected, "line-break marks that are not the bytes'");
    }
    // Every line end found from every place in them, up to end and short of it.
    uint32_t next_break = end;
    for (uint32_t at = end; at-- > from;) {
        if (is_line_break(bytes[at])) next_break = at;
        const uint32_t near_end = at + input.reach < end ? at + input.reach : end;
        for (uint32_t until : {end, near_end}) {
            const uint32_t found = PRODUCT.next_line_break(product.data(), at, until);
            require(found == PORTABLE.next_line_break(portable.data(), at, until), "another next line break");
            require(found == (next_break < until ? next_break : until), "a next line break that is not the first");
        }
    }
}

// Copies from every line's start, over all bytes and over a near count.
void check_copies(const Input& input) {
    const char* text = input.text.data();
    std::vector<char> product(input.size + 1);
    std::vector<char> portable(input.size + 1);
    for (uint32_t start = 0; start <= input.size; ++start) {
        if (start > 0 && !is_line_break(text[start - 1])) continue;
        const uint32_t left = input.size - start;
        for (uint32_t count : {left, input.reach < left ? input.reach : left}) {
            const uint32_t found = PRODUCT.copy_to_line_break(product.data(), text + start, count);
            require(found == PORTABLE.copy_to_line_break(portable.data(), text + start, count),
                    "another copy to a line break");
            uint32_t expected = 0;
            while (expected < count && !is_line_break(text[start + expected])) ++expected;
            require(found == expected, "a copy that does not end at the first line break");
            require(std::memcmp(product.data(), text + start, found) == 0 &&
                        std::memcmp(portable.data(), text + start, found) == 0,
                    "a copy of other bytes");
        }
    }
}

// The whole text taken as lines, input.chunk bytes handed out at a time;
// both builds take the same pieces of the same lines.
void check_taken_lines(const Input& input) {
    const char* text = input.text.data();
    std::vector<char> product(input.room);
    std::vector<char> portable(input.room);
    uint32_t product_length = 0, portable_length = 0;
    bool product_complete = false, portable_complete = false;
    uint32_t at = 0;
    while (at < input.size) {
        const uint32_t end = input.chunk == 0 || input.size - at < input.chunk ? input.size : at + input.chunk;
        while (at < end) {
            const uint32_t taken = PRODUCT.take_line_bytes(&product_length, &product_complete, product.data(),
                                                           input.room, text + at, end - at);
            require(taken == PORTABLE.take_line_bytes(&portable_length, &portable_complete, portable.data(), input.room,
                                                      text + at, end - at),
                    "other line bytes taken");
            require(product_length == portable_length && product_complete == portable_complete, "another line piece");
            require(std::memcmp(product.data(), portable.data(), product_length) == 0, "a line of other characters");
            at += taken;
            if (product_complete) {
                product_length = portable_length = 0;
                product_complete = portable_complete = false;
            }
        }
    }
}

void require_same_fields(const scan_paths::Fields& product, const scan_paths::Fields& portable) {
    require(product.missing == portable.missing && product.number_result == portable.number_result,
            "another missing field");
    require(product.first_end == portable.first_end && product.second_end == portable.second_end,
            "numbers that end elsewhere");
    require(product.first_value == portable.first_value && product.second_value == portable.second_value,
            "numbers of other values");
    require(product.label == portable.label && product.label_length == portable.label_length, "another label");
}

// The limit near a scan that starts at start and must not end before least.
const char* near_limit(const Input& input, uint32_t start, uint32_t least) {
    const uint32_t at = start + input.reach > least ? start + input.reach : least;
    return input.text.data() + (at < input.size + 1 ? at : input.size + 1);
}

// A line's fields from every line's start, every byte up to the text's
// end, or up to a near limit behind the line's end, readable.
void check_line_fields(const Input& input) {
    const char* text = input.text.data();
    const char* all = text + input.size + 1;
    for (uint32_t start = 0; start <= input.size; ++start) {
        if (start > 0 && !is_line_break(text[start - 1])) continue;
        uint32_t line_end = start;
        while (!ends_line_text(text[line_end])) ++line_end;
        for (const char* limit : {all, near_limit(input, start, line_end + 1)}) {
            require_same_fields(PRODUCT.read_line_fields(text + start, limit),
                                PORTABLE.read_line_fields(text + start, limit));
            require_same_fields(PRODUCT.read_line_fields_generally(text + start, limit),
                                PORTABLE.read_line_fields(text + start, limit));
        }
    }
}

// A number from every place a number may start (the text's start, behind
// anything that is no part of a number) at every places, and from every
// other place at one places, all bytes or a near limit readable.
void check_numbers(const Input& input) {
    const char* text = input.text.data();
    const char* all = text + input.size + 1;
    for (uint32_t start = 0; start <= input.size; ++start) {
        const char before = start > 0 ? text[start - 1] : ' ';
        const bool number_start = !is_digit(before) && before != '.' && before != '-';
        const int32_t one = LEAST_PLACES + static_cast<int32_t>(start % (MOST_PLACES - LEAST_PLACES + 1));
        for (int32_t places = number_start ? LEAST_PLACES : one; places <= (number_start ? MOST_PLACES : one);
             ++places) {
            for (const char* limit : {all, near_limit(input, start, start)}) {
                const char* product_end = nullptr;
                const char* portable_end = nullptr;
                int32_t product_value = 0x5a5a5a5a;
                int32_t portable_value = product_value;
                const int32_t result =
                    PRODUCT.read_fixed_point_within(text + start, limit, &product_end, places, &product_value);
                require(result == PORTABLE.read_fixed_point_within(text + start, limit, &portable_end, places,
                                                                   &portable_value),
                        "a number read with another result");
                require(product_end == portable_end, "a number that ends elsewhere");
                require(product_value == portable_value, "a number of another value");
            }
        }
    }
}

// The first token of a line's text from every place, as a plain model of
// the rules has it: blanks skipped up to the line's end; a quoted token runs
// to its closing quote or the line's end, any other to its first blank or NUL.
scan_paths::LineToken expected_token(const char* text) {
    const char* begin = text;
    while (is_blank(*begin) && !ends_line_text(*begin)) ++begin;
    if (ends_line_text(*begin)) return {};
    if (*begin != '"') {
        const char* end = begin;
        while (*end != '\0' && !is_blank(*end)) ++end;
        return {begin, begin, end, end - 1};
    }
    const char* end = begin + 1;
    while (*end != '"' && !ends_line_text(*end)) ++end;
    return {begin, begin + 1, end, *end == '"' ? end : end - 1};
}

void check_label_ends(const Input& input) {
    const char* text = input.text.data();
    const char* all = text + input.size + 1;
    for (uint32_t start = 0; start <= input.size; ++start) {
        for (const char* limit : {all, near_limit(input, start, start)}) {
            const scan_paths::LineToken token = PRODUCT.first_line_token(text + start, limit);
            require(token == PORTABLE.first_line_token(text + start, limit), "another first token of a line");
            require(token == expected_token(text + start), "a first token of a line against the rules");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CONTROL_BYTES) return 0;
    Input input;
    input.chunk = data[0];
    input.room = data[1] == 0 ? LINE_CAPACITY - 1 : data[1];
    input.reach = data[2];
    input.size = static_cast<uint32_t>(size - CONTROL_BYTES);
    input.text.assign(input.size + 1, '\0');
    std::memcpy(input.text.data(), data + CONTROL_BYTES, input.size);

    // The window marks what came behind what it had, from any place on.
    check_marks(input, 0, input.size);
    check_marks(input, input.reach < input.size ? input.reach : input.size, input.size);
    check_copies(input);
    check_taken_lines(input);
    check_line_fields(input);
    check_numbers(input);
    check_label_ends(input);
    return 0;
}
