// make-image: builds the boot image for one kernel. It takes an LZMA-alone payload, or a raw
// kernel that it compresses with xz, refuses any payload that breaks a limit of the memory map,
// links the loader with it, and writes loader.bin (the raw image) and loader.elf (the image in
// its ELF container) into the output directory. Nothing is written there unless both are made.
#include <cstdio>

#include "compression.h"
#include "elf_container.h"
#include "files.h"
#include "image_link.h"
#include "layout.h"
#include "options.h"
#include "output_files.h"
#include "payload_limits.h"

namespace {

void print_figures(const linked_image& image, const payload_header& header, uint32_t ram_size)
{
    const uint32_t length = image.image_end - LINK_BASE;
    const uint32_t before_payload = image.payload_base - LINK_BASE;
    const decoder_props_t& props = header.props;
    std::printf("image size        %u bytes (0x%08x)\n", length, length);
    std::printf("code size         %u bytes\n", image.strings_base - LINK_BASE);
    std::printf("strings size      %u bytes\n", image.payload_base - image.strings_base);
    std::printf("code+strings      %u bytes (0x%08x), the part before PAYLOAD_BASE\n",
                before_payload, before_payload);
    std::printf("payload size      %u bytes\n", image.image_end - image.payload_base);
    std::printf("LINK_BASE         0x%08x\n", LINK_BASE);
    std::printf("KERNEL_LOAD_ADDR  0x%08x\n", KERNEL_LOAD_ADDR);
    std::printf("PAYLOAD_BASE      0x%08x\n", image.payload_base);
    std::printf("IMAGE_END         0x%08x\n", image.image_end);
    std::printf("DATA_AREA_BASE    0x%08x\n", image.data_area_base);
    std::printf("STACK_TOP         0x%08x\n", image.stack_top);
    std::printf("table end         0x%08x (RAM ends at 0x%08x)\n", prob_table_end(image, props),
                KSEG0_BASE + ram_size);
    std::printf("kernel size       %u bytes (0x%08x)\n", header.declared_size,
                header.declared_size);
    std::printf("lc lp pb          %u %u %u\n", props.lc, props.lp, props.pb);
}

void make_image(const options& opts)
{
    const bool from_kernel = !opts.kernel_path.empty();
    const std::string& source = from_kernel ? opts.kernel_path : opts.payload_path;
    const std::vector<uint8_t> input = read_raw_input(source, OUTPUT_SIZE_MAX, BELOW_LINK_BASE);
    const std::vector<uint8_t> payload =
        from_kernel ? compress_kernel(input, opts.compression) : input;
    const payload_header header = check_payload(payload, source);

    const linked_image image = link_image(opts.loader_lib, opts.linker_script, payload);
    check_ram(image, header.props, opts.ram_size);
    check_image_length(image, source);

    const std::vector<uint8_t> elf = build_elf_container(image.bytes, KERNEL_LOAD_ADDR);
    write_output_files(opts.output_dir, {{"loader.bin", image.bytes}, {"loader.elf", elf}});
    print_figures(image, header, opts.ram_size);
    std::printf("wrote %s/loader.bin and %s/loader.elf\n", opts.output_dir.c_str(),
                opts.output_dir.c_str());
}

int run(command_line words)
{
    const options opts = parse_options(words);
    if (opts.help)
        std::fputs(USAGE, stdout);
    else
        make_image(opts);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return run_main("make-image", run, {argc, argv}, {.usage = 2, .failure = 1});
}
