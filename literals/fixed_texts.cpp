// The table itself: scrambled while compiling, so the plain wording of a
// scrambled text never reaches the binary.
#include "literals/fixed_texts.h"

#include <cstddef>

constinit FixedTextTable fixed_text_table = {
#define POINTREC_SCRAMBLED_VALUE(name, wording) scrambler::scramble(wording),
#define POINTREC_PLAIN_VALUE(name, wording) wording,
    POINTREC_FIXED_TEXTS(POINTREC_SCRAMBLED_VALUE, POINTREC_PLAIN_VALUE)
#undef POINTREC_SCRAMBLED_VALUE
#undef POINTREC_PLAIN_VALUE
};

namespace {

#define POINTREC_SCRAMBLED_OFFSET(name, wording) offsetof(FixedTextTable, name),
#define POINTREC_NO_OFFSET(name, wording)
constexpr size_t scrambled_offsets[] = {POINTREC_FIXED_TEXTS(POINTREC_SCRAMBLED_OFFSET, POINTREC_NO_OFFSET)};
#undef POINTREC_SCRAMBLED_OFFSET
#undef POINTREC_NO_OFFSET

}  // namespace

bool is_scrambled_fixed_text(const char* text) {
    // Compared as integers: the text may lie anywhere, not only in the table.
    uintptr_t address = reinterpret_cast<uintptr_t>(text);
    uintptr_t table = reinterpret_cast<uintptr_t>(&fixed_text_table);
    if (address < table || address >= table + sizeof fixed_text_table) return false;
    for (size_t offset : scrambled_offsets) {
        if (address - table == offset) return true;
    }
    return false;
}
