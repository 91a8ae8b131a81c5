// How lp_Print hands its output to console_write: one call per text run (also an empty one),
// per field and per character printed as itself, then the closing call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "host_platform.h"
#include "recording_console_write.h"

using namespace std::string_literals;

namespace {

class lp_print_calls_test : public testing::Test {
protected:
    // The recording list outlives a test, so calls left over from an earlier one would shift the
    // indexes that check_calls compares.
    void SetUp() override { recorded_console_writes().clear(); }
};

// One expected call: where its bytes come from, its count and what they hold.
enum class source { format, field, fatal_message, empty_string };

struct expected_call {
    source from;
    long offset; // into the format, for source::format
    int32_t count;
    std::string content;
};

// Compares the recorded calls with the expected ones in order, by address as well as by content,
// which tells a run passed straight from the format from a copy of it. format must be the same
// pointer that was printed.
void check_calls(const char* format, const std::vector<expected_call>& expected)
{
    const auto& calls = recorded_console_writes();
    // A wrong count ends the helper here, before expected[i] could be read past its end.
    ASSERT_EQ(calls.size(), expected.size());
    const char* field = nullptr;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const auto& call = calls[i];
        const auto& want = expected[i];
        EXPECT_EQ(call.output_ctx, 0u);
        EXPECT_EQ(call.count, want.count);
        EXPECT_EQ(call.content, want.content);
        switch (want.from) {
        case source::format:
            EXPECT_EQ(call.bytes, format + want.offset);
            break;
        case source::field:
            // Every field is built at the same place, outside the format.
            if (field == nullptr)
                field = call.bytes;
            EXPECT_EQ(call.bytes, field);
            // The terminator's address still counts as inside the format, since an empty run at
            // the end points there.
            EXPECT_TRUE(call.bytes < format ||
                        call.bytes > format + std::char_traits<char>::length(format));
            break;
        case source::fatal_message:
            EXPECT_EQ(call.bytes, print_fatal_message);
            break;
        case source::empty_string:
            EXPECT_EQ(call.bytes, print_empty_string);
            EXPECT_EQ(call.bytes[0], '\0');
            break;
        }
    }
}

TEST_F(lp_print_calls_test, empty_format_is_an_empty_run_and_the_closing_call)
{
    const char* format = "";
    print_formatted(format);
    // The s suffix keeps the zero byte: "\0"s has length 1, while a plain "\0" would become an
    // empty string.
    check_calls(format, {{source::format, 0, 0, ""}, {source::empty_string, 0, 1, "\0"s}});
}

TEST_F(lp_print_calls_test, one_call_per_run_and_field)
{
    // The c is at offset 5, and %% at 6 and 7 prints its second character, hence the one-byte call
    // at 7. Between %% and %s lies an empty run at 8, and the format ends at 10.
    const char* format = "ab%5dc%%%s";
    print_formatted(format, 42u, "xyz");
    check_calls(format, {
                            {source::format, 0, 2, "ab"},
                            {source::field, 0, 5, "   42"},
                            {source::format, 5, 1, "c"},
                            {source::format, 7, 1, "%"},
                            {source::format, 8, 0, ""},
                            {source::field, 0, 3, "xyz"},
                            {source::format, 10, 0, ""},
                            {source::empty_string, 0, 1, "\0"s},
                        });
}

TEST_F(lp_print_calls_test, empty_fields_and_runs_between_conversions)
{
    // No text surrounds the conversions, so empty runs appear at 0, 2 and 4.
    const char* format = "%s%c";
    print_formatted(format, "", 0x41u);
    check_calls(format, {
                            {source::format, 0, 0, ""},
                            {source::field, 0, 0, ""},
                            {source::format, 2, 0, ""},
                            {source::field, 0, 1, "A"},
                            {source::format, 4, 0, ""},
                            {source::empty_string, 0, 1, "\0"s},
                        });
}

TEST_F(lp_print_calls_test, format_ending_inside_a_conversion)
{
    // The unfinished conversion yields no field; parsing stops at the terminator, offset 5, and an
    // empty run is passed from there.
    const char* format = "ab%-5";
    print_formatted(format);
    check_calls(format, {
                            {source::format, 0, 2, "ab"},
                            {source::format, 5, 0, ""},
                            {source::empty_string, 0, 1, "\0"s},
                        });
}

TEST_F(lp_print_calls_test, fatal_stop_writes_nothing_of_the_long_run)
{
    // The string stays alive through check_calls, which compares addresses inside it. The 257 y's
    // are one over the limit, so the message replaces them, and no closing call follows.
    const std::string format = "x%d" + std::string(257, 'y');
    EXPECT_THROW(print_formatted(format.c_str(), 1u), host_halted);
    check_calls(format.c_str(), {
                                    {source::format, 0, 1, "x"},
                                    {source::field, 0, 1, "1"},
                                    {source::fatal_message, 0, 24, "fatal error in lp_Print!"},
                                });
}

TEST_F(lp_print_calls_test, fatal_stop_writes_nothing_of_the_long_field)
{
    for (const char* format : {"%257d", "%257c", "%257s"}) {
        SCOPED_TRACE(format);
        // SetUp ran once for the whole loop, so each format needs its own clearing.
        recorded_console_writes().clear();
        // Index 4 is the conversion letter after %257; %s needs a pointer argument, the others a
        // word.
        if (format[4] == 's')
            EXPECT_THROW(print_formatted(format, "abc"), host_halted);
        else
            EXPECT_THROW(print_formatted(format, 1u), host_halted);
        check_calls(format, {
                                {source::format, 0, 0, ""},
                                {source::fatal_message, 0, 24, "fatal error in lp_Print!"},
                            });
    }
}

} // namespace
