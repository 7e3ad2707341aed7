// Command-line options of the companion programs, read by the usual rules of
// long options: short ones combine ("-at"), a long one may be shortened as
// long as it stays unambiguous, its value follows an "=" or comes as the next
// argument, options and file names mix, "--" ends the options and "-" is a
// file name (standard input). The companions' own parser, since the Windows
// builds have no getopt.
#pragma once

#include <string>
#include <vector>

struct OptionSpec {
    int id;                 // what the program calls the option
    char short_name;        // 0: none
    const char* long_name;  // without the dashes; null: none
    bool takes_value;
};

struct GivenOption {
    int id;
    std::string name;   // as the user named it, "-t" or "--text" (in full)
    std::string value;  // for an option that takes one
};

struct ParsedArguments {
    std::vector<GivenOption> options;   // in the order given
    std::vector<std::string> operands;  // the file names, "-" among them
    std::string error;                  // empty when every argument reads
};

ParsedArguments parse_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& specs);
