// Scrambled fixed texts: the stored form, descrambling in place, and what
// is never touched.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "literals/descramble.h"
#include "literals/fixed_text_list.h"
#include "literals/fixed_texts.h"
#include "literals/scrambler.h"
#include "text/primitives.h"

namespace {

struct Wording {
    const char* name;
    char* stored;                // the table's storage
    std::string plain;           // the wording as written in the source
    std::string scrambled_form;  // what the compiler made of it
    bool scrambled;
};

std::vector<Wording> all_wordings() {
    std::vector<Wording> all;
#define SCRAMBLED_WORDING(name, wording)                                             \
    {                                                                                \
        constexpr auto stored_form = scrambler::scramble(wording);                   \
        all.push_back({#name, name, wording, std::string(stored_form.bytes), true}); \
    }
#define PLAIN_WORDING(name, wording) all.push_back({#name, name, wording, wording, false});
    POINTREC_FIXED_TEXTS(SCRAMBLED_WORDING, PLAIN_WORDING)
#undef SCRAMBLED_WORDING
#undef PLAIN_WORDING
    return all;
}

TEST(Scrambler, StoredFormHasMarkerCheckAndNoZeroByte) {
    for (const Wording& w : all_wordings()) {
        if (!w.scrambled) continue;
        const std::string& stored = w.scrambled_form;
        ASSERT_EQ(stored.size(), w.plain.size() + 1) << w.name;  // a zero would have cut it short
        auto marker = static_cast<unsigned char>(stored[0]);
        EXPECT_GE(marker, 0x80) << w.name;
        EXPECT_LE(marker, 0x9f) << w.name;
        unsigned char check = 0;
        for (size_t i = 1; i < stored.size(); ++i) check ^= static_cast<unsigned char>(stored[i]);
        EXPECT_EQ(check & 0x1f, marker & 0x1f) << w.name;
        EXPECT_EQ(stored.find(w.plain), std::string::npos) << w.name;
    }
}

// Stored forms worked out by hand from the generator: state = state × 25173
// + 13849 mod 65536 from 0x5A17, key = state mod 251 (keys 118, 27, 247, ...),
// each byte the character plus its key mod 256, behind the marker 0x80 + the
// low five bits of their XOR. Checked in the compiled table and in the binary.
TEST(Scrambler, StoredFormsMatchBytesWorkedOutByHand) {
    const struct {
        std::string name;
        std::string plain;
        std::string stored;
    } cases[] = {
        {"PLURAL_ENDING", "ies", "\x95\xdf\x80\x6a"},
        {"STDIN_DISPLAY_NAME", "standard input", "\x8a\xe9\x8f\x58\xbb\x4a\x6e\xee\xff\xc1\x24\x86\xef\x92\x84"},
    };
    std::ifstream file(POINTREC_BINARY, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 1000U) << POINTREC_BINARY;
    for (const auto& c : cases) {
        bool found = false;
        for (const Wording& w : all_wordings()) {
            if (w.name != c.name) continue;
            found = true;
            ASSERT_EQ(w.plain, c.plain) << "the wording changed; work the bytes out anew";
            EXPECT_EQ(w.scrambled_form, c.stored) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
        EXPECT_NE(image.find(c.stored + '\0'), std::string::npos) << c.name << " is not stored so in the binary";
    }
}

TEST(Scrambler, EveryFixedTextRoundTripsInAStorageLayoutOfItsOwn) {
    for (const Wording& w : all_wordings()) {
        if (!w.scrambled) continue;
        std::vector<char> storage(w.scrambled_form.begin(), w.scrambled_form.end());
        storage.push_back('\0');
        descramble_stored(storage.data());
        ASSERT_EQ(storage.size(), w.plain.size() + 2);
        EXPECT_EQ(std::string(storage.data(), w.plain.size()), w.plain) << w.name;
        EXPECT_EQ(storage[w.plain.size()], '\0') << w.name;      // the new NUL
        EXPECT_EQ(storage[w.plain.size() + 1], '\0') << w.name;  // the old terminator
    }
}

TEST(Descramble, FixedTextsBecomePlainOnceAndStaySo) {
    for (const Wording& w : all_wordings()) {
        TextArg result = descramble_literal(w.stored);
        EXPECT_EQ(result.text(), w.stored) << w.name;
        EXPECT_EQ(std::string(w.stored), w.plain) << w.name;
        std::vector<char> after(w.stored, w.stored + w.plain.size() + 2);
        descramble_literal(w.stored);
        EXPECT_EQ(std::vector<char>(w.stored, w.stored + w.plain.size() + 2), after) << w.name;
    }
}

// The primitives that read a text make a fixed text readable first, also
// when they are the first to touch it (its storage is put back in the stored
// form before each call, as a new process finds it).
TEST(Descramble, PrimitivesReadAFixedTextAsItsPlainText) {
    for (const Wording& w : all_wordings()) {
        if (!w.scrambled) continue;
        auto as_stored = [&w] {
            std::memcpy(w.stored, w.scrambled_form.c_str(), w.scrambled_form.size() + 1);
            return w.stored;
        };
        const std::string bracketed = "<" + w.plain + ">";
        std::vector<char> room(2 * w.plain.size() + 16, '\0');
        auto set_room = [&room](const std::string& text) { std::memcpy(room.data(), text.c_str(), text.size() + 1); };
        auto room_text = [&room] { return std::string(room.data()); };

        txt_copy(room.data(), as_stored());
        EXPECT_EQ(room_text(), w.plain) << "txt_copy " << w.name;
        set_room("<");
        txt_append(room.data(), as_stored());
        EXPECT_EQ(room_text(), "<" + w.plain) << "txt_append " << w.name;
        set_room("<>");
        txt_insert(room.data() + 1, as_stored());
        EXPECT_EQ(room_text(), bracketed) << "txt_insert " << w.name;
        set_room("<|>");
        EXPECT_EQ(txt_replace_all(room.data(), TextArg::code('|'), as_stored()), 1) << w.name;
        EXPECT_EQ(room_text(), bracketed) << "txt_replace_all, replacement " << w.name;
        set_room(bracketed);
        EXPECT_EQ(txt_replace_all(room.data(), as_stored(), TextArg::code('|')), 1) << w.name;
        EXPECT_EQ(room_text(), "<|>") << "txt_replace_all, text sought " << w.name;
        EXPECT_EQ(std::string(w.stored), w.plain) << w.name;
    }
}

TEST(Descramble, TextsOutsideTheTableAreNeverTouched) {
    // A copy of a stored form is as scrambled as the original but is no fixed text.
    constexpr auto stored_form = scrambler::scramble("copied away");
    char copy[sizeof stored_form.bytes];
    std::memcpy(copy, stored_form.bytes, sizeof copy);
    descramble_literal(copy);
    EXPECT_EQ(std::memcmp(copy, stored_form.bytes, sizeof copy), 0);
    // Input that happens to start in the marker range goes through every primitive unchanged.
    char label[16] = "\x85label";
    char destination[32];
    txt_copy(destination, label);
    EXPECT_STREQ(destination, "\x85label");
    EXPECT_EQ(txt_length(label), 6);
    EXPECT_STREQ(label, "\x85label");
    EXPECT_EQ(descramble_literal(TextArg::code(0x85)).word, 0x85U);
}

TEST(Descramble, BadStoredFormsAreLeftAsTheyAre) {
    // 0x80 alone would even pass the five-bit check (no bytes, XOR 0).
    for (const char* marker : {"\x85", "\x80"}) {
        char lone_marker[2] = {marker[0], '\0'};
        descramble_stored(lone_marker);
        EXPECT_STREQ(lone_marker, marker);
    }
    constexpr auto stored_form = scrambler::scramble("check me");
    char broken[sizeof stored_form.bytes];
    std::memcpy(broken, stored_form.bytes, sizeof broken);
    broken[0] = static_cast<char>(0x80 | ((broken[0] + 1) & 0x1f));  // wrong check bits
    std::string before(broken);
    descramble_stored(broken);
    EXPECT_EQ(std::string(broken), before);
    char plain[] = "\x7f plain \xa0";
    descramble_stored(plain);
    EXPECT_STREQ(plain, "\x7f plain \xa0");
}

TEST(Descramble, AScrambledByteEqualToItsKeyStandsForTheKeysComplement) {
    // The first key of the generator, and the character whose sum with it is 256.
    uint8_t key = scrambler::key_of(scrambler::next_state(scrambler::SEED));
    ASSERT_NE(key, 0);
    char storage[4] = {static_cast<char>(0x80 | (key & 0x1f)), static_cast<char>(key), 0, 0};
    descramble_stored(storage);
    EXPECT_EQ(static_cast<uint8_t>(storage[0]), static_cast<uint8_t>(256 - key));
    EXPECT_EQ(storage[1], '\0');
}

// Only the start of a scrambled text of the table is one: no other byte of
// the table (inside a stored text, a plain text, the table's end) is taken
// for a stored text.
TEST(Descramble, OnlyTheStartOfAScrambledTextIsAStoredText) {
    const auto* table = reinterpret_cast<const char*>(&fixed_text_table);
    std::vector<bool> starts(sizeof fixed_text_table + 1, false);
    for (const Wording& w : all_wordings()) {
        if (w.scrambled) starts[w.stored - table] = true;
    }
    for (size_t offset = 0; offset <= sizeof fixed_text_table; ++offset) {
        EXPECT_EQ(is_scrambled_fixed_text(table + offset), starts[offset]) << "offset " << offset;
    }
    for (const char* plain_text : {LINE_BREAK_TEXT, ENDING_ES, ENDING_S}) {
        EXPECT_FALSE(is_scrambled_fixed_text(plain_text)) << plain_text;
    }
    // A byte inside a stored text that looks like a marker is left alone, and
    // so is the stored text around it.
    bool marker_inside = false;
    for (const Wording& w : all_wordings()) {
        if (!w.scrambled) continue;
        std::memcpy(w.stored, w.scrambled_form.c_str(), w.scrambled_form.size() + 1);
        for (char* inside = w.stored + 1; *inside != '\0'; ++inside) {
            auto byte = static_cast<unsigned char>(*inside);
            if (byte < scrambler::MARKER_BASE || byte > scrambler::MARKER_LAST) continue;
            marker_inside = true;
            descramble_literal(inside);
            EXPECT_EQ(std::string(w.stored), w.scrambled_form) << w.name << " at " << inside - w.stored;
        }
        descramble_literal(w.stored);
        EXPECT_EQ(std::string(w.stored), w.plain) << w.name;
    }
    EXPECT_TRUE(marker_inside) << "no stored text holds a byte in the marker range";
}

TEST(Descramble, PlainFixedTextsAreNeverAltered) {
    descramble_literal(LINE_BREAK_TEXT);
    descramble_literal(ENDING_ES);
    descramble_literal(ENDING_S);
    EXPECT_STREQ(LINE_BREAK_TEXT, "\r\n");
    EXPECT_STREQ(ENDING_ES, "es");
    EXPECT_STREQ(ENDING_S, "s");
}

TEST(Binary, HoldsNoPlainWordingOfAScrambledText) {
    std::ifstream file(POINTREC_BINARY, std::ios::binary);
    ASSERT_TRUE(file.good()) << POINTREC_BINARY;
    std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 1000U);
    for (const Wording& w : all_wordings()) {
        if (!w.scrambled) continue;
        EXPECT_EQ(image.find(w.plain), std::string::npos) << w.name << " is readable in the binary";
    }
    // The check itself works: a plain text of the table is found.
    EXPECT_NE(image.find(std::string(scrambler::scramble("standard input").bytes)), std::string::npos);
}

}  // namespace
