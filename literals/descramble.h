// Makes a scrambled fixed text readable, in place, on its first use.
#pragma once

#include "text/text_arg.h"

// Returns its argument. A scrambled fixed text of the table now holds its
// plain text; codes, plain texts and every other text are left untouched.
TextArg descramble_literal(TextArg text);

// The in-place descrambling of one stored text, whatever its address:
// checks the marker and the five-bit check, then restores the plain text.
void descramble_stored(char* stored);
