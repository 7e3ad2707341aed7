// Fuzz target: a fuzzed format and argument words into a bounded
// destination, which must stay terminated and inside its capacity, with the
// count equal to the text's length.
//
// Input: byte 0 chooses the mode and byte 1 the capacity; then argument
// descriptions up to a 0xFF byte, then the format. In number mode a
// format's "s" letters become "i" and words take any 32-bit value; in text
// mode every word is a character code or the address of a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/format.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

const char* const TEXTS[] = {"",
                             "a",
                             "text with blanks  ",
                             "\x85\x90 high",
                             "0",
                             "1",
                             "a fairly long text of several words to push widths and trims"};
constexpr size_t TEXT_COUNT = sizeof TEXTS / sizeof TEXTS[0];
constexpr int32_t GUARD = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bool number_mode = (data[0] & 1) != 0;
    int32_t capacity = 1 + data[1] * 8;  // 1 to 2041
    size_t position = 2;
    std::vector<FormatWord> words;
    while (position < size && data[position] != 0xFF) {
        uint8_t spec = data[position++];
        if (number_mode) {
            uint32_t value = spec;
            for (int i = 0; i < 3 && position < size && data[position] != 0xFF; ++i) {
                value = (value << 8) | data[position++];
            }
            words.push_back(value);
        } else if (spec < 0x80) {
            words.push_back(spec);  // a character code
        } else {
            words.push_back(reinterpret_cast<uintptr_t>(TEXTS[spec % TEXT_COUNT]));
        }
    }
    if (position < size) ++position;
    std::vector<char> format(data + position, data + size);
    for (char& character : format) {
        if (number_mode && (character == 's' || character == 'S')) character = 'i';
    }
    format.push_back('\0');

    std::vector<char> destination(capacity + GUARD, '\x5a');
    // Some runs start with text already held, for "%>".
    if (capacity > 4 && (data[0] & 2) != 0) std::memcpy(destination.data(), "held", 5);
    int32_t count = format_list(destination.data(), capacity, format.data(),
                                FormatArgs{words.data(), static_cast<int32_t>(words.size()), 0});
    for (int32_t i = capacity; i < capacity + GUARD; ++i) require(destination[i] == '\x5a');
    require(count >= 0 && count < capacity);
    require(destination[count] == '\0');
    require(std::memchr(destination.data(), '\0', count) == nullptr);
    return 0;
}
