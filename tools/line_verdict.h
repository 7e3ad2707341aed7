// The line checker's verdict on one piece of input: whether the program
// makes a record of it, why not, and the surprises in it, decided with the
// program's own field reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A finding: the words a count groups by, and what this line adds to them.
struct Finding {
    std::string kind;
    std::string detail;
};

// One piece of input as the program reads it: a line, or a part of a long one.
struct Piece {
    uint64_t line_number;
    uint32_t piece_number;  // from 1
    bool cut;               // the line is longer than one piece
    std::string bytes;      // as the program holds it, NULs included
};

struct Verdict {
    bool converted = false;
    Finding reason;  // when not converted
    std::string record;
    std::vector<Finding> notes;
    bool header_words = false;  // not converted, for words where the first number belongs
};

Verdict judge(const Piece& piece);

// The note of a first line that looks like a header, given when the second
// line makes a record.
Finding header_note();

// "kind (detail)", or the kind alone.
std::string with_detail(const Finding& finding);
