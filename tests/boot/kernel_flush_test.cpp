// The write-back over the kernel follows the declared size, not what was decoded.
#include <gtest/gtest.h>

#include "boot_fixture.h"
#include "named_case.h"

namespace {

// lines is the declared size divided by 32, rounded up: 200 bytes need 7 lines, since 6 lines
// cover only 192.
struct flush_case {
    uint32_t data_size;
    uint32_t declared_size;
    size_t lines;
};

// gtest prints a parameter through this operator, so a failing case reads as, say, 100_of_200.
std::ostream& operator<<(std::ostream& os, const flush_case& c)
{
    return os << c.data_size << "_of_" << c.declared_size;
}

class kernel_flush_lines : public testing::TestWithParam<flush_case> {};

TEST_P(kernel_flush_lines, cover_every_declared_byte)
{
    const flush_case& c = GetParam();
    const std::vector<uint8_t> kernel = mixed_kernel(c.data_size);
    const boot_image image = make_boot_image(lzma_alone(kernel, c.declared_size));
    board_config config = boot_config();
    config.load_address = LINK_BASE; // no image flush in the way

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    EXPECT_EQ(result.console, success_console());
    const std::vector<cache_step> expected = kernel_flush(c.declared_size);
    // Checks the expectation itself against the hand-counted lines, two operations for each:
    // 100_of_200 must give 14 steps, where the decoded 100 bytes alone would give 8.
    ASSERT_EQ(expected.size(), 2 * c.lines);
    EXPECT_TRUE(cache_steps(result) == expected);
    // Only the decoded bytes are compared; when more is declared, what lies behind them is left
    // open.
    EXPECT_EQ(result.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, c.data_size), kernel);
}

INSTANTIATE_TEST_SUITE_P(sizes, kernel_flush_lines,
                         testing::Values(flush_case{1, 1, 1}, flush_case{32, 32, 1},
                                         flush_case{33, 33, 2}, flush_case{100, 100, 4},
                                         flush_case{100, 200, 7}),
                         by_name);

} // namespace
