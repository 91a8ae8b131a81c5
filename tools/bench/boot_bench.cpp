// boot_bench: boots an image around a kernel-sized payload on the emulated board and reports
// how many emulated instructions the boot takes, in all and per decoded byte, and how long the
// emulation ran.
//
// Without --kernel the kernel is the MIPS libraries under /usr/mips-linux-gnu/lib, concatenated
// (about 12 MB). It is compressed with make-image's default settings.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "command_line.h"
#include "compression.h"
#include "files.h"
#include "layout.h"
#include "payload_header.h"
#include "run_tool.h"
#include "stopwatch.h"

namespace {

namespace fs = std::filesystem;

constexpr char USAGE[] = "usage: boot_bench [--kernel FILE] [--cpu 4kc|24kc|74kf]";
constexpr size_t LIBRARY_KERNEL_MAX = 16u << 20;

std::vector<uint8_t> library_kernel()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/mips-linux-gnu/lib")) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> kernel;
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = read_file(file, LIBRARY_KERNEL_MAX - kernel.size());
        kernel.insert(kernel.end(), bytes.begin(), bytes.end());
    }
    return kernel;
}

std::vector<uint8_t> kernel_file(const std::string& path)
{
    std::vector<uint8_t> kernel = read_file(path, OUTPUT_SIZE_MAX + 1);
    if (kernel.empty() || kernel.size() > OUTPUT_SIZE_MAX)
        throw std::runtime_error(path + " must hold 1 to " + std::to_string(OUTPUT_SIZE_MAX) +
                                 " bytes");
    return kernel;
}

struct made_image {
    std::vector<uint8_t> bytes;
    uint32_t payload_size;
};

// The kernel goes in as --payload, compressed as --kernel would: it is only ever data here, and
// the default one starts with an ELF header, which --kernel refuses.
made_image make_image(const std::vector<uint8_t>& kernel, uint32_t ram_size)
{
    const scratch_dir work;
    const std::vector<uint8_t> payload = compress_kernel(kernel, {});
    write_file(work.path("kernel.lzma"), payload);
    tool_output({MAKE_IMAGE_PATH, "--payload", work.path("kernel.lzma"), "--output-dir",
                 work.path("out"), "--ram-size", std::to_string(ram_size)});
    return {read_file(work.path("out/loader.bin")), static_cast<uint32_t>(payload.size())};
}

void run_benchmark(const std::vector<uint8_t>& kernel, board_cpu cpu)
{
    board_config config;
    config.cpu = cpu;
    config.instruction_budget = 20'000'000'000;

    const stopwatch making;
    made_image image = make_image(kernel, config.ram_size);
    const double make_seconds = making.seconds();

    const stopwatch booting;
    const board_result boot = run_board(image.bytes, config);
    const double boot_seconds = booting.seconds();
    if (boot.end != board_end::kernel_entered ||
        boot.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, static_cast<uint32_t>(kernel.size())) != kernel) {
        throw std::runtime_error("the boot did not hand over the kernel intact:\n" + boot.console +
                                 boot.fault_message);
    }

    // The same image with a refused property byte runs everything before the decoding (copy,
    // flush, greeting) and the halt message: its count is the boot's overhead.
    image.bytes.at(image.bytes.size() - image.payload_size) = PROPERTY_LIMIT;
    const uint64_t overhead = run_board(image.bytes, config).instructions;

    const uint64_t whole = boot.instructions_to_entry;
    const uint64_t decoding = whole - overhead;
    const double bytes = static_cast<double>(kernel.size());
    std::printf("kernel            %zu bytes, payload %u bytes, image %zu bytes\n", kernel.size(),
                image.payload_size, image.bytes.size());
    std::printf("make-image        %.2f s\n", make_seconds);
    std::printf("boot to entry     %" PRIu64 " instructions, %.2f s wall "
                "(%.0f million instructions/s)\n",
                whole, boot_seconds, static_cast<double>(whole) / boot_seconds / 1e6);
    std::printf("before decoding   %" PRIu64 " instructions (copy, image flush, greeting, "
                "halt message: the same image with a refused header)\n",
                overhead);
    std::printf("decoding+flush    %" PRIu64 " instructions, %.2f per decoded byte "
                "(%.2f per byte for the whole boot)\n",
                decoding, static_cast<double>(decoding) / bytes,
                static_cast<double>(whole) / bytes);
}

int run(command_line words)
{
    std::string kernel_path;
    board_cpu cpu = board_config{}.cpu;
    while (!words.done()) {
        const std::string name = words.next();
        if (name == "--kernel")
            kernel_path = words.value();
        else if (name == "--cpu")
            cpu = parse_board_cpu(words.value());
        else
            throw usage_error(USAGE);
    }
    run_benchmark(kernel_path.empty() ? library_kernel() : kernel_file(kernel_path), cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return run_main("boot_bench", run, {argc, argv}, {.usage = 2, .failure = 1});
}
