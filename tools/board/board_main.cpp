// board: runs a raw boot image on the emulated board by hand. The console goes to stdout as it
// comes, the report to stderr; the exit status tells how the run ended.
#include <cstdio>
#include <string>

#include "board.h"
#include "command_line.h"
#include "files.h"

namespace {

// Turns the command line into a board_config, runs the image through run_board and turns the
// board_result into a report and an exit status. main hands the words to run_main, which calls
// run; run has parse_options fill an options object, reads the image with the RAM size as its
// limit, ties the console to stdout and starts the board. The whole line is parsed before the
// image is opened, so --ram works on either side of IMAGE. Wrong words and refused images travel
// as exceptions up to run_main.
constexpr int exit_entered = 0;
constexpr int exit_halted = 1;
constexpr int exit_budget = 2;
constexpr int exit_fault = 3;
constexpr int exit_usage = 64;

// A printf format, not plain text: its two conversions take the addresses print_usage passes, and
// a literal percent sign added here would have to be doubled.
constexpr char usage_format[] =
    "usage: board [options] IMAGE\n"
    "Runs the raw image IMAGE on the emulated board from its first byte.\n"
    "\n"
    "  --load ADDR         load address, KSEG0 (default 0x%08x)\n"
    "  --entry ADDR        kernel entry: a block there, after the first, is the hand-off\n"
    "                      (default 0x%08x)\n"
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
    "  64  bad command line, or an image that is unreadable, empty, ELF or larger than the RAM\n";

void print_usage(FILE* out)
{
    std::fprintf(out, usage_format, KERNEL_LOAD_ADDR, KERNEL_LOAD_ADDR);
}

const char* end_text(board_end end)
{
    // No default label, so that a compiler with switch warnings on points here when board_end
    // gains an enumerator.
    switch (end) {
    case board_end::kernel_entered:
        return "kernel entered";
    case board_end::halted:
        return "halted";
    case board_end::budget_exhausted:
        return "instruction budget exhausted";
    case board_end::fault:
        return "fault";
    }
    return "?";
}

void report_events(const board_result& result)
{
    for (size_t i = 0; i < result.events.size(); ++i) {
        const board_event& e = result.events[i];
        // events_to_entry serves as an index: with 5, events 0 to 4 print first and the line goes
        // before event 5. When no event follows the hand-off, no line appears.
        if (i == result.events_to_entry && result.kernel_entered)
            std::fprintf(stderr, "board: -- hand-off --\n");
        switch (e.kind) {
        case board_event_kind::cache:
            std::fprintf(stderr, "board: cache 0x%02x at 0x%08x (pc 0x%08x)\n", e.op, e.value,
                         e.pc);
            break;
        case board_event_kind::sync:
            std::fprintf(stderr, "board: sync %u (pc 0x%08x)\n", e.op, e.pc);
            break;
        case board_event_kind::cp0_write:
            std::fprintf(stderr, "board: mtc0 $%u, %u <- 0x%08x (pc 0x%08x)\n", e.op, e.sel,
                         e.value, e.pc);
            break;
        }
    }
}

void report(const board_result& result, uint32_t kernel_entry, bool events)
{
    if (events)
        report_events(result);
    if (result.kernel_entered)
        std::fprintf(stderr,
                     "board: kernel entered at 0x%08x with a0=0x%08x a1=0x%08x a2=0x%08x a3=0x%08x "
                     "sp=0x%08x\n",
                     kernel_entry, result.entry_args[0], result.entry_args[1], result.entry_args[2],
                     result.entry_args[3], result.entry_sp);
    // A kernel_entered ending prints nothing here, since the line above has told it. With
    // --follow-kernel both can appear: the entry, then how the kernel ended.
    if (result.end == board_end::fault)
        std::fprintf(stderr, "board: fault at 0x%08x: %s\n", result.end_pc,
                     result.fault_message.c_str());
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
    std::fprintf(stderr, "board: cache operations: %u, syncs: %u, CP0 writes: %u\n", caches, syncs,
                 cp0);
    size_t narrow = 0;
    for (const board_uart_access& access : result.uart)
        narrow += access.size != 4;
    std::fprintf(stderr, "board: UART accesses: %zu, of which not 32-bit: %zu\n",
                 result.uart.size(), narrow);
    std::fprintf(stderr, "board: CP0 Status at the end: 0x%08x\n", result.status_at_end);
}

int exit_status(const board_result& result, bool follow)
{
    // The ending alone is not enough: halted means 1 before the hand-off but 0 once a followed
    // kernel was entered. A followed kernel that faults or uses up the budget after its entry
    // still yields 3 or 2.
    if (follow && result.kernel_entered && result.end == board_end::halted)
        return exit_entered;
    switch (result.end) {
    case board_end::kernel_entered:
        return exit_entered;
    case board_end::halted:
        return exit_halted;
    case board_end::budget_exhausted:
        return exit_budget;
    case board_end::fault:
        return exit_fault;
    }
    // Reached only by a value outside the enumerators, which counts as a fault rather than a
    // success.
    return exit_fault;
}

struct options {
    board_config config;
    std::string image_path;
    bool help = false;
    bool events = false;
    bool quiet = false;
};

// false: name is not an option that sets the board up.
bool parse_board_option(const std::string& name, command_line& words, board_config& config)
{
    // UINT32_MAX as the limit makes the cast lossless: 0x100000000 is refused, not cut to 0. The
    // capture by reference moves the caller's cursor past the value, so the loop in parse_options
    // goes on with the word after it.
    const auto word = [&words] { return static_cast<uint32_t>(words.number(UINT32_MAX)); };
    if (name == "--load") {
        config.load_address = word();
    } else if (name == "--entry") {
        config.kernel_entry = word();
    } else if (name == "--a0" || name == "--a1" || name == "--a2" || name == "--a3") {
        // The last character picks the register: for --a2, '2' - '0' is 2. The test above keeps
        // the index within 0 to 3.
        config.args[name.back() - '0'] = word();
    } else if (name == "--cpu") {
        config.cpu = parse_board_cpu(words.value());
    } else if (name == "--ram") {
        config.ram_size = words.ram_size();
    } else if (name == "--budget") {
        config.instruction_budget = words.number(UINT64_MAX);
    } else if (name == "--status") {
        // The flag records that a value was given, because 0 is itself a value the option accepts.
        config.set_status = true;
        config.initial_status = word();
    } else if (name == "--config") {
        config.set_config = true;
        config.initial_config = word();
    } else if (name == "--follow-kernel") {
        config.follow_kernel = true;
    } else {
        return false;
    }
    return true;
}

options parse_options(command_line words)
{
    options opts;
    // --help ends the loop at once, so words after it go unchecked, while a wrong word before it
    // still throws. An option given twice keeps its last value.
    while (!words.done() && !opts.help) {
        const std::string name = words.next();
        if (name == "--help")
            opts.help = true;
        else if (name == "--events")
            opts.events = true;
        else if (name == "--quiet")
            opts.quiet = true;
        else if (!name.starts_with('-')) {
            // A non-empty image_path is the mark that an operand was already seen. A lone "-"
            // counts as an option and is refused.
            if (!opts.image_path.empty())
                throw usage_error("one image at a time, not also " + name);
            opts.image_path = name;
        } else if (!parse_board_option(name, words, opts.config))
            words.unknown_option();
    }
    return opts;
}

int run(command_line words)
{
    options opts = parse_options(words);
    if (opts.help) {
        print_usage(stdout);
        return 0;
    }
    if (opts.image_path.empty()) {
        print_usage(stderr);
        return exit_usage;
    }

    board_config& config = opts.config;
    const std::vector<uint8_t> image =
        read_raw_input(opts.image_path, config.ram_size, "in the board's RAM");
    // Only a newline flushes, so finished lines show while the board runs, without a flush for
    // each byte.
    config.console_echo = [](char byte) {
        std::fputc(byte, stdout);
        if (byte == '\n')
            std::fflush(stdout);
    };
    const board_result result = run_board(image, config);
    // Pushes out a last line that has no newline before the report starts on stderr.
    std::fflush(stdout);
    if (!opts.quiet)
        report(result, config.kernel_entry, opts.events);
    return exit_status(result, config.follow_kernel);
}

} // namespace

int main(int argc, char** argv)
{
    // Both statuses are exit_usage, so an unreadable or oversized image yields 64 just as a wrong
    // option does.
    return run_main("board", run, {argc, argv}, {.usage = exit_usage, .failure = exit_usage});
}
