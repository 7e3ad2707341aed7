// Text primitives on NUL-terminated texts. Wherever an argument is a TextArg
// it may be a character code instead of a text; scrambled fixed texts are
// made readable before they are read. No primitive knows the size of its
// destination: each states the room its caller provides.
#pragma once

#include <cstdint>

#include "text/text_arg.h"

// The number of bytes before the NUL.
int32_t txt_length(const char* text);

// Room: the source's length + 1 bytes.
void txt_copy(char* destination, TextArg source);

// Copies at most n characters and always a NUL; n below 1 gives the empty text.
// Room: the smaller of n and the source's length, + 1 bytes.
void txt_copy_max(char* destination, const char* source, int32_t n);

// Room: the destination's length + the source's length + 1 bytes.
void txt_append(char* destination, TextArg source);

// The first occurrence of needle, or null; an empty needle and code 0 find nothing.
char* txt_find(const char* text, TextArg needle);

// -1, 0 or 1 from the first n positions of a and b, bytes compared unsigned.
int32_t txt_compare_prefix(const char* a, const char* b, int32_t n);

// Inserts before the character at position (the NUL appends).
// Room: the whole text's length + the inserted length + 1 bytes.
void txt_insert(char* position, TextArg inserted);

// Replaces every occurrence of from by to, searching on behind each
// replacement; returns the count. Room when to is longer than from: the
// text's length + count × (length of to − length of from) + 1 bytes.
int32_t txt_replace_all(char* text, TextArg from, TextArg to);

// Moves count bytes; the ranges may overlap. Room: count bytes at destination.
void move_bytes(const void* source, void* destination, int32_t count);
