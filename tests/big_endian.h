// Reading the fields of images and ELF files for the board.
#pragma once

#include <cstdint>
#include <vector>

inline uint32_t be16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes.at(at)} << 8 | bytes.at(at + 1);
}

inline uint32_t be32(const std::vector<uint8_t>& bytes, size_t at)
{
    return be16(bytes, at) << 16 | be16(bytes, at + 2);
}
