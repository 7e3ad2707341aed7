// The companions' option parser: each row an argument list and what it
// reads as, the options as named in full (with a value where one is taken)
// and the file names, or the error.
#include "tools/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The ids only tie a parsed option back to its row in SPECS; reading compares them with NAME
// alone.
enum Id { ALL, ALLOW, TEXT, NAME };

// The names overlap on purpose: "--al" opens both all and allow and so is ambiguous, while "--all"
// matches one exactly although it also opens allow. A short name of 0 leaves allow with its long
// form only, and name is the one option that takes a value.
const std::vector<OptionSpec> SPECS = {
    {ALL, 'a', "all", false}, {ALLOW, 0, "allow", false}, {TEXT, 't', "text", false}, {NAME, 'n', "name", true}};

// "--all -n=v : file1 file2", or "error: ..."
std::string reading(const std::vector<const char*>& words) {
    // The parser expects a program name in front, as main gets it, and it must not turn up among
    // the operands: no words at all read as ":".
    std::vector<const char*> argv = {"program"};
    argv.insert(argv.end(), words.begin(), words.end());
    ParsedArguments parsed = parse_arguments(static_cast<int>(argv.size()), argv.data(), SPECS);
    // An error stands alone, without what was read before it: "-axt" gives only the message for
    // -x, though -a is known.
    if (!parsed.error.empty()) return "error: " + parsed.error;
    std::ostringstream out;
    for (const GivenOption& option : parsed.options) {
        out << option.name;
        // The equals sign is written even for an empty value, so "--name=" reads as "--name= :". A
        // short option reads the same way: "-anv" becomes "-a -n=v :".
        if (option.id == NAME) out << "=" << option.value;
        out << " ";
    }
    // The colon is always there, so a file named "-t" behind "--" can't pass for an option.
    out << ":";
    for (const std::string& operand : parsed.operands) out << " " << operand;
    return out.str();
}

struct Case {
    const char* what;
    // The arguments behind the program name, which reading adds itself.
    std::vector<const char*> words;
    const char* expected;
};

const Case CASES[] = {
    {"no arguments", {}, ":"},
    {"a file alone", {"points.txt"}, ": points.txt"},
    {"a short and a long option", {"-a", "--text", "f"}, "-a --text : f"},
    {"short options combine", {"-ta", "f"}, "-t -a : f"},
    {"options after file names", {"f", "-a", "g", "--text"}, "-a --text : f g"},
    {"a dash alone is a file", {"-", "-a"}, "-a : -"},
    {"two dashes end the options", {"-a", "--", "-t", "--all", "-"}, "-a : -t --all -"},
    {"a second double dash is a file", {"--", "--"}, ": --"},
    {"a long option shortened", {"--te"}, "--text :"},
    {"an exact name beats a longer one it opens", {"--all"}, "--all :"},
    {"a shortened name that opens two", {"--al"}, "error: option '--al' is ambiguous (--all, --allow)"},
    {"an unknown long option", {"--bogus"}, "error: unknown option '--bogus'"},
    {"an unknown short option in a cluster", {"-axt"}, "error: unknown option '-x'"},
    {"an equals sign with no name", {"--=x"}, "error: unknown option '--'"},
    {"a value after an equals sign", {"--name=v", "f"}, "--name=v : f"},
    {"an empty value after an equals sign", {"--name="}, "--name= :"},
    {"a value as the next argument", {"--name", "v", "f"}, "--name=v : f"},
    {"the next argument is the value whatever it looks like", {"--name", "-a"}, "--name=-a :"},
    {"a shortened name with a value", {"--na=v"}, "--name=v :"},
    {"an equals sign in the value", {"--name=a=b"}, "--name=a=b :"},
    {"a short option's value in the same argument", {"-nv"}, "-n=v :"},
    {"a short option's value behind a cluster", {"-anv"}, "-a -n=v :"},
    {"a short option's value as the next argument", {"-n", "v"}, "-n=v :"},
    {"a long option with no value at the end", {"--name"}, "error: option '--name' needs a value"},
    {"a short option with no value at the end", {"-an"}, "error: option '-n' needs a value"},
    {"a value for an option that takes none", {"--all=yes"}, "error: option '--all' takes no value"},
    {"a value for a shortened option that takes none", {"--tex=yes"}, "error: option '--text' takes no value"},
};

TEST(CompanionOptions, EachArgumentListReadsAsTheTableSays) {
    for (const Case& row : CASES) {
        // A row that fails doesn't stop the later ones, and its description tells which it was.
        EXPECT_EQ(reading(row.words), row.expected) << row.what;
    }
}

}  // namespace
