// board: runs a raw boot image on the emulated board by hand. The console goes to stdout as it
// comes, the report to stderr; the exit status tells how the run ended.
#include "board.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int exit_entered = 0;
constexpr int exit_halted = 1;
constexpr int exit_budget = 2;
constexpr int exit_fault = 3;
constexpr int exit_usage = 64;

const char usage[] =
    "usage: board [options] IMAGE\n"
    "Runs the raw image IMAGE on the emulated board from its first byte.\n"
    "\n"
    "  --load ADDR         load address, KSEG0 (default 0x80060000)\n"
    "  --entry ADDR        kernel entry: a block there, after the first, is the hand-off\n"
    "                      (default 0x80060000)\n"
    "  --a0 .. --a3 VALUE  argument registers at entry (default 0)\n"
    "  --cpu MODEL         4kc (MIPS32 Release 1), 24kc or 74kf (Release 2); default 24kc\n"
    "  --ram SIZE          RAM in bytes, K or M suffix allowed (default 64M)\n"
    "  --budget N          instruction budget (default 2000000000)\n"
    "  --status VALUE      CP0 Status at entry (default: the CPU's reset value)\n"
    "  --config VALUE      CP0 Config at entry; only its writable bits can differ from the CPU's\n"
    "  --follow-kernel     keep running the kernel after the hand-off, to its halt or the budget\n"
    "  --events            list every cache operation, sync and CP0 write in the report\n"
    "  --quiet             no report; the console and the exit status only\n"
    "  --help              this text\n"
    "\n"
    "Numbers may be decimal or 0x hexadecimal. The console bytes go to stdout as they are\n"
    "written, the report to stderr.\n"
    "\n"
    "Exit status:\n"
    "  0   the kernel was entered (with --follow-kernel: entered, then ran to its halt)\n"
    "  1   halted before the kernel was entered\n"
    "  2   instruction budget exhausted\n"
    "  3   fault (bad fetch, unmapped access, CPU exception, configuration that cannot run)\n"
    "  64  bad command line or unreadable image\n";

bool parse_number(const char* text, uint64_t limit, uint64_t& value) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *text == '-') return false;
    uint64_t scale = 1;
    if (*end == 'K' || *end == 'k') scale = 1024, ++end;
    else if (*end == 'M' || *end == 'm') scale = 1024 * 1024, ++end;
    if (*end != '\0' || parsed > limit / scale) return false;
    value = parsed * scale;
    return true;
}

const char* end_text(board_end end) {
    switch (end) {
    case board_end::kernel_entered: return "kernel entered";
    case board_end::halted: return "halted";
    case board_end::budget_exhausted: return "instruction budget exhausted";
    case board_end::fault: return "fault";
    }
    return "?";
}

void report_events(const board_result& result) {
    for (size_t i = 0; i < result.events.size(); ++i) {
        const board_event& e = result.events[i];
        if (i == result.events_to_entry && result.kernel_entered) std::fprintf(stderr, "board: -- hand-off --\n");
        switch (e.kind) {
        case board_event_kind::cache:
            std::fprintf(stderr, "board: cache 0x%02x at 0x%08x (pc 0x%08x)\n", e.op, e.value, e.pc);
            break;
        case board_event_kind::sync:
            std::fprintf(stderr, "board: sync %u (pc 0x%08x)\n", e.op, e.pc);
            break;
        case board_event_kind::cp0_write:
            std::fprintf(stderr, "board: mtc0 $%u, %u <- 0x%08x (pc 0x%08x)\n", e.op, e.sel, e.value, e.pc);
            break;
        }
    }
}

