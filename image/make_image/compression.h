// Turning a raw kernel into a payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_area.h"

struct compression_settings {
    decoder_props_t props{.lc = 1, .lp = 2, .pb = 2}; // suits code of 4-byte instructions
    std::string dict = "8MiB";
};

// The kernel as an LZMA-alone stream whose header holds the kernel's size.
std::vector<uint8_t> compress_kernel(const std::vector<uint8_t>& kernel,
                                     const compression_settings& settings);
