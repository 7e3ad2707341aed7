// Fuzz target: the text primitives and the descrambler on fuzzed texts and
// codes, each checked against a direct reading of its rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "literals/descramble.h"
#include "text/primitives.h"

namespace {

// Each run cuts the input into three texts, passes them to the primitives and compares the results
// with ones worked out by std::string or strncmp; the first mismatch aborts, which libFuzzer
// reports as a crash. The input's first two bytes serve twice, as ordinary content and as the
// choice of code arguments, insertion point and copy limit. The first text is reused by the later
// checks, so primitives that change a text in place get a copy with room of its own.
void require(bool condition) {
    if (!condition) std::abort();
}

// The texts of an input: three fields separated by 0x00 bytes.
struct Fields {
    std::string text, from, to;
};

// The first zero byte moves on to from, the second to to, and later ones change nothing: a 0 b 0 c
// 0 d gives "a", "b" and "cd". No field can hold a NUL, so C-string lengths and std::string sizes
// agree.
Fields split(const uint8_t* data, size_t size) {
    Fields fields;
    std::string* current = &fields.text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            current = current == &fields.text ? &fields.from : &fields.to;
            continue;
        }
        *current += static_cast<char>(data[i]);
    }
    return fields;
}

// Matches are taken from the left without overlap, and inserted text is not searched again: "aa"
// to "b" in "aaa" gives "ba" with a count of 1.
std::string replaced(const std::string& text, const std::string& from, const std::string& to, int32_t* count) {
    *count = 0;
    if (from.empty()) return text;
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out += text.substr(at, hit - at) + to;
        ++*count;
    }
    return out + text.substr(at);
}

// A code stands for its one-character text; texts of one byte are also tried as codes.
TextArg as_arg(const std::string& text, bool as_code) {
    // The cast keeps bytes from 0x80 up as positive codes; an empty text becomes code 0.
    if (as_code && text.size() <= 1) return TextArg::code(text.empty() ? 0 : static_cast<uint8_t>(text[0]));
    return TextArg(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields fields = split(data, size);
    bool codes = size > 0 && (data[0] & 1) != 0;
    require(txt_length(fields.text.c_str()) == static_cast<int32_t>(fields.text.size()));

    // Input text is never descrambled, whatever its first byte.
    std::string before = fields.text;
    descramble_literal(fields.text.data());
    require(fields.text == before);

    // Any stored bytes: descrambling stays inside the text and keeps it terminated.
    std::string stored = fields.text + '\0' + '\0';
    descramble_stored(stored.data());
    require(std::strlen(stored.c_str()) <= fields.text.size());

    // A match takes at least one byte, so there are at most as many insertions as text bytes; 3
    // bytes with a 2-byte replacement get 3 * 3 + 2 + 64 = 75.
    std::string room(fields.text.size() * (fields.to.size() + 1) + fields.to.size() + 64, '\0');
    std::memcpy(room.data(), fields.text.c_str(), fields.text.size() + 1);
    int32_t expected_count = 0;
    std::string expected = replaced(fields.text, fields.from, fields.to, &expected_count);
    int32_t count = txt_replace_all(room.data(), as_arg(fields.from, codes), as_arg(fields.to, codes));
    require(count == expected_count && std::string(room.c_str()) == expected);

    char* found = txt_find(fields.text.c_str(), as_arg(fields.from, codes));
    // std::string finds an empty text at 0, but txt_find is held to null for it.
    size_t hit = fields.from.empty() ? std::string::npos : fields.text.find(fields.from);
    require(hit == std::string::npos ? found == nullptr : found == fields.text.c_str() + hit);

    std::string joined(fields.text.size() + fields.from.size() + 1, '\0');
    std::memcpy(joined.data(), fields.text.c_str(), fields.text.size() + 1);
    // The modulus includes the end position: "abc" starts with 97, and 97 % 4 inserts behind the
    // "a". An empty text must not read data[0], as the input may be empty too.
    size_t split_at = fields.text.empty() ? 0 : data[0] % (fields.text.size() + 1);
    txt_insert(joined.data() + split_at, as_arg(fields.from, codes));
    require(std::string(joined.c_str()) ==
            fields.text.substr(0, split_at) + fields.from + fields.text.substr(split_at));

    int32_t limit = size > 1 ? static_cast<int8_t>(data[1]) : 0;
    // The filler is not zero, so a terminator that txt_copy_max failed to write would show as
    // extra text.
    std::string bounded(fields.text.size() + 1, '\x5a');
    txt_copy_max(bounded.data(), fields.text.c_str(), limit);
    size_t kept = limit < 1 ? 0 : std::min<size_t>(static_cast<size_t>(limit), fields.text.size());
    require(std::string(bounded.c_str()) == fields.text.substr(0, kept));

    // An empty prefix is compared over one byte, its terminator.
    int32_t compare_length = fields.from.empty() ? 1 : static_cast<int32_t>(fields.from.size());
    int32_t order = txt_compare_prefix(fields.text.c_str(), fields.from.c_str(), compare_length);
    int reference = std::strncmp(fields.text.c_str(), fields.from.c_str(), compare_length);
    // strncmp promises only the sign of its result, so it is reduced to -1, 0 or 1 first.
    require(order == (reference < 0 ? -1 : reference > 0 ? 1 : 0));
    return 0;
}
