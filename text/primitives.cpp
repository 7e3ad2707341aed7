// Text primitives, each built on the ones before it.
#include "text/primitives.h"

#include "literals/descramble.h"
#include "platform/compiler.h"

namespace {

// The text an argument stands for, made readable first when it is a fixed text.
const char* readable(TextArg arg, CodeText& room) { return plain_text_of(descramble_literal(arg), room); }

// For an argument that is certain to be a text, never a character code, so no CodeText is needed
// to hold one.
const char* readable(const char* text) { return descramble_literal(TextArg(text)).text(); }

void copy_word(const unsigned char* source, unsigned char* destination) {
    // A four-byte copy through a value: no access through a reinterpreted pointer.
    uint32_t word;
    POINTREC_COPY_BYTES(&word, source, 4);
    POINTREC_COPY_BYTES(destination, &word, 4);
}

}  // namespace

// Counts on the readable form, so a scrambled fixed text gives the length its reader would see.
int32_t txt_length(const char* text) {
    const char* readable_text = readable(text);
    int32_t length = 0;
    while (readable_text[length] != '\0') ++length;
    return length;
}

void txt_copy(char* destination, TextArg source) {
    // Holds the text when source is a character code, so it has to live as long as from is read.
    CodeText room;
    const char* from = readable(source, room);
    // Each byte is read before it is written, so a destination before its
    // source within the same text is allowed.
    for (int32_t i = 0;; ++i) {
        char byte = from[i];
        destination[i] = byte;
        if (byte == '\0') return;
    }
}

void txt_copy_max(char* destination, const char* source, int32_t n) {
    const char* from = readable(source);
    int32_t i = 0;
    for (; i < n; ++i) {
        char byte = from[i];
        if (byte == '\0') break;
        destination[i] = byte;
    }
    // i stopped at the source's NUL or at n, whichever came first: "abcde" with n = 3 writes three
    // characters and the NUL at index 3. With n at 0 or below the loop never runs and the NUL goes
    // to index 0.
    destination[i] = '\0';
}

// The source must not be the destination itself: the first byte copied would overwrite the NUL
// that has to end the copy.
void txt_append(char* destination, TextArg source) { txt_copy(destination + txt_length(destination), source); }

// Only b is made readable; a is compared as it stands.
int32_t txt_compare_prefix(const char* a, const char* b, int32_t n) {
    const char* other = readable(b);
    for (int32_t i = 0; i < n; ++i) {
        auto left = static_cast<unsigned char>(a[i]);
        auto right = static_cast<unsigned char>(other[i]);
        if (left != right) return left < right ? -1 : 1;
        // Both bytes are equal here, so a zero ends both texts at once and nothing behind their
        // NULs is read. A text that ends earlier has already lost above: "ab" against "abc" gives
        // -1 at index 2.
        if (left == 0) return 0;
    }
    return 0;
}

char* txt_find(const char* text, TextArg needle) {
    char* position = descramble_literal(TextArg(text)).text();
    if (needle.is_code()) {
        char wanted = static_cast<char>(needle.code_value());
        for (; *position != '\0'; ++position) {
            if (*position == wanted) return position;
        }
        return nullptr;
    }
    const char* needle_text = needle.text();
    int32_t needle_length = txt_length(needle_text);
    if (needle_length == 0) return nullptr;
    for (; *position != '\0'; ++position) {
        // The first character is tested before the call, which spares most positions a full
        // comparison.
        if (*position == needle_text[0] && txt_compare_prefix(position, needle_text, needle_length) == 0) {
            return position;
        }
    }
    return nullptr;
}

void txt_insert(char* position, TextArg inserted) {
    CodeText room;
    const char* text = readable(inserted, room);
    int32_t length = txt_length(text);
    if (length == 0) return;
    // The tail moves up with its NUL before the gap is filled: "xy" inserted at the c of "abc"
    // first moves two bytes up by two. The inserted text must not lie in that tail, since it is
    // read after the move.
    move_bytes(position, position + length, txt_length(position) + 1);
    for (int32_t i = 0; i < length; ++i) position[i] = text[i];
}

int32_t txt_replace_all(char* text, TextArg from, TextArg to) {
    CodeText from_room;
    CodeText to_room;
    const char* sought = readable(from, from_room);
    const char* replacement = readable(to, to_room);
    int32_t from_length = txt_length(sought);
    int32_t to_length = txt_length(replacement);
    int32_t count = 0;
    if (from_length == 0) return 0;
    char* occurrence = txt_find(text, TextArg(sought));
    while (occurrence != nullptr) {
        if (to_length != from_length) {
            char* tail = occurrence + from_length;
            // Closes or widens the gap, NUL included; move_bytes copes with the overlap in either
            // direction.
            move_bytes(tail, occurrence + to_length, txt_length(tail) + 1);
        }
        for (int32_t i = 0; i < to_length; ++i) occurrence[i] = replacement[i];
        ++count;
        // Going on behind the replacement keeps a replacement that contains the sought text from
        // being found again: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
        occurrence = txt_find(occurrence + to_length, TextArg(sought));
    }
    return count;
}

void move_bytes(const void* source, void* destination, int32_t count) {
    if (count < 1) return;
    const auto* from = static_cast<const unsigned char*>(source);
    auto* to = static_cast<unsigned char*>(destination);
    // The OR is divisible by four only when both addresses and the count are, so whole words cover
    // the range with no bytes left over.
    bool by_words =
        (reinterpret_cast<uintptr_t>(from) | reinterpret_cast<uintptr_t>(to) | static_cast<uint32_t>(count)) % 4 == 0;
    int32_t step = by_words ? 4 : 1;
    // With the source above the destination, going upward reads each overlapping byte before it is
    // overwritten; otherwise the copy must run downward from the end.
    if (reinterpret_cast<uintptr_t>(from) > reinterpret_cast<uintptr_t>(to)) {
        for (int32_t i = 0; i < count; i += step) {
            if (by_words) {
                copy_word(from + i, to + i);
            } else {
                to[i] = from[i];
            }
        }
    } else {
        // Starts at the last whole step: 12 bytes by words are copied at offsets 8, 4 and 0.
        for (int32_t i = count - step; i >= 0; i -= step) {
            if (by_words) {
                copy_word(from + i, to + i);
            } else {
                to[i] = from[i];
            }
        }
    }
}
