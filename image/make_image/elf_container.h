// The ELF container that tells a loader where the raw image goes: a 32-bit big-endian MIPS
// executable with one loadable segment at file offset 0x1000 that holds the image byte for
// byte, at load_address, entered at its first byte. Sections: null, .text over the image,
// .symtab, .strtab, .shstrtab. Symbols: null, the section symbol of .text, and the globals
// startup, _binary_loader_bin_start, _binary_loader_bin_end (in .text) and
// _binary_loader_bin_size (absolute).
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t ELF_IMAGE_OFFSET = 0x1000;

std::vector<uint8_t> build_elf_container(const std::vector<uint8_t>& image, uint32_t load_address);
