// The format engine. A directive is parsed into a ConversionSpec first; the
// converted text is then written once, left to right, into the bounded
// destination.
#include "format/format.h"

#include "format/render.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "text/primitives.h"
#include "text/scan.h"

FormatWord take_word(FormatArgs& args) {
    if (args.next >= args.count) return 0;
    return args.words[args.next++];
}

namespace {

// The destination with its capacity; length is the output position.
struct Output {
    char* start;
    int32_t capacity;
    int32_t length;

    bool has_room() const { return length < capacity - 1; }
    void put(char character) {
        if (has_room()) start[length++] = character;
    }
    void put_run(char character, int64_t count) {
        for (; count > 0 && has_room(); --count) start[length++] = character;
    }
    void put_text(const char* text) {
        for (; *text != '\0' && has_room(); ++text) start[length++] = *text;
    }
    void terminate() { start[length] = '\0'; }
};

struct CallState {
    Output out;
    FormatArgs args;
    bool blank_percent;
    bool singular;  // the last number converted was exactly "1"
};

// The flag characters other than digits and "*".
bool apply_flag(ConversionSpec& spec, char character) {
    switch (character) {
        case '~': spec.wide = true; return true;
        case ',':
            spec.group = true;
            spec.group_always = false;
            return true;
        case ';':
            spec.group = true;
            spec.group_always = true;
            return true;
        case '+': spec.plus = true; return true;
        case '.': spec.precision = spec.width < 1 ? 1 : spec.width; return true;
        case '-': spec.dash_zero = true; return true;
        case ' ': spec.blank_zero = true; return true;
        default: return false;
    }
}

// A run of width digits. A run beyond the 32-bit range is passed over whole
// and leaves the width at 0.
const char* read_width(ConversionSpec& spec, const char* position) {
    spec.zero_fill = *position == '0';
    const char* after = position;
    if (read_integer(position, &after, &spec.width) != READ_OK) {
        spec.width = 0;
        while (is_digit(*after)) ++after;
    }
    return after;
}

void read_star_width(CallState& call, ConversionSpec& spec) {
    auto given = static_cast<int32_t>(static_cast<uint32_t>(take_word(call.args)));
    if (given >= 0 && given <= MAX_STAR_WIDTH) {
        spec.width = given;
        return;
    }
    Output& out = call.out;
    out.length += format_text(out.start + out.length, out.capacity - out.length, BAD_WIDTH_FORMAT, given);
    spec.width = 0;
}

char fill_character(const ConversionSpec& spec) { return spec.zero_fill ? '0' : ' '; }

// A text conversion ("s", "?"): fill before the text, or after it when left-justified.
void put_filled_text(CallState& call, const ConversionSpec& spec, bool left, const char* text, int32_t length) {
    int64_t fill = static_cast<int64_t>(spec.width) - length;
    if (!left) call.out.put_run(fill_character(spec), fill);
    call.out.put_text(text);
    if (left) call.out.put_run(fill_character(spec), fill);
}

void convert_text(CallState& call, const ConversionSpec& spec, bool left) {
    TextArg argument = TextArg::from_word(take_word(call.args));
    if (spec.wide) take_word(call.args);
    CodeText room;
    const char* text = plain_text_of(descramble_literal(argument), room);
    put_filled_text(call, spec, left, text, txt_length(text));
}

// A converted number: an optional sign character, then its digit part D,
// which precision pads with leading zeros and splits with a point, and
// grouping splits with separators.
struct NumberText {
    char sign;               // 0 when there is none
    const char* digits;      // D as rendered
    int64_t leading_zeros;   // zeros put in front of D for the precision
    int64_t digit_length;    // D's digits with those zeros
    int32_t places;          // characters behind the point; 0 for no point
    int64_t integer_length;  // digits before the point
    bool grouped;

    int64_t length() const {
        int64_t separators = grouped && integer_length > 0 ? (integer_length - 1) / 3 : 0;
        return (sign != 0 ? 1 : 0) + digit_length + (places > 0 ? 1 : 0) + separators;
    }

