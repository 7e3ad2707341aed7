// The program's fixed texts, all in one writable static table so that the
// descrambler can tell them from any other text by their address.
#pragma once

#include "literals/fixed_text_list.h"
#include "literals/scrambler.h"

struct FixedTextTable {
#define POINTREC_SCRAMBLED_MEMBER(name, wording) scrambler::StoredText<sizeof(wording)> name;
#define POINTREC_PLAIN_MEMBER(name, wording) char name[sizeof(wording)];
    POINTREC_FIXED_TEXTS(POINTREC_SCRAMBLED_MEMBER, POINTREC_PLAIN_MEMBER)
#undef POINTREC_SCRAMBLED_MEMBER
#undef POINTREC_PLAIN_MEMBER
};

extern FixedTextTable fixed_text_table;

#define POINTREC_SCRAMBLED_NAME(name, wording) inline constexpr char* name = fixed_text_table.name.bytes;
#define POINTREC_PLAIN_NAME(name, wording) inline constexpr char* name = fixed_text_table.name;
POINTREC_FIXED_TEXTS(POINTREC_SCRAMBLED_NAME, POINTREC_PLAIN_NAME)
#undef POINTREC_SCRAMBLED_NAME
#undef POINTREC_PLAIN_NAME

// Whether text is the start of one of the scrambled fixed texts.
bool is_scrambled_fixed_text(const char* text);
