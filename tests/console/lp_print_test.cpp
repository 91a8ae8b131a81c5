// The print engine end to end: formats and arguments in, bytes on the wire out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "host_platform.h"

using namespace std::string_literals;

namespace {

const std::string fatal = "fatal error in lp_Print!";

std::string wire()
{
    // The iterator pair keeps zero bytes, which a C string would be cut at.
    const std::vector<uint8_t> bytes = host_uart_bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Prints with the given argument words; unused trailing words are never read.
void print_words(const char* format, const std::vector<uint32_t>& words)
{
    // Padded to eight so that w[0] to w[7] exist for a short list; a ninth word would be dropped.
    std::vector<uint32_t> w = words;
    w.resize(8, 0);
    print_formatted(format, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

class lp_print_test : public testing::Test {
protected:
    void SetUp() override { host_platform_reset(); }
};

struct word_case {
    const char* format;
    std::vector<uint32_t> words;
    std::string expected;
};

TEST_F(lp_print_test, formats_with_words)
{
    // The order after % is l, then -, then 0, then width, then precision. A character out of that
    // order is printed as itself and takes no argument: in %0-5d the - ends the conversion, so
    // "%0-5d%d" with 9 gives "-5d9". Precision is parsed but changes nothing. Widths wrap at 32
    // bits: 4294967299 is 2^32 + 3 and pads to 3, while 2147483648 pads nothing. A lone zero byte
    // from %c gives no output, yet %2c sends a space and the zero. A line feed goes out as line
    // feed, carriage return.
    const std::vector<word_case> cases = {
        {"plain text", {}, "plain text"},
        {"a\x8a\nb\r", {}, "a\x8a\n\rb\r"},
        {"%%", {}, "%"},
        {"%5%", {}, "%"},
        {"%5%%d", {7}, "%7"},
        {"%257%", {}, "%"},
        {"%ld", {5}, "5"},
        {"%lld", {5}, "ld"},
        {"%-ld", {5}, "ld"},
        {"%l-5d", {5}, "5    "},
        {"%0-5d", {5}, "-5d"},
        {"%5-d", {5}, "-d"},
        {"%--5d", {5}, "-5d"},
        {"%5.3.2d", {5}, ".2d"},
        {"%0-5d%d", {9}, "-5d9"},
        {"%005d", {5}, "00005"},
        {"%.3d", {5}, "5"},
        {"%5.3d", {5}, "    5"},
        {"%.d", {5}, "5"},
        {"%+d", {5}, "+d"},
        {"% d", {5}, " d"},
        {"%#x", {5}, "#x"},
        {"%*d", {5}, "*d"},
        {"%p", {5}, "p"},
        {"%B", {5}, "B"},
        {"%C", {5}, "C"},
        {"%S", {5}, "S"},
        {"%i %d", {7}, "i 7"},
        {"ab%", {}, "ab"},
        {"ab%5", {}, "ab"},
        {"ab%l", {}, "ab"},
        {"ab%.", {}, "ab"},
        {"ab%-05.", {}, "ab"},
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
        {"%d %u", {0xFFFFFFFF, 0xFFFFFFFF}, "-1 4294967295"},
        {"%D %U", {0xFFFFFFFB, 0xFFFFFFFB}, "-5 4294967291"},
        {"%d", {0x80000000}, "-2147483648"},
        {"%X %x", {0xDEADBEEF, 0xDEADBEEF}, "DEADBEEF deadbeef"},
        {"%b", {5}, "101"},
        {"%o %O", {8, 8}, "10 10"},
        {"%05d", {0xFFFFFFD6}, "-0042"},
        {"%-05d", {0xFFFFFFD6}, "-42  "},
        {"%5d", {0xFFFFFFD6}, "  -42"},
        {"%-8X|", {0xAB}, "AB      |"},
        {"%c", {0}, ""},
        {"%2c", {0}, " \0"s},
        {"%-2c", {0}, "\0 "s},
        {"%c", {0x12345641}, "A"},
        {"%3c", {0x0A}, "  \n\r"},
        {"%3c", {0x41}, "  A"},
        {"%-3c", {0x41}, "A  "},
        {"%03c", {0x41}, "  A"},
        {"%c", {0x80}, "\x80"},
        {"Starting kernel at %08x...\n\n", {0x80060000}, "Starting kernel at 80060000...\n\r\n\r"},
        {"%4294967299d", {5}, "  5"},
        {"%2147483648d", {5}, "5"},
        {"%4294967295c", {0x41}, "A"},
        {"[%x][%c][%d]", {0x10, 'z', 3}, "[10][z][3]"},
    };
    for (const auto& c : cases) {
        // As a std::string the format is printed escaped and without its address, which keeps \x8a
        // and line feeds readable.
        SCOPED_TRACE(testing::PrintToString(std::string(c.format)));
        // The cases share one test body, so the output of the previous one must go first.
        host_platform_reset();
        print_words(c.format, c.words);
        EXPECT_EQ(wire(), c.expected);
    }
}

struct string_case {
    const char* format;
    const char* string;
    std::string expected;
};

TEST_F(lp_print_test, formats_with_a_string)
{
    // Width pads but does not cut: %2s prints all of abc. Precision does not cut either, and %06s
    // still pads with spaces.
    const std::vector<string_case> cases = {
        {"%s", "abc", "abc"},
        {"%6s", "abc", "   abc"},
        {"%-6s", "abc", "abc   "},
        {"%06s", "ab", "    ab"},
        {"%2s", "abc", "abc"},
        {"%.2s", "abc", "abc"},
        {"%s", "", ""},
        {"%1s", "", " "},
        {"%ls!", "a\nb", "a\n\rb!"},
        {"<%-4s>", "\x80\xff", "<\x80\xff  >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        host_platform_reset();
        print_formatted(c.format, c.string);
        EXPECT_EQ(wire(), c.expected);
    }
}

TEST_F(lp_print_test, mixes_strings_and_words)
{
    // The pointers and the words are taken in order; 0x21 is '!', so the two marks come from %c
    // and the last %s.
    print_formatted("%s=%d%c%s", "ab", 0xFFFFFFFFu, 0x21u, "!");
    EXPECT_EQ(wire(), "ab=-1!!");
}

TEST_F(lp_print_test, empty_format_touches_no_register)
{
    print_formatted("");
    EXPECT_TRUE(host_uart_accesses().empty());
    // A single zero byte goes the way of the closing call and reaches no register. The access log
    // still covers the first print as well.
    print_formatted("%c", 0u);
    EXPECT_TRUE(host_uart_accesses().empty());
}

TEST_F(lp_print_test, returns_once_the_last_byte_has_left_the_holding_register)
{
    // The first status read finds the transmitter ready; after z is written, two scripted reads
    // report it busy and one more, past the script, reports it ready. That makes five accesses:
    // four reads and one write.
    host_script_lsr({0x20, 0x00, 0x00});
    print_formatted("z");
    const auto& accesses = host_uart_accesses();
    ASSERT_EQ(accesses.size(), 5u);
    EXPECT_EQ(accesses.back().offset, UART_LSR);
    EXPECT_NE(accesses.back().value & UART_LSR_THRE, 0u);
}

struct limit_case {
    std::string name;
    // A closure, because the cases pass different argument counts and types.
    std::function<void()> print;
    std::string expected; // what reaches the wire before the halt, or in all
    bool halts;
};

TEST_F(lp_print_test, runs_and_fields_up_to_256_bytes)
{
    const std::string run256(256, 'a');
    const std::string run257(257, 'a');
    const std::string feeds256(256, '\n');
    const std::string x_d_run257 = "x%d" + std::string(257, 'y');
    const std::string str256(256, 's');
    const std::string str257(257, 's');
    // A line feed counts once toward the limit although it puts two bytes on the wire, so 256 of
    // them pass and send 512.
    std::string crlf512;
    for (int i = 0; i < 256; ++i)
        crlf512 += "\n\r";

    // The limit of 256 holds per run and per field, not per print: "%256c%256c" sends 512 bytes.
    // Text before the failing piece is already out, hence "x1" ahead of the message. With %0256d,
    // -1 becomes a sign, 254 zeros and a 1. A width of 3 does not shorten the 257-byte string, so
    // that case halts.
    const std::vector<limit_case> cases = {
        {"run of 256", [&] { print_formatted(run256.c_str()); }, run256, false},
        {"run of 257", [&] { print_formatted(run257.c_str()); }, fatal, true},
        {"256 line feeds", [&] { print_formatted(feeds256.c_str()); }, crlf512, false},
        {"x%d then run of 257", [&] { print_formatted(x_d_run257.c_str(), 1u); }, "x1" + fatal,
         true},
        {"run of 257 after a field", [&] { print_formatted(("%c" + run257).c_str(), 'q'); },
         "q" + fatal, true},
        {"%256d", [] { print_formatted("%256d", 1u); }, std::string(255, ' ') + "1", false},
        {"%0256d", [] { print_formatted("%0256d", 0xFFFFFFFFu); },
         "-" + std::string(254, '0') + "1", false},
        {"%-256x", [] { print_formatted("%-256x", 0xABu); }, "ab" + std::string(254, ' '), false},
        {"%257d", [] { print_formatted("%257d", 1u); }, fatal, true},
        {"%-257u", [] { print_formatted("%-257u", 1u); }, fatal, true},
        {"ab%257x", [] { print_formatted("ab%257x", 1u); }, "ab" + fatal, true},
        {"%256c", [] { print_formatted("%256c", 0x41u); }, std::string(255, ' ') + "A", false},
        {"%-256c", [] { print_formatted("%-256c", 0x41u); }, "A" + std::string(255, ' '), false},
        {"%257c", [] { print_formatted("%257c", 0x41u); }, fatal, true},
        {"%256c%256c", [] { print_formatted("%256c%256c", 0x41u, 0x42u); },
         std::string(255, ' ') + "A" + std::string(255, ' ') + "B", false},
        {"%256s", [] { print_formatted("%256s", "abc"); }, std::string(253, ' ') + "abc", false},
        {"%-256s", [] { print_formatted("%-256s", "abc"); }, "abc" + std::string(253, ' '), false},
        {"%257s", [] { print_formatted("%257s", "abc"); }, fatal, true},
        {"%s of 256", [&] { print_formatted("%s", str256.c_str()); }, str256, false},
        {"%s of 257", [&] { print_formatted("%s", str257.c_str()); }, fatal, true},
        {"%3s of 257", [&] { print_formatted("1%3s", str257.c_str()); }, "1" + fatal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_platform_reset();
        // The halt arrives as an exception, so the bytes sent before it can still be compared
        // below.
        if (c.halts)
            EXPECT_THROW(c.print(), host_halted);
        else
            EXPECT_NO_THROW(c.print());
        EXPECT_EQ(wire(), c.expected);
    }
}

} // namespace
