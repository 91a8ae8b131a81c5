// make-image's command line.
#pragma once

#include <cstdint>
#include <string>

#include "command_line.h"
#include "compression.h"

struct options {
    bool help = false;
    std::string kernel_path; // exactly one of these two is set
    std::string payload_path;
    std::string output_dir;
    std::string loader_lib = MAKE_IMAGE_LOADER_LIB;
    std::string linker_script = MAKE_IMAGE_LINKER_SCRIPT;
    uint32_t ram_size = 32u << 20;
    compression_settings compression;
};

extern const char USAGE[];

// Throws usage_error.
options parse_options(command_line words);
