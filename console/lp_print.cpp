// The print engine. Grammar of a conversion: "%", then "l" (only directly after "%"), "-",
// "0", decimal width, "." with digits (ignored), each optional and in this order, then one
// conversion character: b o O u U x X d D c s. Any other byte there is printed as itself; a
// NUL ends the format. Every text run and every field goes out in one console_write call.
#include "console.h"
#include "platform.h"

// Aligned to 4 so that the string region of the image keeps every string on a word boundary.
alignas(4) const char print_fatal_message[25] = "fatal error in lp_Print!";
alignas(4) const char print_empty_string[1] = "";

static_assert(sizeof(print_fatal_message) - 1 == 24);

void print_fatal()
{
    console_write(0, print_fatal_message, sizeof(print_fatal_message) - 1);
    halt_forever();
}

namespace {

struct conversion {
    bool left_adjust;
    char pad_char;
    int32_t width; // 2^31 and above count as negative and add nothing
    char conversion_char;
    uint32_t base; // 0 unless the conversion prints a number
};

void stop_if_too_long(int32_t length)
{
    if (length > PRINT_FIELD_MAX)
        print_fatal();
}

// Writes the text up to the next "%" or NUL and yields that byte's place.
const char* write_text_run(const char* run)
{
    int32_t length = 0;
    while (run[length] != '%' && run[length] != '\0')
        ++length;
    stop_if_too_long(length);
    console_write(0, run, length);
    return run + length;
}

bool step_over(const char*& p, char wanted)
{
    if (*p != wanted)
        return false;
    ++p;
    return true;
}

// Keeps the low 32 bits; no digit at all gives 0.
uint32_t read_decimal(const char*& p)
{
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    return value;
}

uint32_t base_of(char conversion_char)
{
    switch (conversion_char) {
    case 'b':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

// Reads what follows a "%" and leaves p on the conversion character.
conversion read_conversion(const char*& p)
{
    conversion c;
    step_over(p, 'l');
    c.left_adjust = step_over(p, '-');
    c.pad_char = step_over(p, '0') ? '0' : ' ';
    c.width = static_cast<int32_t>(read_decimal(p));
    if (step_over(p, '.'))
        read_decimal(p);
    c.conversion_char = *p;
    c.base = base_of(*p);
    return c;
}

int32_t number_field(char* field, const conversion& c, uint32_t word)
{
    // The digits alone always fit.
    stop_if_too_long(c.width);
    const bool is_signed = c.conversion_char == 'd' || c.conversion_char == 'D';
    const bool negative = is_signed && static_cast<int32_t>(word) < 0;
    return format_number(field, negative ? -word : word, c.base, negative, c.width, c.left_adjust,
                         c.pad_char, c.conversion_char == 'X');
}

// The count bytes of text, padded with spaces.
int32_t text_field(char* field, const conversion& c, const char* text, int32_t count)
{
    const int32_t length = c.width > count ? c.width : count;
    stop_if_too_long(length);
    for (int32_t i = 0; i < length; ++i)
        field[i] = ' ';
    char* const start = c.left_adjust ? field : field + length - count;
    for (int32_t i = 0; i < count; ++i)
        start[i] = text[i];
    return length;
}

int32_t string_length(const char* text)
{
    int32_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Takes the conversion's argument, builds its field and yields the field's length.
int32_t build_field(char* field, const conversion& c, va_list& args)
{
    if (c.base != 0)
        return number_field(field, c, va_arg(args, uint32_t));
    char character;
    const char* text = &character;
    int32_t count = 1;
    if (c.conversion_char == 'c') {
        character = static_cast<char>(va_arg(args, uint32_t));
    } else {
        text = va_arg(args, const char*);
        count = string_length(text);
    }
    return text_field(field, c, text, count);
}

} // namespace

void lp_Print(const char* format, va_list args)
{
    char field_buffer[PRINT_FIELD_MAX];
    va_list cursor; // a va_list parameter cannot be handed on by reference
    va_copy(cursor, args);
    for (const char* p = format;;) {
        p = write_text_run(p);
        if (!step_over(p, '%'))
            break;
        const conversion c = read_conversion(p);
        if (c.base != 0 || c.conversion_char == 'c' || c.conversion_char == 's')
            console_write(0, field_buffer, build_field(field_buffer, c, cursor));
        else if (c.conversion_char != '\0')
            console_write(0, p, 1);
        else
            continue; // the format ends here, with an empty text run
        ++p;
    }
    va_end(cursor);
    console_write(0, print_empty_string, 1);
}

void print_formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lp_Print(format, args);
    va_end(args);
}
