// The little-endian store and load: exact bytes whatever the host's order,
// at every alignment, and nothing written outside the four bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "text/little_endian.h"

namespace {

struct ByteOrderCase {
    uint32_t value;
    std::array<unsigned char, 4> bytes;  // lowest byte first
};

constexpr ByteOrderCase CASES[] = {
    {0x00000000U, {0x00, 0x00, 0x00, 0x00}}, {0x00000001U, {0x01, 0x00, 0x00, 0x00}},
    {0x01020304U, {0x04, 0x03, 0x02, 0x01}}, {0x80000000U, {0x00, 0x00, 0x00, 0x80}},
    {0xFFFFFFFFU, {0xFF, 0xFF, 0xFF, 0xFF}}, {0x00130000U, {0x00, 0x00, 0x13, 0x00}},
    {0xFFFE7960U, {0x60, 0x79, 0xFE, 0xFF}},  // -100000 as a record value
};

TEST(LittleEndian, StoresAndLoadsTheLowestByteFirstAtEveryAlignment) {
    for (const ByteOrderCase& c : CASES) {
        for (int offset = 0; offset < 4; ++offset) {
            std::array<unsigned char, 12> room;
            room.fill(0xA5);
            store_little_endian_32(room.data() + 1 + offset, c.value);
            for (int i = 0; i < static_cast<int>(room.size()); ++i) {
                int field = i - 1 - offset;
                unsigned char expected = field >= 0 && field < 4 ? c.bytes[field] : 0xA5;
                EXPECT_EQ(room[i], expected) << std::hex << c.value << " at offset " << offset << ", byte " << i;
            }
            EXPECT_EQ(load_little_endian_32(room.data() + 1 + offset), c.value) << std::hex << c.value;
        }
        EXPECT_EQ(load_little_endian_32(c.bytes.data()), c.value) << std::hex << c.value;
    }
}

}  // namespace
