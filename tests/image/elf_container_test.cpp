// The ELF container that make-image writes, read back field by field with the system's <elf.h>
// and checked with binutils.
#include <elf.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "big_endian.h"
#include "image_fixture.h"

namespace {

constexpr uint32_t KERNEL_LOAD_ADDR = 0x80060000;

// at() throws if the data ends before a terminator, so a wrong offset fails the test instead of
// reading past the file.
std::string c_string(const std::vector<uint8_t>& b, size_t at)
{
    std::string text;
    while (b.at(at) != 0) {
        text += static_cast<char>(b[at++]);
    }
    return text;
}

// Members follow the order of Elf32_Shdr, which the brace initialization in SetUp depends on.
struct section {
    std::string name;
    uint32_t type, flags, addr, offset, size, link, info, align, entsize;
};

// The Elf32_Sym fields in file order, without the name, which becomes the map key.
struct symbol {
    uint32_t value, size, info, other, shndx;
};

class elf_container_test : public image_fixture {
protected:
    void SetUp() override
    {
        // 14 payload bytes: the image length is not a multiple of 4.
        tool_run run = make_image_of(lzma_header(0x6D, 100, 1));
        // A fatal failure in SetUp keeps the test body from running on empty vectors.
        ASSERT_EQ(run.status, 0) << run.err;
        image = read_file(output_dir() + "/loader.bin");
        elf = read_file(output_dir() + "/loader.elf");
        ASSERT_FALSE(image.empty());
        ASSERT_GT(elf.size(), 0x1000 + image.size());
        length = static_cast<uint32_t>(image.size());

        // Offsets 32, 48 and 50 are e_shoff, e_shnum and e_shstrndx.
        const uint32_t shoff = be32(elf, 32);
        const uint32_t shnum = be16(elf, 48);
        const uint32_t shstrndx = be16(elf, 50);
        ASSERT_LT(shstrndx, shnum);
        // Section headers are 40 bytes each with sh_offset at 16. With string table index 4, the
        // field is at shoff + 176.
        const uint32_t names = be32(elf, shoff + shstrndx * 40 + 16);
        for (uint32_t i = 0; i < shnum; ++i) {
            const size_t h = shoff + i * 40;
            // sh_name is an offset into the name table, not text.
            sections.push_back({c_string(elf, names + be32(elf, h)), be32(elf, h + 4),
                                be32(elf, h + 8), be32(elf, h + 12), be32(elf, h + 16),
                                be32(elf, h + 20), be32(elf, h + 24), be32(elf, h + 28),
                                be32(elf, h + 32), be32(elf, h + 36)});
        }
    }

