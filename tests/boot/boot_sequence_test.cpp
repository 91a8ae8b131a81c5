// Whole boots of real images on the board: the console, the decoded kernel, the hand-off.
#include <gtest/gtest.h>

#include "boot_fixture.h"
#include "files.h"
#include "named_case.h"

namespace {

// Checks the console, the decoded bytes and the cache operations of one run. Together they pin the
// order of a boot: the image's own lines are flushed, the kernel is decoded, its lines are
// flushed, and control passes to it.
TEST(boot_sequence, decodes_a_mixed_kernel_and_enters_it)
{
    const std::vector<uint8_t> kernel = mixed_kernel(320 * 1024);
    const boot_image image = make_boot_image(lzma_alone(kernel));

    const board_result result = run_board(image.bytes, boot_config());

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    EXPECT_EQ(result.end_pc, KERNEL_LOAD_ADDR);
    EXPECT_EQ(result.console, success_console());
    // The expected stack pointer follows from the image's length. An image ending at 0x81801005
    // rounds up to a data area at 0x81801020, which ends at 0x81801040; 0x2000 above that is the
    // stack top, 0x81803040, so the kernel must be entered with 0x81803030.
    EXPECT_EQ(result.entry_sp, image.stack_top() - 16);
    EXPECT_TRUE(result.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, kernel.size()) == kernel)
        << "the decoded kernel differs from the original";
    // Order counts in this comparison: the image's lines come first, then the kernel's, and
    // nothing else may stand between them or before the hand-off.
    std::vector<cache_step> expected = image_flush(image);
    std::vector<cache_step> kernel_lines = kernel_flush(static_cast<uint32_t>(kernel.size()));
    expected.insert(expected.end(), kernel_lines.begin(), kernel_lines.end());
    EXPECT_TRUE(cache_steps(result) == expected) << "cache operations differ from the two flushes";
}

// This dense kernel takes 84.1. The counts are exact, so a decoder that has lost its speed shows
// here at once.
TEST(boot_sequence, keeps_to_its_instructions_per_byte)
{
    const std::vector<uint8_t> kernel = mixed_kernel(1u << 20);

    const board_result result = run_board(make_boot_image(lzma_alone(kernel)).bytes, boot_config());

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    // For 1,048,576 bytes the limit comes to 92,274,688 instructions up to the kernel's entry,
    // start-up and flushes included, which leaves under five percent above the measured figure.
    EXPECT_LE(static_cast<double>(result.instructions_to_entry) / kernel.size(), 88.0);
}

struct argument_case : named_case {
    uint32_t args[4];
};

// The last two rows give each register a value of its own, so swapped arguments show up; the
// uniform rows could not reveal that.
const argument_case argument_cases[] = {
    {"zeros", {0, 0, 0, 0}},
    {"all_ones", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"ascending", {0x11111111, 0x22222222, 0x33333333, 0x44444444}},
    {"mixed", {0x80060000, 0x00000001, 0xDEADBEEF, 0x7FFFFFFF}},
};

class boot_arguments : public testing::TestWithParam<argument_case> {};

TEST_P(boot_arguments, reach_the_kernel_unchanged)
{
    const std::vector<uint8_t> kernel = mixed_kernel(3000);
    const boot_image image = make_boot_image(lzma_alone(kernel));
    board_config config = boot_config();
    std::copy(std::begin(GetParam().args), std::end(GetParam().args), config.args);

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    EXPECT_EQ(result.console, success_console());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.entry_args[i], GetParam().args[i]) << "a" << i;
    EXPECT_EQ(result.entry_sp, image.stack_top() - 16);
}

INSTANTIATE_TEST_SUITE_P(patterns, boot_arguments, testing::ValuesIn(argument_cases), by_name);

TEST(boot_sequence, demo_kernel_shows_what_it_was_handed)
{
    const std::vector<uint8_t> kernel = read_file(DEMO_KERNEL_PATH);
    ASSERT_FALSE(kernel.empty()) << DEMO_KERNEL_PATH;
    const boot_image image = make_boot_image(lzma_alone(kernel));
    board_config config = boot_config();
    // The board runs on past the hand-off, so the run ends as halted, and the entry has to be
    // checked through the separate kernel_entered flag.
    config.follow_kernel = true;
    const uint32_t args[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::copy(std::begin(args), std::end(args), config.args);

    const board_result result = run_board(image.bytes, config);

    ASSERT_TRUE(result.kernel_entered) << describe(result);
    EXPECT_EQ(result.end, board_end::halted) << describe(result);
    // Room for eight hex digits and the terminating zero.
    char sp[9];
    std::snprintf(sp, sizeof sp, "%08x", image.stack_top() - 16);
    EXPECT_EQ(result.console,
              success_console() +
                  on_wire(std::string("Demo kernel running.\n"
                                      "  a0=11111111 a1=22222222 a2=33333333 a3=44444444\n"
                                      "  sp=") +
                          sp + "\nDemo kernel halted.\n"));
}

} // namespace
