// make-image: builds the boot image for one kernel. It takes an LZMA-alone payload, or a raw
// kernel that it compresses with xz, refuses any payload that breaks a limit of the memory map,
// links the loader with it, and writes loader.bin (the raw image) and loader.elf (the image in
// its ELF container) into the output directory. Nothing is written there unless both are made.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_container.h"
#include "image_link.h"
#include "layout.h"
#include "payload_limits.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

// RAM is counted from 0x80000000, so 32 MiB ends at 0x82000000. That leaves 8 MiB from LINK_BASE
// (0x81800000) upwards for the image and what follows it.
constexpr uint64_t DEFAULT_RAM_SIZE = 32u << 20;

// The outcome of the command line. After parse_options succeeds, exactly one of payload_path and
// kernel_path is non-empty, and make_image picks its route by that.
struct options {
    std::string payload_path;
    std::string kernel_path;
    std::string output_dir;
    std::string loader_lib = MAKE_IMAGE_LOADER_LIB;
    std::string linker_script = MAKE_IMAGE_LINKER_SCRIPT;
    // Held in 64 bits so that parse_options can see a value beyond 32 bits and refuse it instead
    // of cutting it short.
    uint64_t ram_size = DEFAULT_RAM_SIZE;
    uint32_t lc = 1;
    uint32_t lp = 2;
    uint32_t pb = 2;
    std::string dict = "8MiB";
    // Set by any of --lc, --lp, --pb and --dict, even when the value equals the default, so that
    // their use with --payload can be refused.
    bool compression_given = false;
};

// Both macros must expand to string literals, because the compiler joins them with the
// neighbouring text.
const char* const USAGE =
    "usage: make-image (--kernel FILE | --payload FILE) --output-dir DIR [options]\n"
    "  --kernel FILE         raw kernel binary, compressed here with xz as LZMA-alone\n"
    "  --payload FILE        LZMA-alone file with its real size in the header, embedded as is\n"
    "  --output-dir DIR      where loader.bin and loader.elf are written (created if missing)\n"
    "  --ram-size N          board RAM in bytes, K or M suffix allowed (default 32M)\n"
    "  --lc N --lp N --pb N  LZMA properties for --kernel (default 1, 2, 2)\n"
    "  --dict SIZE           LZMA dictionary size for --kernel, as xz takes it (default 8MiB)\n"
    "  --loader-lib FILE     loader archive (default " MAKE_IMAGE_LOADER_LIB ")\n"
    "  --linker-script FILE  link layout (default " MAKE_IMAGE_LINKER_SCRIPT ")\n";

// Reads a count with an optional K or M suffix: "32M" gives 32 * 1048576 = 33554432. Base 0 also
// takes hexadecimal, so "0x2000000" is the same number, and reads a leading 0 as octal. On failure
// value is left untouched.
bool parse_number(const std::string& text, uint64_t& value)
{
    // strtoull accepts "-1" without an error and returns the largest value, so a leading minus is
    // turned down first.
    if (text.empty() || text[0] == '-') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    char* end = nullptr;
    unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str()) {
        return false;
    }
    std::string suffix(end);
    uint64_t scale = 1;
    if (suffix == "K" || suffix == "k" || suffix == "KiB") {
        scale = 1u << 10;
    } else if (suffix == "M" || suffix == "m" || suffix == "MiB") {
        scale = 1u << 20;
    } else if (!suffix.empty()) {
        return false;
    }
    // Tested by division before multiplying, since the product itself could wrap round and look
    // small.
    if (number > UINT64_MAX / scale) {
        return false;
    }
    value = number * scale;
    return true;
}

// Takes exactly one digit from 0 to limit, so "08" and "+1" fail on length. The limit must stay
// below 10 for the character comparison to work.
bool parse_property(const std::string& text, uint32_t limit, uint32_t& value)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + static_cast<int>(limit)) {
        return false;
    }
    value = static_cast<uint32_t>(text[0] - '0');
    return true;
}

