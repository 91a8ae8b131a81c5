// The reset entry: processor set-up, the copy to LINK_BASE, the zeroed data area and the stack,
// seen by stopping the board where boot_main begins, and whole boots from each load address.
#include <gtest/gtest.h>

#include "boot_fixture.h"
#include "named_case.h"
#include "text.h"

namespace {

// As long as the 32-byte data area. The gap before that area is at most 31 bytes, so a prefix of
// this array can fill it too.
const std::vector<uint8_t> GARBAGE = {
    0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x0F, 0xF0};

constexpr uint32_t ARGS[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// A small kernel whose image length leaves a gap before DATA_AREA_BASE.
boot_image small_image()
{
    boot_image image = make_boot_image(lzma_alone(mixed_kernel(5000)));
    EXPECT_NE(image.image_end() % 32, 0u) << "pick a kernel size that leaves a gap";
    return image;
}

// Makes boot_main the address at which the board reports a kernel entry. The entry registers, the
// RAM and the events in the result then show what start-up alone has done, before any decoding.
board_config stop_at_boot_main(const boot_image& image, uint32_t load_address)
{
    board_config config = boot_config();
    config.load_address = load_address;
    config.kernel_entry = boot_main_address(image);
    std::copy(std::begin(ARGS), std::end(ARGS), config.args);
    return config;
}

// The suite runs both tests below from every load address.
class load_addresses : public testing::TestWithParam<uint32_t> {};

TEST_P(load_addresses, startup_leaves_the_image_at_link_base_with_zeroed_data_and_stack)
{
    const boot_image image = small_image();
    const uint32_t load = GetParam();
    board_config config = stop_at_boot_main(image, load);
    // Between 1 and 31, as small_image insists on an end that is not a multiple of 32. An end at
    // 0x81801005 gives a gap of 27 bytes.
    const uint32_t gap = image.data_area_base() - image.image_end();
    // What follows the loaded image travels into the gap; the data area starts out as garbage.
    if (load != LINK_BASE)
        config.ram_patches.push_back(
            {load + static_cast<uint32_t>(image.bytes.size()),
             std::vector<uint8_t>(GARBAGE.begin(), GARBAGE.begin() + gap)});
    config.ram_patches.push_back({image.data_area_base(), GARBAGE});
    config.watch_writes = true;
    // Start-up may write from LINK_BASE to the end of the data area and nowhere else, so it must
    // leave the stack memory above alone before it reaches boot_main.
    config.allowed_writes = {{LINK_BASE, image.data_area_end()}};

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered)
        << "boot_main not reached: " << describe(result);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.entry_sp, image.stack_top() - 16);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.entry_args[i], ARGS[i]) << "a" << i;
    EXPECT_EQ(result.ram_snapshot_kseg0(image.data_area_base(), 32), std::vector<uint8_t>(32, 0));
    // The data area begins behind the image, so clearing it must not reach back into the payload.
    EXPECT_EQ(result.ram_snapshot_kseg0(LINK_BASE, image.bytes.size()), image.bytes);
    if (load != LINK_BASE) {
        // Finding the garbage here shows that the copy goes on to the rounded-up end and does not
        // stop at the image's last byte.
        EXPECT_EQ(result.ram_snapshot_kseg0(image.image_end(), gap),
                  std::vector<uint8_t>(GARBAGE.begin(), GARBAGE.begin() + gap));
    }
    // An image that stays where it was loaded needs no flush, so its list of steps must be empty.
    // A moved one must be flushed over its new lines before execution continues there.
    EXPECT_TRUE(cache_steps(result) ==
                (load == LINK_BASE ? std::vector<cache_step>{} : image_flush(image)));
    EXPECT_EQ(result.bad_write_count, 0u);
}

TEST_P(load_addresses, whole_boot_with_garbage_in_the_data_area)
{
    const std::vector<uint8_t> kernel = mixed_kernel(5000);
    const boot_image image = make_boot_image(lzma_alone(kernel));
    board_config config = boot_config();
    config.load_address = GetParam();
    // Memory is not zero at reset on a real board; this makes the boot depend on start-up's own
    // clearing of the data area.
    config.ram_patches.push_back({image.data_area_base(), GARBAGE});
    std::copy(std::begin(ARGS), std::end(ARGS), config.args);

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    EXPECT_EQ(result.console, success_console());
    EXPECT_EQ(result.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, kernel.size()), kernel);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.entry_args[i], ARGS[i]) << "a" << i;
}

// KERNEL_LOAD_ADDR is the demanding case: the image lies where the kernel will be decoded, so it
// has to be moved away before the first output byte is written. The lambda turns the address into
// the test's name.
INSTANTIATE_TEST_SUITE_P(at, load_addresses,
                         testing::Values(KERNEL_LOAD_ADDR, LINK_BASE, 0x81E00000u),
                         [](const auto& info) { return hex(info.param); });

