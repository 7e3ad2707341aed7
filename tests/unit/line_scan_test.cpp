// The scans for line breaks: the first LF or CR wherever it falls in a word
// or a block of marks, from any offset, whatever the bytes around it (bytes
// one off a break, high bytes, NUL), on either byte order, with the bytes
// before it copied; and lines taken out of input in pieces, however the
// input is handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/line_scan.h"
#include "text/little_endian.h"

namespace {

TEST(LineScan, FindsTheFirstBreakAtEveryOffsetAndCopiesWhatPrecedesIt) {
    // Neighbours of LF (0x0A) and CR (0x0D), the same with the high bit set, and NUL.
    const std::string fillers[] = {std::string("\x09\x0B\x0C\x0E", 4), std::string("\x8A\x8D\xFF\x80", 4),
                                   std::string("ab\0c", 4), std::string("\x01\x02\x7F\x20", 4)};
    for (const std::string& filler : fillers) {
        for (char line_break : {'\n', '\r'}) {
            for (size_t length = 0; length <= 40; ++length) {
                for (size_t at = 0; at <= length; ++at) {
                    std::string source;
                    for (size_t i = 0; i < length; ++i) source += filler[(i * 3 + at) % filler.size()];
                    // A second break behind the first must not be the one found.
                    if (at < length) source[at] = line_break;
                    if (at + 3 < length) source[at + 3] = line_break == '\n' ? '\r' : '\n';
                    std::string destination(length, '#');
                    uint32_t found =
                        copy_to_line_break(destination.data(), source.data(), static_cast<uint32_t>(length));
                    ASSERT_EQ(found, at) << "length " << length << ", break at " << at;
                    EXPECT_EQ(destination.substr(0, at), source.substr(0, at)) << "length " << length;
                }
            }
        }
    }
}

// The reference: the first LF or CR at from or behind it, before end.
uint32_t first_break(const std::string& bytes, uint32_t from, uint32_t end) {
    for (uint32_t at = from; at < end; ++at) {
        if (bytes[at] == '\n' || bytes[at] == '\r') return at;
    }
    return end;
}

TEST(LineScan, MarkedBreaksAreFoundFromEveryOffsetAndNoneAtTheEndOrBehindIt) {
    // Breaks near and far apart, among their neighbours and high bytes, and
    // breaks behind the end that must never be found.
    const uint32_t size = 4 * MARKED_BYTES;
    for (uint32_t pattern = 0; pattern < 6; ++pattern) {
        std::string bytes(size + MARKED_BYTES, '\n');
        for (uint32_t i = 0; i < size; ++i) {
            const char fillers[] = {'\x09', '\x0B', '\x0C', '\x0E', '\x8A', '\x8D', 'a', '\0'};
            bytes[i] = fillers[(i * 7 + pattern) % 8];
            const uint32_t gap = pattern == 0 ? 3 : pattern * 37;
            if (i % gap == gap - 1) bytes[i] = i % 2 == 0 ? '\n' : '\r';
        }
        for (uint32_t end : {0U, 1U, 63U, 64U, 65U, 127U, 128U, 200U, size}) {
            for (uint32_t start : {0U, 1U, 31U, 63U, 64U, 100U}) {
                if (start > end) continue;
                std::vector<uint64_t> marks(end / MARKED_BYTES + 2, ~uint64_t{0});
                mark_line_breaks(marks.data(), bytes.data(), start, end);
                for (uint32_t from = start; from <= end; ++from) {
                    ASSERT_EQ(next_line_break(marks.data(), from, end), first_break(bytes, from, end))
                        << "pattern " << pattern << ", marked from " << start << " to " << end << ", from " << from;
                    // A search may stop short of the marking's end: no break at its end or behind it.
                    for (uint32_t stop : {from, from + 1, from + 2, from + 63, from + 64, from + 65, from + 130}) {
                        if (stop > end) continue;
                        ASSERT_EQ(next_line_break(marks.data(), from, stop), first_break(bytes, from, stop))
                            << "pattern " << pattern << ", marked to " << end << ", from " << from << " to " << stop;
                    }
                }
            }
        }
    }
}

struct PieceCase {
    std::string input;
    uint32_t room;
    std::vector<std::string> lines;  // the last one may end without LF
};

// Feeds input in chunks of every size, as the window hands its bytes out.
std::vector<std::string> take_lines(const std::string& input, uint32_t room, size_t chunk) {
    std::vector<std::string> lines;
    std::string line(room, '#');
    LinePiece piece = {0, false};
    size_t at = 0;
    while (at < input.size()) {
        size_t end = std::min(input.size(), at + chunk);
        while (at < end) {
            at += take_line_bytes(piece, line.data(), room, input.data() + at, static_cast<uint32_t>(end - at));
            if (piece.complete) {
                lines.push_back(line.substr(0, piece.length));
                piece = {0, false};
            }
        }
    }
    if (piece.length > 0) lines.push_back(line.substr(0, piece.length));
    return lines;
}

TEST(LineScan, LinesEndAtLfWithoutTheirCrsAndInPiecesOfTheRoom) {
    const PieceCase cases[] = {
        {"ab\ncd\n", 8, {"ab", "cd"}},
        {"a\rb\r\nc", 8, {"ab", "c"}},
        {"\n\n", 8, {"", ""}},
        {"\r\r\r", 8, {}},
        {"abcdefg\n", 3, {"abc", "def", "g"}},
        // A full piece leaves its LF behind: the next line is empty.
        {"abc\nd\n", 3, {"abc", "", "d"}},
        {"ab\rc\n", 3, {"abc", ""}},
        {"abcdef", 3, {"abc", "def"}},
        {std::string("a\0b\n", 4), 8, {std::string("a\0b", 3)}},
    };
    for (const PieceCase& test : cases) {
        for (size_t chunk = 1; chunk <= test.input.size(); ++chunk) {
            EXPECT_EQ(take_lines(test.input, test.room, chunk), test.lines)
                << "input of " << test.input.size() << " bytes, room " << test.room << ", chunks of " << chunk;
        }
    }
}

TEST(LineScan, EightBytesLoadWithTheFirstLowest) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(load_little_endian_64(bytes), 0x8807060504030201ULL);
}

}  // namespace