// Options come as a name and a value in separate arguments, so each round uses two; "--lc=1" is
// not recognised. A repeated option overrides the earlier one. Rules that involve several options
// wait until the loop is over, which makes their order on the command line irrelevant.
bool parse_options(int argc, char** argv, options& opts, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Comes before the test for a value because help takes none. The exit happens before main
        // has created any directory.
        if (name == "--help" || name == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            error = "option " + name + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        if (name == "--kernel") {
            opts.kernel_path = value;
        } else if (name == "--payload") {
            opts.payload_path = value;
        } else if (name == "--output-dir") {
            opts.output_dir = value;
        } else if (name == "--loader-lib") {
            opts.loader_lib = value;
        } else if (name == "--linker-script") {
            opts.linker_script = value;
        } else if (name == "--ram-size") {
            if (!parse_number(value, opts.ram_size) || opts.ram_size == 0 ||
                opts.ram_size > UINT32_MAX) {
                error = "--ram-size must be a byte count from 1 to 4G, not " + value;
                return false;
            }
        } else if (name == "--lc" || name == "--lp" || name == "--pb") {
            // Each property is checked on its own; a combination of lc and lp that xz does not
            // support is left for xz to refuse.
            uint32_t limit = name == "--lc" ? 8 : 4;
            uint32_t& field = name == "--lc" ? opts.lc : name == "--lp" ? opts.lp : opts.pb;
            if (!parse_property(value, limit, field)) {
                error = name + " must be from 0 to " + std::to_string(limit) + ", not " + value;
                return false;
            }
            opts.compression_given = true;
        } else if (name == "--dict") {
            // The value is pasted into xz's comma-separated filter text. This character set keeps
            // out a comma, which would start another setting there; whether the size makes sense
            // is left to xz.
            if (value.empty() ||
                value.find_first_not_of("0123456789KMGiB") != std::string::npos) {
                error = "--dict must be a size such as 8MiB, not " + value;
                return false;
            }
            opts.dict = value;
            opts.compression_given = true;
        } else {
            error = "unknown option " + name + "\n" + USAGE;
            return false;
        }
    }
    // The two tests are equal when both paths are given or neither is, so one comparison catches
    // both mistakes.
    if (opts.kernel_path.empty() == opts.payload_path.empty()) {
        error = std::string("give exactly one of --kernel and --payload\n") + USAGE;
        return false;
    }
    if (opts.compression_given && opts.kernel_path.empty()) {
        error = "--lc, --lp, --pb and --dict apply to --kernel only";
        return false;
    }
    if (opts.output_dir.empty()) {
        error = std::string("--output-dir is required\n") + USAGE;
        return false;
    }
    return true;
}

// Replaces the contents of bytes. An empty file is a success with no bytes; limits on the length
// are up to the caller.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the stream is
    // tested afterwards for that reason. A failed open or write also leaves its mark on the stream
    // and is caught by the same test.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Compresses the kernel as LZMA-alone; xz leaves the size "unknown", so the real one goes in.
