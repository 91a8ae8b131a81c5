/*
 * Lays out an ELF file in memory from front to back: headers, image, symbol table, two string
 * tables, section headers. The tables are built first, since their sizes fix the offsets that the
 * ELF header near the front must state. The put functions append big-endian values to one growing
 * vector, so the order of the calls is the file layout. The computed offsets and the later appends
 * must therefore keep the same order.
 */
#include "elf_container.h"

#include <string_view>

namespace {

// ELF32 values used here.
constexpr uint8_t ELFCLASS32 = 1;
constexpr uint8_t ELFDATA2MSB = 2;
constexpr uint8_t EV_CURRENT = 1;
constexpr uint8_t ELFOSABI_SYSV = 0;
constexpr uint16_t ET_EXEC = 2;
constexpr uint16_t EM_MIPS = 8;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t PF_X = 1;
constexpr uint32_t PF_R = 4;
constexpr uint32_t SHT_PROGBITS = 1;
constexpr uint32_t SHT_SYMTAB = 2;
constexpr uint32_t SHT_STRTAB = 3;
constexpr uint32_t SHF_ALLOC = 2;
constexpr uint32_t SHF_EXECINSTR = 4;
constexpr uint16_t SHN_ABS = 0xFFF1;
constexpr uint8_t STB_LOCAL = 0;
constexpr uint8_t STB_GLOBAL = 1;
constexpr uint8_t STT_NOTYPE = 0;
constexpr uint8_t STT_SECTION = 3;

constexpr uint32_t EHDR_SIZE = 52;
constexpr uint32_t PHDR_SIZE = 32;
constexpr uint32_t SHDR_SIZE = 40;
constexpr uint32_t SYM_SIZE = 16;
constexpr uint32_t SEGMENT_ALIGN = 0x1000;
// The two headers take 52 + 32 = 84 bytes and must end before the image. If they did not, pad_to
// would cut them short instead of padding.
static_assert(EHDR_SIZE + PHDR_SIZE <= ELF_IMAGE_OFFSET);

// Section indices, in file order.
constexpr uint16_t TEXT_INDEX = 1;
// These indices must match the order of the put_section calls at the end of build_elf_container,
// because a section's index is just its position in the table.
constexpr uint32_t STRTAB_INDEX = 3;
constexpr uint16_t SHSTRTAB_INDEX = 4;
constexpr uint16_t SECTION_COUNT = 5;
// Counts the local symbols, the null one included. ELF wants all locals ahead of the globals and
// this number in the info field of .symtab, so a further local symbol has to raise it.
constexpr uint32_t FIRST_GLOBAL_SYMBOL = 2;

// Takes the low 16 bits and writes the high byte first: 0x1234 becomes 12 34.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// The offset must not be below the current size, since resize would then drop bytes from the end.
void pad_to(std::vector<uint8_t>& out, size_t offset)
{
    out.resize(offset, 0);
}

// Rounds up to a multiple of 4: 0x1005 gives 0x1008, and 0x1008 stays as it is.
size_t align4(size_t offset)
{
    return (offset + 3) & ~size_t{3};
}

// Appends name and its NUL to a string table; returns its offset there.
uint32_t add_name(std::vector<uint8_t>& table, std::string_view name)
{
    uint32_t offset = static_cast<uint32_t>(table.size());
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
    return offset;
}

void put_symbol(std::vector<uint8_t>& out, uint32_t name, uint32_t value, uint8_t binding,
                uint8_t type, uint16_t section)
{
    put32(out, name);
    put32(out, value);
    put32(out, 0); // st_size
    // Binding goes in the high four bits and type in the low four: the section symbol gives 0x03,
    // a global without type 0x10.
    out.push_back(static_cast<uint8_t>(binding << 4 | type));
    out.push_back(0); // st_other: default visibility
    put16(out, section);
}

// The fields stand in the order ELF32 stores them. put_section writes them as ten 32-bit words,
// which makes the 40 bytes of SHDR_SIZE.
struct section_header {
    uint32_t name, type, flags, address, offset, size, link, info, align, entry_size;
};

void put_section(std::vector<uint8_t>& out, const section_header& s)
{
    for (uint32_t field : {s.name, s.type, s.flags, s.address, s.offset, s.size, s.link, s.info,
                           s.align, s.entry_size}) {
        put32(out, field);
    }
}

} // namespace