    void put_digit_part(Output& out) const {
        for (int64_t i = 0; i < digit_length && out.has_room(); ++i) {
            if (places > 0 && i == integer_length) {
                out.put('.');
            } else if (grouped && i > 0 && i < integer_length && (integer_length - i) % 3 == 0) {
                out.put(',');
            }
            out.put(i < leading_zeros ? '0' : digits[i - leading_zeros]);
        }
    }
};

NumberText shape_number(const ConversionSpec& spec, const char* rendered) {
    NumberText number{};
    // A hexadecimal text that begins with a letter digit has that letter as its "sign".
    if (spec.plus && rendered[0] != '-' && rendered[0] != '0') {
        number.sign = '+';
        number.digits = rendered;
    } else {
        number.sign = is_digit(rendered[0]) ? '\0' : rendered[0];
        number.digits = number.sign != '\0' ? rendered + 1 : rendered;
    }
    int64_t rendered_length = txt_length(number.digits);
    // 64-bit arithmetic: a precision may be as large as the 32-bit range.
    number.places = spec.precision > 0 ? spec.precision : 0;
    int64_t places = number.places;
    number.leading_zeros = places > 0 && rendered_length <= places ? places + 1 - rendered_length : 0;
    number.digit_length = number.leading_zeros + rendered_length;
    number.integer_length = number.digit_length - places;
    if (spec.group) {
        int64_t length = number.length();
        bool signed_five = length == 5 && number.sign != '\0';
        int64_t integer_with_sign = length - (places > 0 ? places + 1 : 0);
        number.grouped = spec.group_always || (!signed_five && integer_with_sign > 4);
    }
    return number;
}

void convert_number(CallState& call, ConversionSpec spec, bool left, char letter) {
    uint32_t low = static_cast<uint32_t>(take_word(call.args));
    bool is_signed = letter == 'i' || letter == 'l';
    uint32_t high = 0;
    if (spec.wide) {
        high = static_cast<uint32_t>(take_word(call.args));
    } else if (is_signed && (low & 0x80000000U) != 0) {
        high = 0xFFFFFFFFU;
    }
    char rendered[RENDER_ROOM];
    switch (letter) {
        case 'i':
        case 'l': render_signed(low, high, rendered); break;
        case 'u': render_unsigned(low, high, rendered); break;
        case 'x':
        case 'y': render_hex(low, high, rendered); break;
        default: render_binary(low, high, rendered); break;
    }
    if ((spec.dash_zero || spec.blank_zero) && rendered[0] == '0' && rendered[1] == '\0') {
        const char* shown = spec.dash_zero ? "-" : " ";
        spec.zero_fill = false;
        call.blank_percent = true;
        put_filled_text(call, spec, left, shown, 1);
        return;
    }
    call.singular = rendered[0] == '1' && rendered[1] == '\0';
    NumberText number = shape_number(spec, rendered);
    int64_t fill = static_cast<int64_t>(spec.width) - number.length();
    Output& out = call.out;
    bool fill_behind_sign = spec.zero_fill && (number.sign == '-' || number.sign == '+');
    if (!left && !fill_behind_sign) out.put_run(fill_character(spec), fill);
    if (number.sign != '\0') out.put(number.sign);
    if (!left && fill_behind_sign) out.put_run('0', fill);
    number.put_digit_part(out);
    if (left) out.put_run(fill_character(spec), fill);
}

// The agreement ending. Before any number the count reads as plural; at a
// width of 6 or more a plural count takes all three letters of the ending.
void convert_ending(CallState& call, const ConversionSpec& spec) {
    if (spec.wide) take_word(call.args);
    int32_t width = spec.width;
    if (width == 0) return;
    if (call.singular) {
        if (width == 3) call.out.put('y');
        if (width == 4) call.out.put_text(ENDING_ES);
        if (width == 5) call.out.put_text(ENDING_S);
        return;
    }
    if (width == 4 || width == 5) return;
    const char* ending = descramble_literal(PLURAL_ENDING).text();
    int32_t letters = width < 3 ? width : 3;
    call.out.put_text(ending + txt_length(ending) - letters);
}

// One conversion directive, position just behind its "%". Returns where the
// format goes on, or null when the output has ended.
const char* convert(CallState& call, const char* position) {
    ConversionSpec spec{};
    call.blank_percent = false;
    if (*position == '\0') return nullptr;  // a "%" that ends the format writes nothing
    for (;;) {
        if (is_digit(*position)) position = read_width(spec, position);
        if (*position == '*') {
            read_star_width(call, spec);
            ++position;
        }
        if (!apply_flag(spec, *position)) break;
        ++position;
        if (*position == '\0') return nullptr;
    }
    if (spec.precision != 0) {
        int32_t width = spec.width;
        spec.width = spec.precision;
        spec.precision = width;
    }
    char letter = *position;
    const char* resume = position + 1;
    bool left = letter >= 'A' && letter <= 'Z';
    if (left) letter = static_cast<char>(letter - 'A' + 'a');
    switch (letter) {
        case 's': convert_text(call, spec, left); break;
        case 'i':
        case 'l':
        case 'u':
        case 'x':
        case 'y':
        case 'b': convert_number(call, spec, left, letter); break;
        case 'p': convert_ending(call, spec); break;
        default:
            if (spec.wide) take_word(call.args);
            put_filled_text(call, spec, left, "?", 1);
            resume = position;  // the letter is read again as format text
            break;
    }
    call.out.terminate();
    return resume;
}

void take_over_existing_text(Output& out) {
    while (out.has_room() && out.start[out.length] != '\0') ++out.length;
}

// Text past the output position (held for a "%>") is cut off first, so
// that a later "%>" cannot take it over again.
void trim_trailing_blanks(Output& out) {
    out.terminate();
    while (out.length > 0 && (out.start[out.length - 1] == ' ' || out.start[out.length - 1] == '\t')) {
        --out.length;
    }
    out.terminate();
}

}  // namespace

int32_t format_list(char* destination, int32_t capacity, const char* format, FormatArgs args) {
    if (capacity < 1) return 0;
    CallState call{Output{destination, capacity, 0}, args, false, false};
    const char* position = descramble_literal(format).text();
    while (position != nullptr) {
        char character = *position;
        if (character == '\0') break;
        if (character != '%') {
            call.out.put(character);
            ++position;
            continue;
        }
        char directive = position[1];
        if (directive == '%') {
            call.out.put(call.blank_percent ? ' ' : '%');
        } else if (directive == '>') {
            take_over_existing_text(call.out);
        } else if (directive == 'w' || directive == 'W') {
            trim_trailing_blanks(call.out);
        } else {
            position = convert(call, position + 1);
            continue;
        }
        position += 2;
    }
    call.out.terminate();
    return call.out.length;
}
