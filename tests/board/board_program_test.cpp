// The board program: exit status, console bytes on stdout, the report on stderr.
#include "board_images.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct program_run {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

program_run run_program(const std::string& arguments) {
    // One file per process: ctest runs the tests side by side.
    const std::string err_path = ::testing::TempDir() + "board_program_stderr." + std::to_string(getpid());
    std::string command = "'";
    command += BOARD_PROGRAM;
    command += "' ";
    command += arguments;
    command += " 2>'";
    command += err_path;
    command += "'";
    program_run run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int wait_status = pclose(pipe);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.err = read_file(err_path);
    std::remove(err_path.c_str());
    return run;
}

std::string image_arg(const char* name) {
    std::string quoted = "'";
    quoted += board_image_path(name);
    quoted += "' ";
    return quoted;
}

TEST(BoardProgram, ExitStatusAndConsoleFollowHowTheRunEnded) {
    struct program_case {
        std::string arguments;
        int status;
        std::string out;
        std::string in_report;
    };
    const program_case cases[] = {
        {"--a0 1 --a3 0x44 " + image_arg("relocate"), 0, "L\n",
         "kernel entered at 0x80060000 with a0=0x00000001 a1=0x00000000 a2=0x00000000 a3=0x00000044 "
         "sp=0x81bffff0"},
        {"--follow-kernel " + image_arg("relocate"), 0, "L\nK", "halted at 0x80060010"},
        {"--load 0x80400000 --cpu 4kc " + image_arg("relocate"), 0, "L\n", "kernel entered"},
        {image_arg("uart"), 1, "Hi\n!", "halted at 0x8006002c"},
        {"--budget 1000 " + image_arg("spin"), 2, "", "instruction budget exhausted"},
        {image_arg("fault"), 3, "", "fault at 0x9f000000"},
        {"--cpu 4kc " + image_arg("r2"), 3, "", "reserved instruction"},
        {"--config 0x80008083 " + image_arg("cp0"), 3, "", "Config"},
        {"--events " + image_arg("events"), 1, "", "cache 0x10 at 0x800ffffc (pc 0x80060008)"},
        {"--events " + image_arg("events"), 1, "", "mtc0 $16, 2 <- 0x00000000"},
        {"--ram 1M --load 0x800ffffc " + image_arg("spin"), 3, "", "does not fit"},
        {image_arg("no-such-image"), 64, "", "cannot read"},
        {"--cpu 5kc " + image_arg("spin"), 64, "", "unknown CPU model"},
        {"--budget lots " + image_arg("spin"), 64, "", "needs a number"},
        {"", 64, "", "usage"},
    };
    for (const program_case& c : cases) {
        const program_run run = run_program(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_NE(run.err.find(c.in_report), std::string::npos) << c.arguments << "\n" << run.err;
    }
}

TEST(BoardProgram, QuietLeavesOnlyTheConsole) {
    const program_run run = run_program("--quiet " + image_arg("uart"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Hi\n!");
    EXPECT_EQ(run.err, "");
}

TEST(BoardProgram, HelpDocumentsTheExitStatus) {
    const program_run run = run_program("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"--follow-kernel", "--events", "--quiet", "Exit status", "64"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

} // namespace