    std::vector<uint8_t> image, elf;
    uint32_t length = 0;
    std::vector<section> sections;
};

TEST_F(elf_container_test, header_names_a_big_endian_mips_executable_entered_at_the_load_address)
{
    // Eight values are given and the rest of the 16 become zero, so the ABI version and the
    // padding are checked too.
    const uint8_t ident[EI_NIDENT] = {ELFMAG0,    ELFMAG1,     ELFMAG2,    ELFMAG3,
                                      ELFCLASS32, ELFDATA2MSB, EV_CURRENT, ELFOSABI_SYSV};
    EXPECT_TRUE(std::equal(ident, ident + EI_NIDENT, elf.begin()));
    EXPECT_EQ(be16(elf, 16), uint32_t{ET_EXEC});
    EXPECT_EQ(be16(elf, 18), uint32_t{EM_MIPS});
    EXPECT_EQ(be32(elf, 20), uint32_t{EV_CURRENT});
    EXPECT_EQ(be32(elf, 24), KERNEL_LOAD_ADDR);   // entry
    // The program header follows the 52-byte ELF header directly.
    EXPECT_EQ(be32(elf, 28), sizeof(Elf32_Ehdr)); // phoff
    EXPECT_EQ(be32(elf, 36), 0u);                 // flags
    EXPECT_EQ(be16(elf, 40), sizeof(Elf32_Ehdr));
    EXPECT_EQ(be16(elf, 42), sizeof(Elf32_Phdr));
    EXPECT_EQ(be16(elf, 44), 1u); // one program header
    EXPECT_EQ(be16(elf, 46), sizeof(Elf32_Shdr));
    EXPECT_EQ(be16(elf, 48), 5u);
    EXPECT_EQ(sections.at(be16(elf, 50)).name, ".shstrtab");
}

TEST_F(elf_container_test, one_segment_holds_the_raw_image_at_0x1000)
{
    // Elf32_Phdr holds, word by word, type, offset, vaddr, paddr, filesz, memsz, flags and align.
    // Equal file and memory sizes mean that no zero-filled tail is added at load.
    const size_t ph = be32(elf, 28);
    EXPECT_EQ(be32(elf, ph), uint32_t{PT_LOAD});
    EXPECT_EQ(be32(elf, ph + 4), 0x1000u);
    EXPECT_EQ(be32(elf, ph + 8), KERNEL_LOAD_ADDR);
    EXPECT_EQ(be32(elf, ph + 12), KERNEL_LOAD_ADDR);
    EXPECT_EQ(be32(elf, ph + 16), length);
    EXPECT_EQ(be32(elf, ph + 20), length);
    EXPECT_EQ(be32(elf, ph + 24), uint32_t{PF_R | PF_X});
    // Offset and address must agree modulo this alignment: 0x1000 and 0x80060000 both leave 0.
    EXPECT_EQ(be32(elf, ph + 28), 0x1000u);

    // The gap runs from 52 + 32 = 84 up to the image.
    for (size_t i = ph + sizeof(Elf32_Phdr); i < 0x1000; ++i) {
        ASSERT_EQ(elf[i], 0) << "at file offset " << i;
    }
    EXPECT_TRUE(std::equal(image.begin(), image.end(), elf.begin() + 0x1000));
}

TEST_F(elf_container_test, sections_are_text_and_the_symbol_tables_only)
{
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[0].name, "");
    EXPECT_EQ(sections[0].type, uint32_t{SHT_NULL});

    const section& text = sections[1];
    EXPECT_EQ(text.name, ".text");
    EXPECT_EQ(text.type, uint32_t{SHT_PROGBITS});
    EXPECT_EQ(text.flags, uint32_t{SHF_ALLOC | SHF_EXECINSTR});
    EXPECT_EQ(text.addr, KERNEL_LOAD_ADDR);
    EXPECT_EQ(text.offset, 0x1000u);
    EXPECT_EQ(text.size, length);
    EXPECT_EQ(text.align, 1u);

    const section& symtab = sections[2];
    EXPECT_EQ(symtab.name, ".symtab");
    EXPECT_EQ(symtab.type, uint32_t{SHT_SYMTAB});
    EXPECT_EQ(symtab.flags, 0u);
    EXPECT_EQ(symtab.entsize, sizeof(Elf32_Sym));
    // The null entry, the section symbol and four globals take 96 bytes; link 3 below is the index
    // of .strtab.
    EXPECT_EQ(symtab.size, 6 * sizeof(Elf32_Sym));
    EXPECT_EQ(symtab.link, 3u);
    EXPECT_EQ(symtab.info, 2u); // the first global symbol
    // The image length is not a multiple of 4, so this needs padding after the image.
    EXPECT_EQ(symtab.offset % 4, 0u);

    EXPECT_EQ(sections[3].name, ".strtab");
    EXPECT_EQ(sections[3].type, uint32_t{SHT_STRTAB});
    EXPECT_EQ(sections[4].name, ".shstrtab");
    EXPECT_EQ(sections[4].type, uint32_t{SHT_STRTAB});
    // Address 0 marks sections that are not loaded; they lie after the image, so they do not
    // disturb the segment.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(sections[i].addr, 0u);
        EXPECT_GE(sections[i].offset, 0x1000 + length) << sections[i].name;
        EXPECT_LE(sections[i].offset + sections[i].size, elf.size()) << sections[i].name;
    }
}