void report(const board_result& result, uint32_t kernel_entry, bool events) {
    if (events) report_events(result);
    if (result.kernel_entered)
        std::fprintf(stderr, "board: kernel entered at 0x%08x with a0=0x%08x a1=0x%08x a2=0x%08x a3=0x%08x sp=0x%08x\n",
                     kernel_entry, result.entry_args[0],
                     result.entry_args[1], result.entry_args[2], result.entry_args[3], result.entry_sp);
    if (result.end == board_end::fault)
        std::fprintf(stderr, "board: fault at 0x%08x: %s\n", result.end_pc, result.fault_message.c_str());
    else if (result.end != board_end::kernel_entered)
        std::fprintf(stderr, "board: %s at 0x%08x\n", end_text(result.end), result.end_pc);
    if (result.kernel_entered)
        std::fprintf(stderr, "board: instructions: %llu to the hand-off, %llu in all\n",
                     static_cast<unsigned long long>(result.instructions_to_entry),
                     static_cast<unsigned long long>(result.instructions));
    else
        std::fprintf(stderr, "board: instructions: %llu in all, no hand-off\n",
                     static_cast<unsigned long long>(result.instructions));
    unsigned caches = 0, syncs = 0, cp0 = 0;
    for (const board_event& e : result.events) {
        caches += e.kind == board_event_kind::cache;
        syncs += e.kind == board_event_kind::sync;
        cp0 += e.kind == board_event_kind::cp0_write;
    }
    std::fprintf(stderr, "board: cache operations: %u, syncs: %u, CP0 writes: %u\n", caches, syncs, cp0);
    size_t narrow = 0;
    for (const board_uart_access& access : result.uart) narrow += access.size != 4;
    std::fprintf(stderr, "board: UART accesses: %zu, of which not 32-bit: %zu\n", result.uart.size(), narrow);
    std::fprintf(stderr, "board: CP0 Status at the end: 0x%08x\n", result.status_at_end);
}

int exit_status(const board_result& result, bool follow) {
    if (follow && result.kernel_entered && result.end == board_end::halted) return exit_entered;
    switch (result.end) {
    case board_end::kernel_entered: return exit_entered;
    case board_end::halted: return exit_halted;
    case board_end::budget_exhausted: return exit_budget;
    case board_end::fault: return exit_fault;
    }
    return exit_fault;
}

} // namespace

int main(int argc, char** argv) {
    board_config config;
    bool events = false, quiet = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        uint64_t value = 0;
        auto number = [&](uint64_t limit) {
            if (!has_value || !parse_number(argv[++i], limit, value)) {
                std::fprintf(stderr, "board: %s needs a number up to %llu\n%s", arg.c_str(),
                             static_cast<unsigned long long>(limit), usage);
                std::exit(exit_usage);
            }
            return value;
        };
        if (arg == "--help") { std::fputs(usage, stdout); return 0; }
        else if (arg == "--load") config.load_address = uint32_t(number(UINT32_MAX));
        else if (arg == "--entry") config.kernel_entry = uint32_t(number(UINT32_MAX));
        else if (arg.size() == 4 && arg.compare(0, 3, "--a") == 0 && arg[3] >= '0' && arg[3] <= '3')
            config.args[arg[3] - '0'] = uint32_t(number(UINT32_MAX));
        else if (arg == "--ram") config.ram_size = uint32_t(number(UINT32_MAX));
        else if (arg == "--budget") config.instruction_budget = number(UINT64_MAX);
        else if (arg == "--status") config.set_status = true, config.initial_status = uint32_t(number(UINT32_MAX));
        else if (arg == "--config") config.set_config = true, config.initial_config = uint32_t(number(UINT32_MAX));
        else if (arg == "--follow-kernel") config.follow_kernel = true;
        else if (arg == "--events") events = true;
        else if (arg == "--quiet") quiet = true;
        else if (arg == "--cpu" && has_value) {
            const std::string model = argv[++i];
            if (model == "4kc") config.cpu = board_cpu::mips_4kc;
            else if (model == "24kc") config.cpu = board_cpu::mips_24kc;
            else if (model == "74kf") config.cpu = board_cpu::mips_74kf;
            else { std::fprintf(stderr, "board: unknown CPU model %s\n%s", model.c_str(), usage); return exit_usage; }
        } else if (arg.compare(0, 1, "-") != 0 && path == nullptr) path = argv[i];
        else { std::fprintf(stderr, "board: unknown or incomplete option %s\n%s", arg.c_str(), usage); return exit_usage; }
    }
    if (path == nullptr) { std::fputs(usage, stderr); return exit_usage; }

    std::ifstream file(path, std::ios::binary);
    if (!file) { std::fprintf(stderr, "board: cannot read %s: %s\n", path, std::strerror(errno)); return exit_usage; }
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    config.console_echo = [](char byte) {
        std::fputc(byte, stdout);
        if (byte == '\n') std::fflush(stdout);
    };
    const board_result result = run_board(image, config);
    std::fflush(stdout);
    if (!quiet) report(result, config.kernel_entry, events);
    return exit_status(result, config.follow_kernel);
}
