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
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Lays out a "c" or "s" field of length bytes: the len content bytes, padded with spaces.
void text_field(char* field, const char* content, int32_t len, int32_t length,
                uint32_t left_adjust)
{
    const int32_t start = left_adjust != 0 ? 0 : length - len;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t at = static_cast<uint32_t>(i - start);
        field[i] = at < static_cast<uint32_t>(len) ? content[at] : ' ';
    }
}
} // namespace

void lp_Print(const char* format, va_list args)
{
    char field_buffer[PRINT_FIELD_MAX];
    const char* run = format;
    for (;;) {
        const char* p = run;
        while (*p != '%' && *p != '\0')
            ++p;
        const int32_t run_length = static_cast<int32_t>(p - run);
        if (run_length > PRINT_FIELD_MAX)
            print_fatal();
        console_write(0, run, run_length);
        if (*p == '\0') {
            console_write(0, print_empty_string, 1);
            return;
        }

        ++p;
        if (*p == 'l')
            ++p;
        uint32_t left_adjust = 0;
        if (*p == '-') {
            left_adjust = 1;
            ++p;
        }
        char pad_char = ' ';
        if (*p == '0') {
            pad_char = '0';
            ++p;
        }
        uint32_t width_word = 0;
        while (is_digit(*p))
            width_word = width_word * 10 + static_cast<uint32_t>(*p++ - '0');
        if (*p == '.') {
            ++p;
            while (is_digit(*p))
                ++p;
        }
        const int32_t width = static_cast<int32_t>(width_word);
        const char conversion_char = *p;
        // After a NUL the next run starts on it, so it is empty and ends the print.
        run = conversion_char == '\0' ? p : p + 1;

        // Folding to lower case pairs "o" with "O", "u" with "U", "d" with "D" and "x" with
        // "X", and no other byte with any of them.
        const char folded = static_cast<char>(conversion_char | 0x20);
        // The radix of a numeric conversion, 0 for every other byte; worked out without
        // branches, which keeps the code that follows from being copied for each radix.
        const uint32_t base = (folded == 'o') * 8u + ((folded == 'u') | (folded == 'd')) * 10u +
                              (folded == 'x') * 16u + (conversion_char == 'b') * 2u;
        if (base == 0 && conversion_char != 'c' && conversion_char != 's') {
            if (conversion_char != '\0')
                console_write(0, p, 1);
            continue;
        }

        // The length of every field is settled before anything is stored; any field but a
        // long string fits field_buffer once the width does.
        if (width > PRINT_FIELD_MAX)
            print_fatal();
        int32_t length;
        if (base == 0) {
            char c;
            const char* content = &c;
            int32_t len = 1;
            if (conversion_char == 's') {
                content = va_arg(args, const char*);
                len = 0;
                while (content[len] != '\0')
                    ++len;
                if (len > PRINT_FIELD_MAX)
                    print_fatal();
            } else {
                c = static_cast<char>(va_arg(args, uint32_t));
            }
            length = width > len ? width : len;
            text_field(field_buffer, content, len, length, left_adjust);
        } else {
            uint32_t value = va_arg(args, uint32_t);
            // A signed conversion of a negative word prints its two's-complement negation
            // (0x80000000 stays itself); no branch, for the reason given above.
            const uint32_t negative = (folded == 'd') & (value >> 31);
            value = (value ^ (0u - negative)) + negative;
            length = format_number(field_buffer, value, base, negative, width, left_adjust,
                                   pad_char, conversion_char == 'X');
        }
        console_write(0, field_buffer, length);
    }
}

void print_formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lp_Print(format, args);
    va_end(args);
}
