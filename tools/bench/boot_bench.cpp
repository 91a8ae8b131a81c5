// boot_bench: boots an image around a kernel-sized payload on the emulated board and reports
// how many emulated instructions the boot takes, in all and per decoded byte, and how long the
// emulation ran. A program to run by hand, not a test.
//
//   boot_bench [--kernel FILE] [--cpu 4kc|24kc|74kf]
//
// Without --kernel the kernel is the MIPS libraries under /usr/mips-linux-gnu/lib, concatenated
// (about 12 MB). make-image compresses it with lc 1, lp 2, pb 2 and an 8 MiB dictionary.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t KERNEL_LOAD_ADDR = 0x80060000;
constexpr size_t KERNEL_MAX = 16u << 20;

std::vector<uint8_t> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> library_kernel()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/mips-linux-gnu/lib"))
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> kernel;
    for (const fs::path& file : files) {
        std::vector<uint8_t> bytes = read_file(file);
        kernel.insert(kernel.end(), bytes.begin(), bytes.end());
    }
    if (kernel.size() > KERNEL_MAX)
        kernel.resize(KERNEL_MAX);
    return kernel;
}

uint32_t figure(const std::string& figures, const std::string& name)
{
    size_t at = figures.find(name);
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(figures.c_str() + at + name.size(), nullptr, 0));
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    std::string kernel_path;
    board_cpu cpu = board_cpu::mips_24kc;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--kernel" && i + 1 < argc) {
            kernel_path = argv[++i];
        } else if (arg == "--cpu" && i + 1 < argc) {
            std::string model = argv[++i];
            cpu = model == "4kc" ? board_cpu::mips_4kc : model == "74kf" ? board_cpu::mips_74kf : board_cpu::mips_24kc;
        } else {
            std::fprintf(stderr, "usage: boot_bench [--kernel FILE] [--cpu 4kc|24kc|74kf]\n");
            return 2;
        }
    }
    const std::vector<uint8_t> kernel = kernel_path.empty() ? library_kernel() : read_file(kernel_path);
    if (kernel.empty()) {
        std::fprintf(stderr, "boot_bench: no kernel bytes\n");
        return 1;
    }

    std::string dir = (fs::temp_directory_path() / "boot-bench-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("boot_bench: mkdtemp");
        return 1;
    }
    {
        std::ofstream out(dir + "/kernel.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(kernel.data()), static_cast<std::streamsize>(kernel.size()));
    }
    const std::string command = std::string(MAKE_IMAGE_PATH) + " --kernel '" + dir + "/kernel.bin' --output-dir '" +
                                dir + "/out' --ram-size 64M > '" + dir + "/figures' 2>&1";
    const auto make_start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double make_seconds = seconds_since(make_start);
    const std::vector<uint8_t> figures_bytes = read_file(dir + "/figures");
    const std::string figures(figures_bytes.begin(), figures_bytes.end());
    std::vector<uint8_t> image = read_file(dir + "/out/loader.bin");
    fs::remove_all(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || image.empty()) {
        std::fprintf(stderr, "boot_bench: make-image failed:\n%s", figures.c_str());
        return 1;
    }
    const uint32_t payload_size = figure(figures, "payload size");

    board_config config;
    config.cpu = cpu;
    config.ram_size = 64u << 20;
    config.instruction_budget = 20'000'000'000ull;
    const auto boot_start = std::chrono::steady_clock::now();
    const board_result boot = run_board(image, config);
    const double boot_seconds = seconds_since(boot_start);
    if (boot.end != board_end::kernel_entered ||
        boot.ram_snapshot_kseg0(KERNEL_LOAD_ADDR, static_cast<uint32_t>(kernel.size())) != kernel) {
        std::fprintf(stderr, "boot_bench: the boot did not hand over the kernel intact:\n%s%s\n",
                     boot.console.c_str(), boot.fault_message.c_str());
        return 1;
    }

    // The same image with a refused property byte runs everything before the decoding (copy,
    // flush, greeting) and the halt message: its count is the boot's overhead.
    image[image.size() - payload_size] = 225;
    const board_result overhead = run_board(image, config);

    const uint64_t decoding = boot.instructions_to_entry - overhead.instructions;
    std::printf("kernel            %zu bytes, payload %u bytes, image %zu bytes\n", kernel.size(),
                payload_size, image.size());
    std::printf("make-image        %.2f s\n", make_seconds);
    std::printf("boot to entry     %llu instructions, %.2f s wall (%.0f million instructions/s)\n",
                static_cast<unsigned long long>(boot.instructions_to_entry), boot_seconds,
                static_cast<double>(boot.instructions_to_entry) / boot_seconds / 1e6);
    std::printf("before decoding   %llu instructions (copy, image flush, greeting, halt message: the same image with a refused header)\n",
                static_cast<unsigned long long>(overhead.instructions));
    std::printf("decoding+flush    %llu instructions, %.2f per decoded byte (%.2f per byte for the whole boot)\n",
                static_cast<unsigned long long>(decoding),
                static_cast<double>(decoding) / static_cast<double>(kernel.size()),
                static_cast<double>(boot.instructions_to_entry) / static_cast<double>(kernel.size()));
    return 0;
}
