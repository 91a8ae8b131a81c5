// The board's view of small images: UART traffic, watched instructions, instruction counts,
// the ways a run ends, RAM patches and the write watch.
#include <tuple>

#include "board_images.h"

namespace {

// Images run with a default configuration are expected here, and the expected pc values below are
// offsets from it.
constexpr uint32_t load = 0x80060000;

TEST(board_run, uart_bytes_reach_the_console_and_every_access_is_recorded_with_its_width)
{
    const board_result result = run_board(board_image("uart"), {});
    EXPECT_EQ(result.end, board_end::halted);
    EXPECT_EQ(result.console, "Hi\n!");

    using access = std::tuple<bool, uint32_t, uint32_t, uint32_t>;
    std::vector<access> expected;
    // Each of these characters takes one word read of the status register, then one word write.
    // The status 0x60 contains UART_LSR_THRE (0x20), so a single poll is enough.
    for (char c : std::string("Hi\n")) {
        expected.emplace_back(false, 0x14u, 4u, 0x60u);
        expected.emplace_back(true, 0u, 4u, uint32_t(uint8_t(c)));
    }
    // The '!' is stored as a single byte at offset 0 and still reaches the console.
    expected.emplace_back(true, 0u, 1u, 0x21u);
    expected.emplace_back(false, 0x17u, 1u, 0x60u); // big-endian lanes: the low byte is last
    // The status word is 0x00000060, so a byte read at 0x14 gets its top byte, 0x00, and the one
    // at 0x17 gets 0x60.
    expected.emplace_back(false, 0x14u, 1u, 0x00u);
    std::vector<access> seen;
    for (const board_uart_access& a : result.uart)
        seen.emplace_back(a.write, a.offset, a.size, a.value);
    EXPECT_EQ(seen, expected);
}

TEST(board_run, cache_sync_and_cp0_writes_are_recorded_in_order_with_their_operands)
{
    const board_result result = run_board(board_image("events"), {});
    ASSERT_EQ(result.end, board_end::halted) << result.fault_message;
    EXPECT_EQ(result.end_pc, load + 0x40);
    // Addresses are recorded as the instruction gave them, not rounded to a line: 0x800ffffc lies
    // 28 bytes into its line. The four events at load + 0x1c come from one instruction in a loop
    // that steps 32 bytes a round.
    const std::vector<event_fields> expected = {
        cache_event(load + 0x04, 0x15, 0x80100020),
        cache_event(load + 0x08, 0x10, 0x800ffffc),
        cache_event(load + 0x1c, 0x15, 0x80100000),
        cache_event(load + 0x1c, 0x15, 0x80100020),
        cache_event(load + 0x1c, 0x15, 0x80100040),
        cache_event(load + 0x1c, 0x15, 0x80100060),
        sync_event(load + 0x20),
        cp0_event(load + 0x28, 18, 0, 0x1234),
        cp0_event(load + 0x2c, 16, 2, 0),
    };
    EXPECT_EQ(fields_of(result.events), expected);
    // 4 + 4 rounds of 4 + 4 + 1 + 100 rounds of 3 + the halt's 2.
    EXPECT_NEAR(double(result.instructions), 327.0, 4.0);
    EXPECT_FALSE(result.kernel_entered);
    // Without a hand-off the count up to the entry stays 0 and does not fall back to the total.
    EXPECT_EQ(result.instructions_to_entry, 0u);
}

TEST(board_run, a_loop_without_a_halt_runs_out_of_budget)
{
    board_config config;
    config.instruction_budget = 1000;
    const board_result result = run_board(board_image("spin"), config);
    EXPECT_EQ(result.end, board_end::budget_exhausted);
    // The budget is an upper limit, and the run may stop up to one round of the loop short of it:
    // 1000 - 3 = 997.
    EXPECT_LE(result.instructions, 1000u);
    EXPECT_GE(result.instructions, 997u); // the loop is 3 instructions long
    EXPECT_EQ(result.end_pc, load + 4);
}

TEST(board_run, a_fetch_from_unmapped_memory_is_a_fault)
{
    const board_result result = run_board(board_image("fault"), {});
    EXPECT_EQ(result.end, board_end::fault);
    // The reported pc is the address that could not be fetched, not that of the jump that led
    // there.
    EXPECT_EQ(result.end_pc, 0x9f000000u);
    EXPECT_NE(result.fault_message.find("FETCH_UNMAPPED"), std::string::npos)
        << result.fault_message;
}

TEST(board_run, a_halt_loop_written_at_run_time_over_code_that_ran_is_still_a_halt)
{
    board_config config;
    config.instruction_budget = 100000;
    // Halt detection has to look at the code as it is now. If it relied on what it saw when the
    // old code ran, the loop would spin until the 100000 instructions were used up.
    const board_result result = run_board(board_image("rewrite"), config);
    EXPECT_EQ(result.end, board_end::halted);
    EXPECT_EQ(result.end_pc, load + 0x30);
}

TEST(board_run, ram_patches_are_written_after_the_image)
{
    // The unpatched spin image never halts, so a halt at its first word proves that the patch went
    // over the image and not under it. The small budget ends the run soon if it did not.
    board_config config;
    config.instruction_budget = 1000;
    // b . and its delay slot over the spinning loop's first two words.
    config.ram_patches = {{load, {0x10, 0x00, 0xff, 0xff, 0, 0, 0, 0}}, {0x80100000, {1, 2, 3}}};
    const board_result result = run_board(board_image("spin"), config);
    EXPECT_EQ(result.end, board_end::halted);
    EXPECT_EQ(result.end_pc, load);
    // The fourth byte lies just past the patch and shows that RAM not written to reads as 0.
    EXPECT_EQ(result.ram_snapshot_kseg0(0x80100000, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST(board_run, writes_outside_the_allowed_ranges_are_listed_once_each_and_counted_every_time)
{
    board_config config;
    config.watch_writes = true;
    // The end of a range is exclusive. The write at 0x8010000c starts inside the first range but
    // is still reported, because it runs past 0x8010000e: a write must fit as a whole.
    config.allowed_writes = {{0x80100000, 0x8010000e}, {0x80300000, 0x80300004}};
    const board_result result = run_board(board_image("watch"), config);
    ASSERT_EQ(result.end, board_end::halted) << result.fault_message;
    EXPECT_EQ(result.bad_writes, (std::vector<uint32_t>{0x8010000c, 0x80100010, 0x80200003}));
    // Four writes against three listed addresses means that one address was written twice.
    EXPECT_EQ(result.bad_write_count, 4u);
    EXPECT_EQ(result.console, "\x11");
}

TEST(board_run, a_configuration_that_cannot_run_is_a_fault_before_any_instruction)
{
    struct bad_case {
        const char* what;
        uint32_t ram_size;
        uint32_t load_address;
        uint32_t patch_address;
    };
    // Unless it is the subject of the row, each value is one that works elsewhere. 0x100800 is 1
    // MiB plus half a 4 KiB page, and 0x40000000 is 1 GiB where KSEG0 spans 512 MiB. With 64 MiB,
    // RAM ends at 0x84000000, so four bytes at 0x83fffffe run two bytes over.
    const bad_case cases[] = {
        {"no RAM", 0, load, 0x80000000},
        {"RAM not a whole number of pages", 0x100800, load, 0x80000000},
        {"RAM beyond KSEG0", 0x40000000, load, 0x80000000},
        {"load address not word-aligned", 64u << 20, load + 2, 0x80000000},
        {"image past the end of RAM", 1u << 20, 0x800ffffc, 0x80000000},
        {"load address outside KSEG0/KSEG1", 64u << 20, 0x00060000, 0x80000000},
        {"patch past the end of RAM", 64u << 20, load, 0x83fffffe},
    };
    for (const bad_case& c : cases) {
        board_config config;
        config.ram_size = c.ram_size;
        config.load_address = c.load_address;
        config.ram_patches = {{c.patch_address, {1, 2, 3, 4}}};
        const board_result result = run_board(board_image("spin"), config);
        EXPECT_EQ(result.end, board_end::fault) << c.what;
        EXPECT_FALSE(result.fault_message.empty()) << c.what;
        // The whole configuration, patches included, is checked before the CPU starts.
        EXPECT_EQ(result.instructions, 0u) << c.what;
    }
}

} // namespace
