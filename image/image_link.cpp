/*
 * Runs objcopy, ld and nm in turn to join the payload file and the loader archive into one ELF,
 * then reads back its symbol addresses and its flat bytes. Each step works on files the earlier
 * ones left in the work directory, so the order is fixed, and the first failure ends the run with
 * a text in error. The results are filled in before the closing size check, so a caller may use
 * them only after link_image returns true.
 */
#include "image_link.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "run_tool.h"

namespace {

constexpr const char* LD = "mips-linux-gnu-ld";
constexpr const char* OBJCOPY = "mips-linux-gnu-objcopy";
constexpr const char* NM = "mips-linux-gnu-nm";

// Serves both nm's text and the raw image, hence binary mode: no byte may be translated. An empty
// file counts as read and gives an empty text.
bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// nm prints "<address> <type> <name>"; MIPS addresses may come sign-extended to 64 bits.
bool parse_symbols(const std::string& listing, image_link& link, std::string& error)
{
    // Ties each symbol name to the field it fills. A new address in image_link needs a row here,
    // or it stays 0; found tells a missing symbol from one whose value is 0.
    struct wanted {
        const char* name;
        uint32_t* value;
        bool found;
    } symbols[] = {
        {"LINK_BASE", &link.link_base, false},
        {"KERNEL_LOAD_ADDR", &link.kernel_load_addr, false},
        {"STRINGS_BASE", &link.strings_base, false},
        {"PAYLOAD_BASE", &link.payload_base, false},
        {"IMAGE_END", &link.image_end, false},
        {"DATA_AREA_BASE", &link.data_area_base, false},
        {"DATA_AREA_END", &link.data_area_end, false},
        {"STACK_TOP", &link.stack_top, false},
        {"PROB_TABLE_BASE", &link.prob_table_base, false},
    };
    std::istringstream lines(listing);
    std::string address, type, name;
    // Words are split at white space, not at line ends, so the listing must give all three for
    // each symbol, as nm does for defined ones.
    while (lines >> address >> type >> name) {
        for (wanted& symbol : symbols) {
            // Only the low 32 bits are kept: ffffffff81800000 is stored as 0x81800000.
            if (name == symbol.name) {
                *symbol.value = static_cast<uint32_t>(std::stoull(address, nullptr, 16));
                symbol.found = true;
            }
        }
    }
    for (const wanted& symbol : symbols) {
        if (!symbol.found) {
            error = std::string("the link layout does not define ") + symbol.name;
            return false;
        }
    }
    return true;
}

} // namespace

bool link_image(const link_inputs& inputs, uint32_t payload_size, image_link& link,
                std::vector<uint8_t>& raw_image, std::string& error)
{
    const std::string payload_object = inputs.work_dir + "/payload.o";
    const std::string linked = inputs.work_dir + "/linked.elf";
    const std::string listing_path = inputs.work_dir + "/symbols.txt";
    const std::string raw_path = inputs.work_dir + "/loader.bin";

    // The payload becomes one read-only section that the layout places after the strings.
    if (!run_tool({OBJCOPY, "-I", "binary", "-O", "elf32-tradbigmips", "-B", "mips",
                   "--rename-section", ".data=.payload,alloc,load,readonly,data,contents",
                   inputs.payload_path, payload_object},
                  {}, error)) {
        return false;
    }
    // Without --whole-archive, ld would take from the archive only members that resolve a symbol
    // still undefined. The switch is turned off again so that it covers the loader archive alone.
    if (!run_tool({LD, "-T", inputs.linker_script, "-o", linked, "--whole-archive",
                   inputs.loader_lib, "--no-whole-archive", payload_object},
                  {}, error)) {
        return false;
    }
    std::string listing;
    if (!run_tool({NM, linked}, {.stdout_path = listing_path}, error)) {
        return false;
    }
    if (!read_whole_file(listing_path, listing)) {
        error = "cannot read " + listing_path;
        return false;
    }
    if (!parse_symbols(listing, link, error)) {
        return false;
    }
    // The binary format drops headers and symbols and keeps only the loaded contents from the
    // lowest address up, which is why its length can be compared with an address range below.
    if (!run_tool({OBJCOPY, "-O", "binary", linked, raw_path}, {}, error)) {
        return false;
    }
    std::string raw;
    if (!read_whole_file(raw_path, raw)) {
        error = "cannot read " + raw_path;
        return false;
    }
    raw_image.assign(raw.begin(), raw.end());

    // Anything the layout did not place between LINK_BASE and IMAGE_END would show up here.
    if (link.image_end - link.link_base != raw_image.size() ||
        link.image_end - link.payload_base != payload_size) {
        error = "the linked image is " + std::to_string(raw_image.size()) +
                " bytes, which does not match LINK_BASE to IMAGE_END with the payload at its end";
        return false;
    }
    return true;
}
