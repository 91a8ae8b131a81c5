// The board program: exit status, console bytes on stdout, the report on stderr.
#include "board_images.h"
#include "refusal.h"
#include "run_tool.h"

namespace {

using words = std::vector<std::string>;

tool_run run_program(words arguments)
{
    // The program's path goes first, as argv[0]. The list is taken by value, so the insertion does
    // not change the caller's case.
    arguments.insert(arguments.begin(), BOARD_PROGRAM);
    return run_tool(arguments);
}

TEST(board_program, exit_status_and_console_follow_how_the_run_ended)
{
    // The console text must match exactly, while in_report need only occur somewhere in stderr.
    struct program_case {
        words arguments;
        int status;
        std::string out;
        std::string in_report;
    };
    // The rows fix the exit statuses: 0 when the kernel was entered, even if it halts later, 1 for
    // a halt without a kernel, 2 for a spent budget, 3 for a fault and 64 for a command line or
    // file that cannot be used. In the row that does not fit, 1M of RAM ends at 0x80100000, so
    // loading at 0x800ffffc leaves room for 4 bytes only.
    const program_case cases[] = {
        {{"--a0", "1", "--a3", "0x44", board_image_path("relocate")},
         0,
         "L\n",
         "kernel entered at 0x80060000 with a0=0x00000001 a1=0x00000000 a2=0x00000000 "
         "a3=0x00000044 "
         "sp=0x81bffff0"},
        {{"--follow-kernel", board_image_path("relocate")}, 0, "L\nK", "halted at 0x80060010"},
        {{"--load", "0x80400000", "--cpu", "4kc", board_image_path("relocate")},
         0,
         "L\n",
         "kernel entered"},
        {{board_image_path("uart")}, 1, "Hi\n!", "halted at 0x8006002c"},
        {{"--budget", "1000", board_image_path("spin")}, 2, "", "instruction budget exhausted"},
        {{board_image_path("fault")}, 3, "", "fault at 0x9f000000"},
        {{"--cpu", "4kc", board_image_path("r2")}, 3, "", "reserved instruction"},
        {{"--config", "0x80008083", board_image_path("cp0")}, 3, "", "Config"},
        {{"--events", board_image_path("events")},
         1,
         "",
         "cache 0x10 at 0x800ffffc (pc 0x80060008)"},
        {{"--events", board_image_path("events")}, 1, "", "mtc0 $16, 2 <- 0x00000000"},
        {{"--ram", "1M", "--load", "0x800ffffc", board_image_path("spin")}, 3, "", "does not fit"},
        {{board_image_path("no-such-image")}, 64, "", "cannot read"},
        {{"--cpu", "5kc", board_image_path("spin")}, 64, "", "unknown CPU model"},
        {{"--budget", "lots", board_image_path("spin")}, 64, "", "needs a number"},
        {{}, 64, "", "usage"},
    };
    for (const program_case& c : cases) {
        // The trace names the arguments in every failure message, as the rows have no names of
        // their own.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const tool_run run = run_program(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Comparing stdout as a whole also proves that no part of the report leaks into the
        // console stream.
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.in_report), std::string::npos) << run.err;
    }
}

TEST(board_program, wrong_input_is_refused_in_one_line)
{
    // The directory has to outlive the loop below, because one case reads empty.bin from it.
    const scratch_dir work;
    write_file(work.path("empty.bin"), {});
    // Each message has to name the offending input as well as the reason. /dev/zero never ends, so
    // reading must stop at a limit instead of waiting for the end of the file, and 513M is one
    // step above the largest RAM accepted.
    const struct {
        words arguments;
        words message_parts;
    } cases[] = {
        {{BOARD_TEST_IMAGES}, {BOARD_TEST_IMAGES, "Is a directory"}},
        {{"/dev/zero"}, {"/dev/zero", "too long", "RAM"}},
        {{work.path("empty.bin")}, {"empty.bin is empty"}},
        {{BOARD_TEST_IMAGES "/spin.o"}, {"spin.o is an ELF file", "objcopy -O binary"}},
        {{"--ram", "513M", board_image_path("spin")}, {"--ram", "512M", "not 513M"}},
        {{board_image_path("spin"), "--bogus"}, {"unknown option --bogus"}},
        {{board_image_path("spin"), "--cpu"}, {"--cpu needs a value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // All of these share status 64, which keeps refused input apart from a fault during a run
        // (3).
        expect_refusal(run_program(c.arguments), 64, c.message_parts);
    }
}

TEST(board_program, quiet_leaves_only_the_console)
{
    const tool_run run = run_program({"--quiet", board_image_path("uart")});
    // Quiet drops the report but not the outcome: a halt without a kernel still gives 1, as it
    // does without the option.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Hi\n!");
    EXPECT_EQ(run.err, "");
}

TEST(board_program, help_documents_the_exit_status)
{
    const tool_run run = run_program({"--help"});
    // Help that was asked for goes to stdout with status 0, whereas a call without arguments
    // prints the usage on stderr with 64.
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"--follow-kernel", "--events", "--quiet", "Exit status", "64"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

} // namespace
