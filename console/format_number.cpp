// Number formatting: the field is built backwards in the caller's buffer, least significant
// digit first, then put in order by one reversal in place.
#include "console.h"

namespace {
void reverse(char* buffer, int32_t last)
{
    for (int32_t j = 0; j < last - j; ++j) {
        char t = buffer[j];
        buffer[j] = buffer[last - j];
        buffer[last - j] = t;
    }
}
} // namespace

int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative, int32_t width,
                      uint32_t left_adjust, char pad_char, uint32_t upper_case)
{
    // Added to a digit of 10 or more, this gives its letter.
    const uint32_t letter_offset = (upper_case != 0 ? 'A' : 'a') - 10;
    int32_t n = 0;
    for (;;) {
        const uint32_t d = value % base;
        buffer[n++] = static_cast<char>(d + (d < 10 ? '0' : letter_offset));
        if (value < base)
            break;
        value /= base;
    }
    if (negative != 0)
        buffer[n++] = '-';

    const int32_t length = n < width ? width : n;
    // The field is still backwards here: pad bytes go after the content, then one reversal.
    int32_t pad_from = n;
    int32_t pad_to = length;
    int32_t last = length - 1;
    if (left_adjust != 0) {
        pad_char = ' ';
        last = n - 1;
    } else if (negative != 0 && pad_char == '0') {
        // The zeros go between the digits and the sign: the first one replaces the sign.
        pad_from = n - 1;
        pad_to = length - 1;
        buffer[length - 1] = '-';
    }
    for (int32_t i = pad_from; i < pad_to; ++i)
        buffer[i] = pad_char;
    reverse(buffer, last);
    return length;
}
