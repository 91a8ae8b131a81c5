// Boots that end in a halt: a refused property byte or declared size, and data errors in the
// stream.
#include <gtest/gtest.h>

#include "boot_fixture.h"
#include "named_case.h"

namespace {

// A nonzero fill can be told from RAM that was never written, which reads as 0.
constexpr uint8_t FILL = 0xA5;

struct header_case : named_case {
    uint8_t properties;
    uint32_t declared_size;
    uint32_t load_address;
};

class refused_header : public testing::TestWithParam<header_case> {};

TEST_P(refused_header, halts_before_any_decoding)
{
    const std::vector<uint8_t> kernel = mixed_kernel(4096);
    // The image is built from a valid stream and only then patched, so the changed header field is
    // the only reason for a refusal.
    boot_image image = make_boot_image(lzma_alone(kernel));
    image.patch_payload(0, {GetParam().properties});
    image.patch_declared_size(GetParam().declared_size);
    // Loaded anywhere but at LINK_BASE, the loader first copies itself there and flushes the copy;
    // this decides which cache steps are expected.
    const bool copied = GetParam().load_address != LINK_BASE;

    board_config config = boot_config();
    config.load_address = GetParam().load_address;
    // Loaded at LINK_BASE the output area is free, so it can show that nothing lands there.
    if (!copied)
        config.ram_patches.push_back({KERNEL_LOAD_ADDR, std::vector<uint8_t>(kernel.size(), FILL)});
    config.watch_writes = true;
    // The probability table starts at stack_top, just past this range, so even setting up the
    // table would count as a bad write.
    config.allowed_writes = {{LINK_BASE, image.stack_top()}};

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::halted) << describe(result);
    EXPECT_EQ(result.console, bad_properties_console());
    // An image already at LINK_BASE needs no copy, so it must perform no cache operation at all.
    EXPECT_TRUE(cache_steps(result) == (copied ? image_flush(image) : std::vector<cache_step>{}));
    EXPECT_EQ(result.bad_write_count, 0u)
        << "first at 0x" << std::hex << (result.bad_writes.empty() ? 0 : result.bad_writes[0]);
    if (!copied) {
        EXPECT_EQ(result.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, kernel.size()),
                  std::vector<uint8_t>(kernel.size(), FILL));
    }
}

// A property byte is (pb * 5 + lp) * 9 + lc, so 224 is the highest possible and 225 the first to
// refuse. The size rows keep 0x6D = 109 = (2 * 5 + 2) * 9 + 1, which is valid, so only the size
// can be at fault.
const header_case header_cases[] = {
    {"property_225_at_link_base", 225, 4096, LINK_BASE},
    {"property_255_at_link_base", 255, 4096, LINK_BASE},
    {"property_225_copied", 225, 4096, KERNEL_LOAD_ADDR},
    {"property_255_copied", 255, 4096, KERNEL_LOAD_ADDR},
    {"size_zero", 0x6D, 0, LINK_BASE},
    {"size_one_above_limit", 0x6D, 0x017A0001, LINK_BASE},
    {"size_all_ones", 0x6D, 0xFFFFFFFF, KERNEL_LOAD_ADDR},
};

INSTANTIATE_TEST_SUITE_P(fields, refused_header, testing::ValuesIn(header_cases), by_name);

// A case either shortens the payload or overwrites part of it; an empty patch leaves the bytes
// alone.
struct data_error_case : named_case {
    uint32_t keep;              // payload bytes kept (0: all)
    std::vector<uint8_t> patch; // written over the payload from patch_at
    uint32_t patch_at;
};

// The header takes 13 bytes and the range decoder starts by reading 5 more. Keeping 16 bytes
// therefore ends the input during that start, and 18 right after it. The patch at 14 skips the
// header and the first of the five bytes, and covers the four that form the code word.
const data_error_case data_error_cases[] = {
    {"header_and_three_bytes", 16, {}, 0},
    {"header_and_five_bytes", 18, {}, 0},
    {"cut_in_half", 0x8000, {}, 0},
    // A code word above any range: every bit decodes as 1, so the first item is a rep at
    // position 0, reaching back before the output.
    {"code_all_ones", 0, {0xFF, 0xFF, 0xFF, 0xFF}, 14},
};

class data_errors : public testing::TestWithParam<data_error_case> {};

TEST_P(data_errors, halt_after_the_decompressing_message)
{
    const data_error_case& c = GetParam();
    const std::vector<uint8_t> kernel = mixed_kernel(100 * 1024);
    std::vector<uint8_t> payload = lzma_alone(kernel);
    // This makes sure that the cut at 0x8000 really removes data; on a shorter payload resize
    // would pad it with zeros instead.
    ASSERT_GT(payload.size(), 0x8000u);
    // The cut comes before the image is built, so the image holds a short stream whose header
    // still declares all 100 KiB.
    if (c.keep != 0)
        payload.resize(c.keep);
    boot_image image = make_boot_image(payload);
    if (!c.patch.empty())
        image.patch_payload(c.patch_at, c.patch);

    board_config config = boot_config();
    config.watch_writes = true;
    // Decoding may write the output up to its declared size, and the loader's own area up to the
    // end of the probability table. Anything beyond either end is counted.
    config.allowed_writes = {{KERNEL_LOAD_ADDR, KERNEL_LOAD_ADDR + image.declared_size()},
                             {LINK_BASE, image.table_end()}};

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::halted) << describe(result);
    EXPECT_EQ(result.console, data_error_console());
    // The default load address makes the loader copy itself, so the copy's flush is expected, but
    // no flush of kernel lines after failed decoding.
    EXPECT_TRUE(cache_steps(result) == image_flush(image))
        << "a cache operation after the copy's flush";
    EXPECT_EQ(result.bad_write_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(streams, data_errors, testing::ValuesIn(data_error_cases), by_name);

} // namespace
