// Linking the boot image: the loader archive and the payload through the link layout, then
// the raw bytes from LINK_BASE up to IMAGE_END. All files go into one work directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct link_inputs {
    std::string loader_lib;    // libloader.a of the target build
    std::string linker_script; // loader.ld
    std::string payload_path;  // the LZMA-alone file to embed
    std::string work_dir;
};

// The addresses the link layout fixed.
struct image_link {
    uint32_t link_base = 0;
    uint32_t kernel_load_addr = 0;
    uint32_t strings_base = 0;
    uint32_t payload_base = 0;
    uint32_t image_end = 0;
    uint32_t data_area_base = 0;
    uint32_t data_area_end = 0;
    uint32_t stack_top = 0;
    uint32_t prob_table_base = 0;
};

// Links the image and reads back its symbols and raw bytes. payload_size is the size of the
// file that was embedded, to check that it came out at the image's end.
bool link_image(const link_inputs& inputs, uint32_t payload_size, image_link& link,
                std::vector<uint8_t>& raw_image, std::string& error);