std::vector<uint8_t> build_elf_container(const std::vector<uint8_t>& image, uint32_t load_address)
{
    const uint32_t length = static_cast<uint32_t>(image.size());

    // A string table starts with a NUL, so that name offset 0 reads as the empty name of the first
    // two symbols.
    std::vector<uint8_t> strtab{0};
    std::vector<uint8_t> symtab;
    put_symbol(symtab, 0, 0, STB_LOCAL, STT_NOTYPE, 0);
    put_symbol(symtab, 0, load_address, STB_LOCAL, STT_SECTION, TEXT_INDEX);
    put_symbol(symtab, add_name(strtab, "startup"), load_address, STB_GLOBAL, STT_NOTYPE,
               TEXT_INDEX);
    put_symbol(symtab, add_name(strtab, "_binary_loader_bin_start"), load_address, STB_GLOBAL,
               STT_NOTYPE, TEXT_INDEX);
    put_symbol(symtab, add_name(strtab, "_binary_loader_bin_end"), load_address + length,
               STB_GLOBAL, STT_NOTYPE, TEXT_INDEX);
    // The value is a length and not an address, so it is marked absolute and belongs to no
    // section.
    put_symbol(symtab, add_name(strtab, "_binary_loader_bin_size"), length, STB_GLOBAL, STT_NOTYPE,
               SHN_ABS);

    std::vector<uint8_t> shstrtab{0};
    const uint32_t text_name = add_name(shstrtab, ".text");
    const uint32_t symtab_name = add_name(shstrtab, ".symtab");
    const uint32_t strtab_name = add_name(shstrtab, ".strtab");
    const uint32_t shstrtab_name = add_name(shstrtab, ".shstrtab");

    // For a 5-byte image, the image ends at 0x1005 and the symbols start at 0x1008. Six symbols of
    // 16 bytes put .strtab at 0x1068, its 81 bytes put .shstrtab at 0x10B9, and the 33 bytes there
    // end at 0x10DA, so the section headers start at 0x10DC.
    const uint32_t symtab_offset = static_cast<uint32_t>(align4(ELF_IMAGE_OFFSET + length));
    const uint32_t strtab_offset = symtab_offset + static_cast<uint32_t>(symtab.size());
    const uint32_t shstrtab_offset = strtab_offset + static_cast<uint32_t>(strtab.size());
    const uint32_t section_table_offset =
        static_cast<uint32_t>(align4(shstrtab_offset + shstrtab.size()));

    std::vector<uint8_t> out;
    out.reserve(section_table_offset + SECTION_COUNT * SHDR_SIZE);

    // ELF header.
    for (uint8_t byte : {uint8_t{0x7F}, uint8_t{'E'}, uint8_t{'L'}, uint8_t{'F'}, ELFCLASS32,
                         ELFDATA2MSB, EV_CURRENT, ELFOSABI_SYSV}) {
        out.push_back(byte);
    }
    // Fills the rest of the 16-byte identification field with zeros.
    pad_to(out, 16);
    put16(out, ET_EXEC);
    put16(out, EM_MIPS);
    put32(out, EV_CURRENT);
    put32(out, load_address); // entry: the image's first byte
    put32(out, EHDR_SIZE);    // program headers follow the ELF header
    put32(out, section_table_offset);
    put32(out, 0); // processor flags
    put16(out, EHDR_SIZE);
    put16(out, PHDR_SIZE);
    put16(out, 1);
    put16(out, SHDR_SIZE);
    put16(out, SECTION_COUNT);
    put16(out, SHSTRTAB_INDEX);

    // The one loadable segment.
    put32(out, PT_LOAD);
    // ELF wants file offset and address to be equal modulo the alignment. With both offset and
    // alignment at 0x1000, load_address has to be a multiple of 0x1000.
    put32(out, ELF_IMAGE_OFFSET);
    put32(out, load_address);
    put32(out, load_address);
    // File size and memory size are equal, so a loader has no tail to fill with zeros.
    put32(out, length);
    put32(out, length);
    put32(out, PF_R | PF_X);
    put32(out, SEGMENT_ALIGN);

    pad_to(out, ELF_IMAGE_OFFSET);
    out.insert(out.end(), image.begin(), image.end());
    pad_to(out, symtab_offset);
    out.insert(out.end(), symtab.begin(), symtab.end());
    out.insert(out.end(), strtab.begin(), strtab.end());
    out.insert(out.end(), shstrtab.begin(), shstrtab.end());
    pad_to(out, section_table_offset);

    // Section 0 must be the null section; the empty braces set all ten fields to zero.
    put_section(out, {});
    put_section(out, {text_name, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, load_address,
                      ELF_IMAGE_OFFSET, length, 0, 0, 1, 0});
    put_section(out,
                {symtab_name, SHT_SYMTAB, 0, 0, symtab_offset, static_cast<uint32_t>(symtab.size()),
                 STRTAB_INDEX, FIRST_GLOBAL_SYMBOL, 4, SYM_SIZE});
    put_section(out, {strtab_name, SHT_STRTAB, 0, 0, strtab_offset,
                      static_cast<uint32_t>(strtab.size()), 0, 0, 1, 0});
    put_section(out, {shstrtab_name, SHT_STRTAB, 0, 0, shstrtab_offset,
                      static_cast<uint32_t>(shstrtab.size()), 0, 0, 1, 0});
    return out;
}