bool compress_kernel(const options& opts, const std::string& work_dir,
                     std::vector<uint8_t>& payload, std::string& error)
{
    std::vector<uint8_t> kernel;
    if (!read_file(opts.kernel_path, kernel, error)) {
        return false;
    }
    // A kernel that cannot be started is refused before the time goes into compressing it.
    error = check_declared_size(kernel.size(), "kernel has a size");
    // The check functions return their complaint as text, and an empty text means the check
    // passed.
    if (!error.empty()) {
        return false;
    }
    // xz reads our own copy, so the size written below is the size of what it compressed.
    const std::string kernel_copy = work_dir + "/kernel.bin";
    const std::string compressed = work_dir + "/kernel.lzma";
    if (!write_file(kernel_copy, kernel, error)) {
        return false;
    }
    // With the defaults this is "--lzma1=lc=1,lp=2,pb=2,dict=8MiB".
    const std::string filter = "--lzma1=lc=" + std::to_string(opts.lc) +
                               ",lp=" + std::to_string(opts.lp) + ",pb=" + std::to_string(opts.pb) +
                               ",dict=" + opts.dict;
    // Working from standard input to standard output keeps xz from choosing an output name or
    // removing its input.
    if (!run_tool({"xz", "--format=lzma", filter, "--stdout"},
                  {.stdin_path = kernel_copy, .stdout_path = compressed}, error)) {
        return false;
    }
    if (!read_file(compressed, payload, error)) {
        return false;
    }
    // The real size is about to be stored in the header, so the header must be there in full.
    if (payload.size() < PAYLOAD_HEADER_SIZE) {
        error = "xz wrote no LZMA header";
        return false;
    }
    store_declared_size(payload, kernel.size());
    return true;
}

// Sizes are differences of link addresses, so they describe the image as linked. main calls this
// only after make_image has succeeded, when both link and header are filled.
void print_figures(const options& opts, const image_link& link, const payload_header& header)
{
    const uint32_t length = link.image_end - link.link_base;
    // The probability table is the last thing placed in RAM here, and its size follows from lc and
    // lp; pb plays no part. The end is printed beside the end of RAM, 0x82000000 for the default
    // size, to show the room left.
    const uint64_t table_end = link.prob_table_base + prob_table_bytes(header.lc, header.lp);
    std::printf("image size        %u bytes (0x%08x)\n", length, length);
    std::printf("code size         %u bytes\n", link.strings_base - link.link_base);
    std::printf("strings size      %u bytes\n", link.payload_base - link.strings_base);
    std::printf("code+strings      %u bytes (0x%08x), the part before PAYLOAD_BASE\n",
                link.payload_base - link.link_base, link.payload_base - link.link_base);
    std::printf("payload size      %u bytes\n", link.image_end - link.payload_base);
    std::printf("LINK_BASE         0x%08x\n", link.link_base);
    std::printf("KERNEL_LOAD_ADDR  0x%08x\n", link.kernel_load_addr);
    std::printf("PAYLOAD_BASE      0x%08x\n", link.payload_base);
    std::printf("IMAGE_END         0x%08x\n", link.image_end);
    std::printf("DATA_AREA_BASE    0x%08x\n", link.data_area_base);
    std::printf("STACK_TOP         0x%08x\n", link.stack_top);
    std::printf("table end         0x%08llx (RAM ends at 0x%08llx)\n",
                static_cast<unsigned long long>(table_end),
                static_cast<unsigned long long>(0x80000000u + opts.ram_size));
    std::printf("kernel size       %u bytes (0x%08x)\n", header.size_low, header.size_low);
    std::printf("lc lp pb          %u %u %u\n", header.lc, header.lp, header.pb);
}