TEST_F(elf_container_test, symbols_mark_the_entry_and_the_image_bounds)
{
    ASSERT_EQ(sections.size(), 5u);
    const section& symtab = sections[2];
    const section& strtab = sections[3];
    std::map<std::string, symbol> globals;
    // An entry is 16 bytes: name at 0, value at 4, size at 8, info at 12, other at 13, section
    // index at 14.
    for (uint32_t at = symtab.offset; at < symtab.offset + symtab.size; at += 16) {
        symbol s{be32(elf, at + 4), be32(elf, at + 8), elf.at(at + 12), elf.at(at + 13),
                 be16(elf, at + 14)};
        const uint32_t index = (at - symtab.offset) / 16;
        if (index == 0) {
            EXPECT_EQ(be32(elf, at), 0u);
            // The OR is zero exactly when all five fields are.
            EXPECT_EQ(s.value | s.size | s.info | s.other | s.shndx, 0u);
        } else if (index == 1) {
            EXPECT_EQ(s.info, uint32_t{ELF32_ST_INFO(STB_LOCAL, STT_SECTION)});
            EXPECT_EQ(s.shndx, 1u);
        } else {
            EXPECT_EQ(s.info, uint32_t{ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE)});
            EXPECT_EQ(s.other, uint32_t{STV_DEFAULT});
            // Two symbols of one name would share a map entry, and the count of 4 below would
            // fail.
            globals[c_string(elf, strtab.offset + be32(elf, at))] = s;
        }
    }
    ASSERT_EQ(globals.size(), 4u);
    // operator[] adds a zeroed symbol for a missing name, so the comparison fails without a crash.
    EXPECT_EQ(globals["startup"].value, KERNEL_LOAD_ADDR);
    EXPECT_EQ(globals["startup"].shndx, 1u);
    EXPECT_EQ(globals["_binary_loader_bin_start"].value, KERNEL_LOAD_ADDR);
    EXPECT_EQ(globals["_binary_loader_bin_start"].shndx, 1u);
    EXPECT_EQ(globals["_binary_loader_bin_end"].value, KERNEL_LOAD_ADDR + length);
    EXPECT_EQ(globals["_binary_loader_bin_end"].shndx, 1u);
    // The size is a plain number, not an address, so its symbol is absolute instead of belonging
    // to .text.
    EXPECT_EQ(globals["_binary_loader_bin_size"].value, length);
    EXPECT_EQ(globals["_binary_loader_bin_size"].shndx, uint32_t{SHN_ABS});
    // The end symbol points one past the last byte, so the difference is the full length.
    EXPECT_EQ(globals["_binary_loader_bin_end"].value - globals["_binary_loader_bin_start"].value,
              globals["_binary_loader_bin_size"].value);
}

// binutils read the container without complaint and find the raw image in it.
TEST_F(elf_container_test, binutils_accept_it)
{
    const auto [status, listing, complaints] =
        run_tool({"mips-linux-gnu-readelf", "--wide", "--file-header", "--segments", "--sections",
                  "--symbols", "--relocs", "--dynamic", "--notes", output_dir() + "/loader.elf"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(complaints, "");
    // readelf reports the absence in these words, so the test depends on its English output.
    EXPECT_NE(listing.find("There are no relocations in this file."), std::string::npos);
    EXPECT_NE(listing.find("There is no dynamic section in this file."), std::string::npos);
    EXPECT_EQ(listing.find("INTERP"), std::string::npos) << listing;

    // With -O binary, objcopy writes the loadable contents from the lowest address, which here is
    // .text alone, so the result must be the raw image.
    tool_output({"mips-linux-gnu-objcopy", "-O", "binary", output_dir() + "/loader.elf",
                 path("extracted.bin")});
    EXPECT_TRUE(read_file(path("extracted.bin")) == image);
}

} // namespace
