// Linking the boot image: the loader archive and the payload through the link layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct linked_image {
    std::vector<uint8_t> bytes; // the raw image, from LINK_BASE up to IMAGE_END
    uint32_t strings_base;
    uint32_t payload_base;
    uint32_t image_end;
    uint32_t data_area_base;
    uint32_t stack_top;
    uint32_t prob_table_base;
};

// Throws std::runtime_error when a tool fails or the link layout does not give the image that the
// loader's code assumes.
linked_image link_image(const std::string& loader_lib, const std::string& linker_script,
                        const std::vector<uint8_t>& payload);