// Pairs a register's value at reset with the value start-up must write. Status becomes (old |
// 0x10000000) & ~0x1F, so 0x00400004 turns into 0x10400000. Config keeps all but its low three
// bits, which become 3, so 0x80008087 turns into 0x80008083.
struct cp0_case : named_case {
    bool set_status;
    uint32_t status;
    uint32_t status_written;
    bool set_config;
    uint32_t config;
    uint32_t config_written;
    board_cpu cpu = board_cpu::mips_24kc;
};

// Without set_status/set_config the value is the CPU model's own, and only the bits that startup
// decides are checked. The board takes only Config's writable bits, so the first two Config values
// (architecture revision 1) run on the Release 1 core, and their Release 2 twins on the 24Kc.
const cp0_case cp0_cases[] = {
    {"status_bev_erl", true, 0x00400004, 0x10400000, false, 0, 0},
    {"status_mask_and_mode_bits", true, 0x1000FF13, 0x1000FF00, false, 0, 0},
    {"status_all_ones", true, 0xFFFFFFFF, 0xFFFFFFE0, false, 0, 0},
    {"status_zero", true, 0x00000000, 0x10000000, false, 0, 0},
    {"config_k0_uncached", false, 0, 0, true, 0x80008082, 0x80008083, board_cpu::mips_4kc},
    {"config_k0_seven", false, 0, 0, true, 0x80008087, 0x80008083, board_cpu::mips_4kc},
    {"config_r2_k0_uncached", false, 0, 0, true, 0x80008482, 0x80008483},
    {"config_r2_k0_seven", false, 0, 0, true, 0x80008487, 0x80008483},
};

class cp0_setup : public testing::TestWithParam<cp0_case> {};

TEST_P(cp0_setup, writes_in_order_with_the_expected_values)
{
    const cp0_case& c = GetParam();
    const boot_image image = small_image();
    board_config config = stop_at_boot_main(image, KERNEL_LOAD_ADDR);
    config.set_status = c.set_status;
    config.initial_status = c.status;
    config.set_config = c.set_config;
    config.initial_config = c.config;
    config.cpu = c.cpu;

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    // Events after the stop are left out, so the count of writes covers start-up alone.
    for (size_t i = 0; i < result.events_to_entry; ++i)
        if (result.events[i].kind == board_event_kind::cp0_write) {
            EXPECT_EQ(result.events[i].sel, 0u);
            writes.emplace_back(result.events[i].op, result.events[i].value);
        }
    // An ASSERT, because the fixed indices below would run past the end of a shorter list.
    ASSERT_EQ(writes.size(), 7u);
    // WatchLo, WatchHi, Cause, Status, Config, Count and Compare, in the order they must be
    // written.
    const uint32_t registers[7] = {18, 19, 13, 12, 16, 9, 11};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(writes[i].first, registers[i]) << "write " << i;
    // The other two indices, 3 and 4, are Status and Config, whose values depend on what was there
    // before.
    for (size_t i : {0, 1, 2, 5, 6})
        EXPECT_EQ(writes[i].second, 0u) << "register " << registers[i];
    const uint32_t status = writes[3].second;
    if (c.set_status) {
        EXPECT_EQ(status, c.status_written);
    }
    // Holds whatever the core starts with: CU0 is set, and IE, EXL, ERL and the mode bits are
    // clear, which leaves the processor in kernel mode with interrupts off.
    EXPECT_EQ(status & 0x1000001F, 0x10000000u);
    const uint32_t config_value = writes[4].second;
    if (c.set_config) {
        EXPECT_EQ(config_value, c.config_written);
    }
    // The low three bits are K0, the cache mode of kseg0; 3 makes it cacheable.
    EXPECT_EQ(config_value & 7, 3u);
}

INSTANTIATE_TEST_SUITE_P(values, cp0_setup, testing::ValuesIn(cp0_cases), by_name);

struct core : named_case {
    board_cpu cpu;
};

class cpu_models : public testing::TestWithParam<core> {};

// Boots through to the kernel on each core, so the start-up code, the cache operations and the
// decoder must all keep to instructions the oldest of them has.
TEST_P(cpu_models, boot_the_same_image)
{
    const std::vector<uint8_t> kernel = mixed_kernel(20000);
    const boot_image image = make_boot_image(lzma_alone(kernel));
    board_config config = boot_config();
    config.cpu = GetParam().cpu;

    const board_result result = run_board(image.bytes, config);

    ASSERT_EQ(result.end, board_end::kernel_entered) << describe(result);
    EXPECT_EQ(result.console, success_console());
    EXPECT_EQ(result.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, kernel.size()), kernel);
    // Status must still hold start-up's bits when the kernel takes over, not just when they were
    // written.
    EXPECT_EQ(result.status_at_end & 0x1000001F, 0x10000000u);
}

INSTANTIATE_TEST_SUITE_P(cores, cpu_models,
                         testing::Values(core{"release1_4kc", board_cpu::mips_4kc},
                                         core{"release2_24kc", board_cpu::mips_24kc},
                                         core{"release2_74kf", board_cpu::mips_74kf}),
                         by_name);

} // namespace
