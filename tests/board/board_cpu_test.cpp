// CPU models (Release 1 against Release 2) and the CP0 registers set before the run.
#include "board_images.h"

namespace {

TEST(board_cpu, a_release_two_instruction_is_reserved_on_the_four_kc_only)
{
    struct model_case {
        board_cpu cpu;
        bool runs;
    };
    // The same image runs on every model, so a different outcome can come only from the CPU.
    for (const model_case& c :
         {model_case{board_cpu::mips_4kc, false}, model_case{board_cpu::mips_24kc, true},
          model_case{board_cpu::mips_74kf, true}}) {
        board_config config;
        config.cpu = c.cpu;
        const board_result result = run_board(board_image("r2"), config);
        if (c.runs) {
            EXPECT_EQ(result.end, board_end::halted) << int(c.cpu) << ": " << result.fault_message;
            // The console byte shows that the image got past the instruction and produced output,
            // which a halt alone would not prove.
            EXPECT_EQ(result.console, "\xff") << int(c.cpu);
        } else {
            EXPECT_EQ(result.end, board_end::fault) << int(c.cpu);
            EXPECT_NE(result.fault_message.find("reserved instruction"), std::string::npos)
                << result.fault_message;
            // An empty console places the fault before any output.
            EXPECT_EQ(result.console, "") << int(c.cpu);
        }
    }
}

TEST(board_cpu, status_and_config_set_before_the_run_are_what_the_image_reads)
{
    struct cp0_case {
        board_cpu cpu;
        uint32_t status;
        uint32_t config;
    };
    // The first two rows use one CPU with different values in both registers, so a fixed reset
    // value could not satisfy both.
    const cp0_case cases[] = {
        {board_cpu::mips_24kc, 0x1000ff13, 0x80008483},
        {board_cpu::mips_24kc, 0x00400004, 0x80008482},
        {board_cpu::mips_4kc, 0x1000ff00, 0x80008082},
        {board_cpu::mips_74kf, 0x00400000, 0x80008487},
    };
    for (const cp0_case& c : cases) {
        board_config config;
        config.cpu = c.cpu;
        // Each register has a flag beside its value; the refusal test below sets only the Config
        // pair and leaves Status to the board.
        config.set_status = true;
        config.initial_status = c.status;
        config.set_config = true;
        config.initial_config = c.config;
        const board_result result = run_board(board_image("cp0"), config);
        ASSERT_EQ(result.end, board_end::halted)
            << std::hex << c.config << ": " << result.fault_message;
        // This has to be an ASSERT, because the next lines index both events and would read past
        // the end of a shorter list.
        ASSERT_EQ(result.events.size(), 2u);
        // The image hands back what it read as CP0 writes, Status first and Config second, so the
        // event values are the values it saw.
        EXPECT_EQ(result.events[0].value, c.status) << std::hex << c.status;
        EXPECT_EQ(result.events[1].value, c.config) << std::hex << c.config;
        EXPECT_EQ(result.status_at_end, c.status) << std::hex << c.status;
    }
}

TEST(board_cpu, a_config_value_the_cpu_cannot_hold_is_refused)
{
    board_config config;
    config.set_config = true;
    // This is the accepted 0x80008483 with only bit 10 (0x400) cleared, so nothing else can be the
    // reason for the refusal.
    config.initial_config = 0x80008083; // the 24Kc's Config has bit 10 set and read-only
    const board_result result = run_board(board_image("cp0"), config);
    EXPECT_EQ(result.end, board_end::fault);
    EXPECT_NE(result.fault_message.find("Config"), std::string::npos) << result.fault_message;
    // A count of zero shows that the value is checked before the image starts, not when it reads
    // the register.
    EXPECT_EQ(result.instructions, 0u);
}

} // namespace
