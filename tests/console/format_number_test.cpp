/*
 * Runs one table of cases through format_number twice: first over several buffer contents, then
 * with unusual values for its flags. Both tests go through check_case, which demands the exact
 * field, a length equal to the field's and untouched memory behind it. That last check also means
 * that no terminating zero may be written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console.h"

namespace {

// One call's arguments and the field it must produce. The sign is a flag apart from the value, so
// value is a plain magnitude: 0x80000000 with negative set gives -2147483648.
struct number_case {
    uint32_t value;
    uint32_t base;
    uint32_t negative;
    int32_t width;
    uint32_t left_adjust;
    char pad_char;
    uint32_t upper_case;
    std::string field;
};

// Width is a minimum: 42 with a sign and width 2 is still "-42", and a negative width acts like 0.
// A '0' pad goes between sign and digits ("-0042"), any other pad before the sign ("**-42"). Left
// adjustment pads with spaces behind the digits even when the pad is '0'. Upper case alters only
// digits above 9.
const std::vector<number_case> number_cases = {
    {0, 10, 0, 0, 0, ' ', 0, "0"},
    {0, 10, 0, 3, 0, ' ', 0, "  0"},
    {0, 16, 0, 4, 0, '0', 0, "0000"},
    {0, 10, 1, 0, 0, ' ', 0, "-0"},
    {10, 10, 0, 0, 0, ' ', 0, "10"},
    {42, 10, 0, 4, 0, ' ', 0, "  42"},
    {42, 10, 0, 4, 0, '0', 0, "0042"},
    {42, 10, 0, 4, 1, '0', 0, "42  "},
    {42, 10, 1, 0, 0, '0', 0, "-42"},
    {42, 10, 1, 2, 0, '0', 0, "-42"},
    {42, 10, 1, 3, 0, '0', 0, "-42"},
    {42, 10, 1, 4, 0, ' ', 0, " -42"},
    {42, 10, 1, 4, 0, '0', 0, "-042"},
    {42, 10, 1, 5, 0, ' ', 0, "  -42"},
    {42, 10, 1, 5, 0, '0', 0, "-0042"},
    {42, 10, 1, 5, 1, ' ', 0, "-42  "},
    {42, 10, 1, 5, 1, '0', 0, "-42  "},
    {42, 10, 1, 5, 0, 0x2A, 0, "**-42"},
    {42, 10, 0, -1, 0, '0', 0, "42"},
    {42, 10, 0, INT32_MIN, 0, ' ', 0, "42"},
    {42, 10, 0, 12, 1, ' ', 0, "42" + std::string(10, ' ')},
    {1, 10, 1, 12, 0, '0', 0, "-00000000001"},
    {1, 10, 1, 12, 0, ' ', 0, std::string(10, ' ') + "-1"},
    {0xAB, 16, 0, 0, 0, ' ', 0, "ab"},
    {0xAB, 16, 0, 0, 0, ' ', 1, "AB"},
    {0xAB, 16, 0, 5, 0, '0', 0, "000ab"},
    {0xAB, 16, 0, 5, 0, '0', 1, "000AB"},
    {0xAB, 16, 0, 5, 0, ' ', 0, "   ab"},
    {0xAB, 16, 0, 5, 1, '0', 0, "ab   "},
    {0xAB, 16, 1, 6, 0, '0', 1, "-000AB"},
    {0xAB, 10, 0, 0, 0, ' ', 1, "171"},
    {0xAB, 8, 0, 0, 0, ' ', 0, "253"},
    {0xAB, 2, 0, 0, 0, ' ', 0, "10101011"},
    {5, 2, 0, 8, 0, '0', 0, "00000101"},
    {5, 2, 0, 8, 1, '0', 0, "101     "},
    {0x80060000, 16, 0, 8, 0, '0', 0, "80060000"},
    {0x7FFFFFFF, 10, 0, 0, 0, ' ', 0, "2147483647"},
    {0x7FFFFFFF, 16, 0, 0, 0, ' ', 1, "7FFFFFFF"},
    {0x80000000, 10, 1, 0, 0, ' ', 0, "-2147483648"},
    {0x80000000, 10, 0, 0, 0, ' ', 0, "2147483648"},
    {0x80000000, 8, 0, 0, 0, ' ', 0, "20000000000"},
    {0xFFFFFFFF, 10, 0, 0, 0, ' ', 0, "4294967295"},
    {0xFFFFFFFF, 8, 0, 0, 0, ' ', 0, "37777777777"},
    {0xFFFFFFFF, 16, 0, 0, 0, ' ', 1, "FFFFFFFF"},
    {0xFFFFFFFF, 2, 0, 0, 0, ' ', 0, std::string(32, '1')},
    {0xFFFFFFFF, 2, 0, 40, 0, '0', 0, std::string(8, '0') + std::string(32, '1')},
    {0xFFFFFFFF, 10, 1, 12, 0, '0', 0, "-04294967295"},
    {0xFFFFFFFF, 2, 1, 0, 0, ' ', 0, "-" + std::string(32, '1')},
    {1, 10, 0, 256, 0, '0', 0, std::string(255, '0') + "1"},
    {1, 10, 1, 256, 0, '0', 0, "-" + std::string(254, '0') + "1"},
    {1, 10, 1, 256, 1, '0', 0, "-1" + std::string(254, ' ')},
};

// Larger than the longest field in the table, 256 characters, so at least 44 bytes remain to show
// a write past the end.
constexpr size_t buffer_size = 300;

// Runs one case in a buffer prefilled with fill; checks the field, the length and that every
// byte after the field kept the fill.
void check_case(const number_case& c, uint32_t negative, uint32_t left_adjust, uint32_t upper_case,
                unsigned char fill)
{
    // Takes the three flags as parameters instead of reading them from c, so that the second test
    // can pass other nonzero words for the same expected field.
    std::vector<char> buffer(buffer_size, static_cast<char>(fill));
    const int32_t length = format_number(buffer.data(), c.value, c.base, negative, c.width,
                                         left_adjust, c.pad_char, upper_case);
    // Stops the case on a wrong length, since the comparisons below rely on the field's size.
    ASSERT_EQ(length, static_cast<int32_t>(c.field.size()));
    EXPECT_EQ(std::string(buffer.data(), c.field.size()), c.field);
    for (size_t i = c.field.size(); i < buffer_size; ++i)
        ASSERT_EQ(static_cast<unsigned char>(buffer[i]), fill) << "byte " << i << " changed";
}

TEST(format_number, fields_whatever_the_buffer_held)
{
    for (const auto& c : number_cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " base " + std::to_string(c.base) +
                     " width " + std::to_string(c.width) + " expect \"" + c.field + "\"");
        // 0x2D and 0x30 are '-' and '0': over such a buffer a sign or a pad that was never written
        // would look right, and the other fills expose it.
        for (unsigned char fill : {0x00, 0x2D, 0x30, 0xFF})
            check_case(c, c.negative, c.left_adjust, c.upper_case, fill);
    }
}

// The table's flags are 0 or 1, which cannot show whether the whole word is tested.
TEST(format_number, any_nonzero_flag_word_acts_as_one)
{
    for (const auto& c : number_cases) {
        SCOPED_TRACE("expect \"" + c.field + "\"");
        // 0x100 is zero in its low byte and 0x10000 in its low half, so a flag narrowed to 8 or 16
        // bits would read as unset; 0x80000000 would be negative as a signed number.
        for (uint32_t set : {0x100u, 0x10000u, 0x80000000u}) {
            // A flag that is 0 in the table stays 0, so the expected field does not change.
            check_case(c, c.negative != 0 ? set : 0, c.left_adjust != 0 ? set : 0,
                       c.upper_case != 0 ? set : 0, 0x00);
        }
    }
}

} // namespace