// Everything between reading the inputs and having both files ready in work_dir.
bool make_image(const options& opts, const std::string& work_dir, image_link& link,
                payload_header& header, std::string& error)
{
    std::vector<uint8_t> payload;
    if (!opts.kernel_path.empty()) {
        if (!compress_kernel(opts, work_dir, payload, error)) {
            return false;
        }
    } else if (!read_file(opts.payload_path, payload, error)) {
        return false;
    }
    // Both routes meet here, so what xz produced passes the same checks as a payload given by the
    // user. header is needed again by check_ram and print_figures.
    error = check_payload(payload, header);
    if (!error.empty()) {
        return false;
    }
    // The link gets our own copy: the bytes checked are the bytes embedded.
    link_inputs inputs{opts.loader_lib, opts.linker_script, work_dir + "/payload.lzma", work_dir};
    if (!write_file(inputs.payload_path, payload, error)) {
        return false;
    }
    std::vector<uint8_t> raw;
    // Besides filling link and raw, this leaves loader.bin in work_dir, the very file that main
    // later moves out.
    if (!link_image(inputs, static_cast<uint32_t>(payload.size()), link, raw, error)) {
        return false;
    }
    // The size limits use the constants of layout.h, while the image follows the linker script. If
    // the two differed, the checks would hold for another memory map than the real one.
    if (link.link_base != LINK_BASE || link.kernel_load_addr != KERNEL_LOAD_ADDR) {
        error = "the link layout puts LINK_BASE or KERNEL_LOAD_ADDR elsewhere than this tool's "
                "limits assume";
        return false;
    }
    // link_image compared only sizes; this compares the bytes, counting the payload's length back
    // from the end of raw, and so relies on raw being at least that long.
    if (!std::equal(payload.begin(), payload.end(), raw.end() - payload.size())) {
        error = "the linked image does not end in the payload";
        return false;
    }
    error = check_ram(link.prob_table_base, header, opts.ram_size);
    // The second check runs only when the first passed, so it cannot overwrite the first complaint
    // with an empty text.
    if (error.empty()) {
        error = check_load_address(link.kernel_load_addr, link.link_base, link.data_area_base,
                                   link.data_area_end);
    }
    if (!error.empty()) {
        return false;
    }
    // Written last, so loader.elf appears in work_dir only for an image that passed the checks
    // above.
    if (!write_file(work_dir + "/loader.elf", build_elf_container(raw, link.kernel_load_addr),
                    error)) {
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a bad command line, 1 for any later failure and 0 for success; complaints go to
// stderr, the figures to stdout.
int main(int argc, char** argv)
{
    options opts;
    std::string error;
    if (!parse_options(argc, argv, opts, error)) {
        std::fprintf(stderr, "make-image: %s\n", error.c_str());
        return 2;
    }

    std::error_code fs_error;
    fs::create_directories(opts.output_dir, fs_error);
    // The work directory sits inside the output directory so that the final moves are renames.
    std::string pattern = opts.output_dir + "/.make-image-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // then holds the real name. It is not tried when creating the output directory failed.
    if (fs_error || mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "make-image: cannot create a work directory in %s\n",
                     opts.output_dir.c_str());
        return 1;
    }
    // Absolute paths: no argument handed to a tool can then be taken for an option.
    const std::string work_dir = fs::absolute(pattern).string();
    // The kernel and payload paths need no such step: they are read in this program, and the tools
    // see only the copies in work_dir.
    opts.loader_lib = fs::absolute(opts.loader_lib).string();
    opts.linker_script = fs::absolute(opts.linker_script).string();

    image_link link;
    payload_header header;
    bool made = make_image(opts, work_dir, link, header, error);
    if (made) {
        // A rename replaces a file of the same name from an earlier run.
        fs::rename(work_dir + "/loader.bin", opts.output_dir + "/loader.bin", fs_error);
        if (!fs_error) {
            fs::rename(work_dir + "/loader.elf", opts.output_dir + "/loader.elf", fs_error);
            if (fs_error) {
                // If the second move fails, the first is taken back so that the new loader.bin
                // does not stay without its loader.elf. The separate error code keeps the reason
                // in fs_error for the message below.
                std::error_code ignored;
                fs::remove(opts.output_dir + "/loader.bin", ignored);
            }
        }
        if (fs_error) {
            error = "cannot move the image into " + opts.output_dir + ": " + fs_error.message();
            made = false;
        }
    }
    // Runs after success and failure alike. It reuses fs_error, so the message about a failed move
    // has to be built before this; a failed removal is not reported.
    fs::remove_all(work_dir, fs_error);
    if (!made) {
        std::fprintf(stderr, "make-image: %s\n", error.c_str());
        return 1;
    }
    print_figures(opts, link, header);
    std::printf("wrote %s/loader.bin and %s/loader.elf\n", opts.output_dir.c_str(),
                opts.output_dir.c_str());
    return 0;
}
