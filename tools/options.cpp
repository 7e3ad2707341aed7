// The arguments read one by one: a cluster of short options, a long option
// (whole, or shortened to a prefix only it has), "--", or a file name.
#include "tools/options.h"

#include <cstring>
#include <string_view>

namespace {

// The read methods share next and parsed. Each returns false once fail has stored an error, and
// that false ends read_all, so at most one error is recorded.
struct Reader {
    int argc;
    const char* const* argv;
    const std::vector<OptionSpec>& specs;
    // Starts past argv[0], the program's name. It moves on before an argument is interpreted, so
    // take_value finds the following argument here.
    int next = 1;  // the argument to read next
    ParsedArguments parsed;

    bool fail(const std::string& error) {
        parsed.error = error;
        return false;
    }

    // The value of an option that takes one: what is left of its argument,
    // else the next argument, whatever it looks like.
    bool take_value(const OptionSpec& spec, const std::string& name, const char* rest) {
        // With a short option n that takes a value, "-n5" gives "5" and "-n=5" gives "=5": no
        // equals sign is stripped here.
        if (*rest != '\0') {
            parsed.options.push_back({spec.id, name, rest});
            return true;
        }
        if (next >= argc) return fail("option '" + name + "' needs a value");
        parsed.options.push_back({spec.id, name, argv[next++]});
        return true;
    }

    bool read_short_cluster(const char* letters) {
        for (const char* at = letters; *at != '\0'; ++at) {
            const OptionSpec* spec = nullptr;
            for (const OptionSpec& candidate : specs) {
                // A short_name of 0 cannot match, since the loop stops at the NUL.
                if (candidate.short_name == *at) spec = &candidate;
            }
            const std::string name = std::string("-") + *at;
            if (spec == nullptr) return fail("unknown option '" + name + "'");
            // The value swallows the rest of the cluster: if a is a flag and t takes a value,
            // "-atx" gives -a, then -t with "x".
            if (spec->takes_value) return take_value(*spec, name, at + 1);
            parsed.options.push_back({spec->id, name, ""});
        }
        return true;
    }

    bool read_long(const char* text) {
        const char* equals = std::strchr(text, '=');
        const std::string_view written(text,
                                       equals != nullptr ? static_cast<size_t>(equals - text) : std::strlen(text));
        const OptionSpec* exact = nullptr;
        std::vector<const OptionSpec*> prefixed;
        for (const OptionSpec& candidate : specs) {
            // An empty name, as in "--=x", would be a prefix of every long name; skipped, it ends
            // as an unknown option.
            if (candidate.long_name == nullptr || written.empty()) continue;
            const std::string_view name = candidate.long_name;
            if (name == written) exact = &candidate;
            // An exact match lands here too, which is why the ambiguity test below first asks for
            // exact to be null: with "text" and "text-only", "--text" means the first and "--tex"
            // is ambiguous.
            if (name.substr(0, written.size()) == written) prefixed.push_back(&candidate);
        }
        const std::string given = "--" + std::string(written);
        if (exact == nullptr && prefixed.empty()) return fail("unknown option '" + given + "'");
        if (exact == nullptr && prefixed.size() > 1) {
            std::string names;
            for (const OptionSpec* candidate : prefixed)
                names += std::string(names.empty() ? "" : ", ") + "--" + candidate->long_name;
            return fail("option '" + given + "' is ambiguous (" + names + ")");
        }
        const OptionSpec& spec = exact != nullptr ? *exact : *prefixed.front();
        const std::string name = std::string("--") + spec.long_name;
        if (!spec.takes_value) {
            if (equals != nullptr) return fail("option '" + name + "' takes no value");
            parsed.options.push_back({spec.id, name, ""});
            return true;
        }
        // "--name=" gives an empty value here; passed to take_value, it would consume the next
        // argument instead.
        if (equals != nullptr) {
            parsed.options.push_back({spec.id, name, equals + 1});
            return true;
        }
        return take_value(spec, name, "");
    }

    bool read_all() {
        while (next < argc) {
            const char* argument = argv[next++];
            if (std::strcmp(argument, "--") == 0) {
                while (next < argc) parsed.operands.push_back(argv[next++]);
                return true;
            }
            // Looking at argument[1] only after a dash keeps an empty argument from being read
            // past its NUL; it becomes an operand, as does a lone "-".
            if (argument[0] == '-' && argument[1] == '-') {
                if (!read_long(argument + 2)) return false;
            } else if (argument[0] == '-' && argument[1] != '\0') {
                if (!read_short_cluster(argument + 1)) return false;
            } else {
                parsed.operands.push_back(argument);
            }
        }
        return true;
    }
};

}  // namespace

ParsedArguments parse_arguments(int argc, const char* const* argv, const std::vector<OptionSpec>& specs) {
    Reader reader{argc, argv, specs};
    // The result can be dropped because a failure shows in parsed.error; options read before it
    // stay in the lists.
    reader.read_all();
    return reader.parsed;
}
