#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "host_platform.h"

using namespace std::string_literals;

namespace {

std::string wire()
{
    const std::vector<uint8_t> bytes = host_uart_bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Builds the log entry expected for one status poll, with the value the poll returned.
constexpr uart_access lsr_read(uint32_t value)
{
    return {uart_access_kind::read, UART_LSR, value};
}

constexpr uart_access thr_write(uint32_t word)
{
    return {uart_access_kind::write, UART_THR, word};
}

class console_write_test : public testing::Test {
protected:
    void SetUp() override { host_platform_reset(); }
};

struct write_case {
    std::string bytes;
    int32_t count;
    std::string expected;
};

// A line feed gains a carriage return after it, whatever follows: "\n\r" becomes "\n\r\r". A zero
// byte is dropped when the count is 1 but sent as it is in a run of 2.
TEST_F(console_write_test, translates_line_feed_only)
{
    const std::vector<write_case> cases = {
        {"x\ny\n", 4, "x\n\ry\n\r"},
        {"A", 1, "A"},
        {"\n", 1, "\n\r"},
        {"\0"s, 1, ""},
        {"\0A"s, 1, ""},
        {"A\0"s, 1, "A"},
        {"\0A"s, 2, "\0A"s},
        {"A\0"s, 2, "A\0"s},
        {"\0\0"s, 2, "\0\0"s},
        {"\r\n", 2, "\r\n\r"},
        {"\n\r", 2, "\n\r\r"},
        {"\n\n", 2, "\n\r\n\r"},
        {"\x8a\n\x80\xff", 4, "\x8a\n\r\x80\xff"},
        {"abc", 2, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " count " + std::to_string(c.count));
        host_platform_reset();
        console_write(0, c.bytes.data(), c.count);
        EXPECT_EQ(wire(), c.expected);
        // An empty wire alone would not rule out status polls, so the log must be empty as well.
        if (c.expected.empty()) {
            EXPECT_TRUE(host_uart_accesses().empty());
        }
    }
}

// 0x80 must reach the register as 0xFFFFFF80, so an unsigned widening, which gives 0x00000080,
// fails here although the byte on the wire is the same.
TEST_F(console_write_test, writes_the_character_widened_as_signed)
{
    console_write(0, "A\x80\xff\n", 4);
    std::vector<uint32_t> words;
    for (const auto& a : host_uart_accesses())
        if (a.kind == uart_access_kind::write)
            words.push_back(a.value);
    EXPECT_EQ(words,
              (std::vector<uint32_t>{0x00000041, 0xFFFFFF80, 0xFFFFFFFF, 0x0000000A, 0x0000000D}));
}

TEST_F(console_write_test, polls_the_line_status_around_every_byte)
{
    console_write(0, "\n", 1);
    // The unscripted status already reports a free transmitter, so one read before and one after
    // suffice for each byte. The line feed goes out as two bytes, hence six accesses.
    const uint32_t ready = host_default_lsr;
    EXPECT_EQ(host_uart_accesses(),
              (std::vector<uart_access>{lsr_read(ready), thr_write(0x0A), lsr_read(ready),
                                        lsr_read(ready), thr_write(0x0D), lsr_read(ready)}));
}

TEST_F(console_write_test, ignores_output_ctx)
{
    for (uint32_t ctx : {0u, 1u, 0xFFFFFFFFu}) {
        host_platform_reset();
        console_write(ctx, "a\nb", 3);
        EXPECT_EQ(wire(), "a\n\rb");
    }
}

TEST_F(console_write_test, long_run_ending_in_line_feed)
{
    // 256 bytes in and 257 out, the added carriage return being the last.
    std::string run(255, 'r');
    run += '\n';
    console_write(0, run.data(), 256);
    EXPECT_EQ(wire(), run + "\r");
}

TEST_F(console_write_test, count_of_zero_or_below_reads_and_writes_nothing)
{
    // A null run: any read of it would crash the test.
    for (int32_t count : {0, -1, -256, INT32_MIN}) {
        console_write(0, nullptr, count);
        EXPECT_TRUE(host_uart_accesses().empty()) << "count " << count;
    }
}

// reads_before and reads_after add up to the length of status, so a case uses up its whole script.
struct wait_case {
    std::vector<uint32_t> status; // line-status values, in the order they are read
    size_t reads_before;
    size_t reads_after;
};

TEST_F(console_write_test, serial_put_char_waits_for_the_empty_holding_register)
{
    // Only bit 0x20 may end a wait. 0xDF has every other bit set and must keep it going, while
    // 0xFF and 0x21 end it. In the third case the write follows the third read, and four more
    // reads pass before the bit returns.
    const std::vector<wait_case> cases = {
        {{0x20, 0x20}, 1, 1},
        {{0xFF, 0xFF}, 1, 1},
        {{0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20}, 3, 4},
        {{0xDF, 0x40, 0xFF, 0x40, 0xDF, 0x01, 0x21}, 3, 4},
    };
    for (const auto& c : cases) {
        host_platform_reset();
        host_script_lsr(c.status);
        serial_put_char(0x41);
        std::vector<uart_access> expected;
        for (size_t i = 0; i < c.reads_before; ++i)
            expected.push_back(lsr_read(c.status[i]));
        expected.push_back(thr_write(0x41));
        // The reads after the write go on in the script where those before it stopped.
        for (size_t i = 0; i < c.reads_after; ++i)
            expected.push_back(lsr_read(c.status[c.reads_before + i]));
        EXPECT_EQ(host_uart_accesses(), expected);
    }
}

} // namespace
