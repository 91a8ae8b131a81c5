// A small loader that copies itself to 0x81800000, runs there, writes a kernel over its own
// first copy and jumps to it: the hand-off, watches at both copies, and following the kernel.
#include "board_images.h"
#include "text.h"

namespace {

constexpr uint32_t kernel_entry = 0x80060000;
constexpr uint32_t link_copy = 0x81800000;
constexpr uint32_t kernel_offset = 0xc4; // the kernel's place in the image
constexpr uint32_t kernel_size = 24;
const uint32_t boot_args[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

board_config loader_config(uint32_t load_address)
{
    board_config config;
    config.load_address = load_address;
    for (int i = 0; i < 4; ++i)
        config.args[i] = boot_args[i];
    config.instruction_budget = 1'000'000;
    return config;
}

// What the loader does before the hand-off, given where it was loaded and its length.
std::vector<event_fields> loader_events(uint32_t load, uint32_t image_size)
{
    std::vector<event_fields> events = {cp0_event(load, 18, 0, 0), cp0_event(load + 4, 13, 0, 0)};
    for (uint32_t line = link_copy; line < link_copy + image_size; line += 32) {
        events.push_back(cache_event(load + 0x3c, 0x15, line));
        events.push_back(cache_event(load + 0x40, 0x10, line));
    }
    events.push_back(sync_event(load + 0x50));
    events.push_back(cache_event(link_copy + 0xa8, 0x15, kernel_entry));
    events.push_back(cache_event(link_copy + 0xac, 0x10, kernel_entry));
    return events;
}

class board_relocate : public testing::TestWithParam<uint32_t> {};

TEST_P(board_relocate, hands_off_with_the_arguments_and_records_the_watches_at_both_copies)
{
    const uint32_t load = GetParam();
    const std::vector<uint8_t> image = board_image("relocate");
    ASSERT_EQ(image.size() % 32, 0u);
    const board_result result = run_board(image, loader_config(load));
    ASSERT_EQ(result.end, board_end::kernel_entered) << result.fault_message;
    EXPECT_EQ(result.end_pc, kernel_entry);
    EXPECT_TRUE(result.kernel_entered);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.regs_at_end[i], boot_args[i]) << "a" << i;
        EXPECT_EQ(result.entry_args[i], boot_args[i]) << "a" << i;
    }
    EXPECT_EQ(result.sp_at_end, 0x81bffff0u);
    EXPECT_EQ(result.entry_sp, 0x81bffff0u);
    EXPECT_EQ(result.console, "L\n");
    EXPECT_EQ(fields_of(result.events), loader_events(load, uint32_t(image.size())));
    EXPECT_EQ(result.events_to_entry, result.events.size());
    EXPECT_GT(result.instructions_to_entry, image.size() / 4 * 5); // at least the copy loop
    EXPECT_EQ(result.instructions, result.instructions_to_entry);

    EXPECT_EQ(result.ram_snapshot_kseg0(link_copy, uint32_t(image.size())), image);
    const std::vector<uint8_t> kernel(image.begin() + kernel_offset,
                                      image.begin() + kernel_offset + kernel_size);
    EXPECT_EQ(result.ram_snapshot_kseg0(kernel_entry, kernel_size), kernel);
}

// At the kernel's own address the first block is the image's entry, not the hand-off.
INSTANTIATE_TEST_SUITE_P(load_addresses, board_relocate, testing::Values(kernel_entry, 0x80400000u),
                         [](const auto& info) { return hex(info.param); });

TEST(board_relocate_follow, following_the_kernel_shows_its_output_and_its_own_watches)
{
    board_config config = loader_config(kernel_entry);
    config.follow_kernel = true;
    const std::vector<uint8_t> image = board_image("relocate");
    const board_result result = run_board(image, config);
    ASSERT_EQ(result.end, board_end::halted) << result.fault_message;
    EXPECT_EQ(result.end_pc, kernel_entry + 0x10);
    EXPECT_TRUE(result.kernel_entered);
    EXPECT_EQ(result.console, "L\nK");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.entry_args[i], boot_args[i]) << "a" << i;
    EXPECT_EQ(result.entry_sp, 0x81bffff0u);

    // The kernel's sync sits where the loader's first copy had a plain instruction.
    std::vector<event_fields> expected = loader_events(kernel_entry, uint32_t(image.size()));
    EXPECT_EQ(result.events_to_entry, expected.size());
    expected.push_back(sync_event(kernel_entry + 0x0c));
    EXPECT_EQ(fields_of(result.events), expected);
    EXPECT_GT(result.instructions_to_entry, 0u);
    EXPECT_GT(result.instructions, result.instructions_to_entry + 4);
}

TEST(board_relocate_follow, every_cpu_model_runs_the_loader_to_the_hand_off)
{
    for (board_cpu cpu : {board_cpu::mips_4kc, board_cpu::mips_24kc, board_cpu::mips_74kf}) {
        board_config config = loader_config(kernel_entry);
        config.cpu = cpu;
        const board_result result = run_board(board_image("relocate"), config);
        EXPECT_EQ(result.end, board_end::kernel_entered)
            << int(cpu) << ": " << result.fault_message;
        EXPECT_EQ(result.console, "L\n") << int(cpu);
    }
}

} // namespace
