/*
 * Wraps the payload in an object file, links it with the loader archive through the linker script,
 * and flattens the result to raw bytes. The symbols of the linked file then supply the addresses
 * that the caller needs. Before the image is returned, those symbols are compared with the
 * constants built into this program, and the raw bytes with the addresses and the payload. The
 * whole archive is linked in, so members that nothing refers to are kept too.
 */
#include "image_link.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "files.h"
#include "layout.h"
#include "run_tool.h"
#include "text.h"

namespace {

constexpr const char* LD = "mips-linux-gnu-ld";
constexpr const char* OBJCOPY = "mips-linux-gnu-objcopy";
constexpr const char* NM = "mips-linux-gnu-nm";

// Maps the names defined in a linked ELF file to 32-bit addresses, read once from nm in the
// constructor. A name that is absent throws and never yields a default.
class symbol_table {
public:
    explicit symbol_table(const std::string& elf_path)
    {
        // nm prints "<address> <type> <name>"; MIPS addresses may come sign-extended to 64 bits.
        std::istringstream lines(tool_output({NM, "--defined-only", elf_path}));
        // Must be 64 bits wide: ffffffff80001000 would not fit a 32-bit variable, and the failed
        // read would end the loop. The cast below keeps the low half, 80001000.
        uint64_t address = 0;
        std::string type, name;
        while (lines >> std::hex >> address >> type >> name)
            values_[name] = static_cast<uint32_t>(address);
    }

    uint32_t value(const std::string& name) const
    {
        const auto found = values_.find(name);
        if (found == values_.end())
            throw std::runtime_error("the link layout does not define " + name);
        return found->second;
    }

    // Guards against a script and a header that have drifted apart: the constants are compiled in,
    // while the script is chosen at run time.
    void expect(const std::string& name, uint32_t in_code) const
    {
        if (value(name) != in_code) {
            throw std::runtime_error("the link layout sets " + name + " to " + hex(value(name)) +
                                     ", but the loader is built for " + hex(in_code));
        }
    }

private:
    std::map<std::string, uint32_t> values_;
};

} // namespace

linked_image link_image(const std::string& loader_lib, const std::string& linker_script,
                        const std::vector<uint8_t>& payload)
{
    const scratch_dir work;
    const std::string payload_file = work.path("payload.lzma");
    const std::string payload_object = work.path("payload.o");
    const std::string linked = work.path("linked.elf");
    const std::string raw = work.path("raw.bin");

    // The payload becomes one read-only section that the layout places after the strings.
    write_file(payload_file, payload);
    // objcopy puts raw input into a section called .data. The new name lets the layout place the
    // payload apart from the loader's own data.
    tool_output({OBJCOPY, "-I", "binary", "-O", "elf32-tradbigmips", "-B", "mips",
                 "--rename-section", ".data=.payload,alloc,load,readonly,data,contents",
                 payload_file, payload_object});
    // Absolute paths, so that ld cannot take a file's name for an option.
    tool_output({LD, "-T", std::filesystem::absolute(linker_script), "-o", linked,
                 "--whole-archive", std::filesystem::absolute(loader_lib), "--no-whole-archive",
                 payload_object});
    // The raw form holds no addresses, so they are taken from the linked ELF file below.
    tool_output({OBJCOPY, "-O", "binary", linked, raw});

    const symbol_table symbols(linked);
    symbols.expect("LINK_BASE", LINK_BASE);
    symbols.expect("KERNEL_LOAD_ADDR", KERNEL_LOAD_ADDR);
    symbols.expect("CACHE_LINE_SIZE", CACHE_LINE_SIZE);
    linked_image image{.bytes = read_file(raw),
                       .strings_base = symbols.value("STRINGS_BASE"),
                       .payload_base = symbols.value("PAYLOAD_BASE"),
                       .image_end = symbols.value("IMAGE_END"),
                       .data_area_base = symbols.value("DATA_AREA_BASE"),
                       .stack_top = symbols.value("STACK_TOP"),
                       .prob_table_base = symbols.value("PROB_TABLE_BASE")};

    // Anything the layout did not place between LINK_BASE and IMAGE_END would show up here.
    const size_t payload_offset = image.payload_base - LINK_BASE;
    // The order of the tests matters: the second shows that the payload is no longer than the
    // image, so the backward comparison stays within it. With the payload 0x1000 bytes after
    // LINK_BASE and 0x500 bytes long, the image must have 0x1500 bytes, and its last 0x500 must
    // equal the payload.
    if (image.image_end - LINK_BASE != image.bytes.size() ||
        payload_offset + payload.size() != image.bytes.size() ||
        !std::equal(payload.rbegin(), payload.rend(), image.bytes.rbegin())) {
        throw std::runtime_error(
            "the linked image is " + std::to_string(image.bytes.size()) +
            " bytes, which does not match LINK_BASE to IMAGE_END with the payload at its end");
    }
    return image;
}
