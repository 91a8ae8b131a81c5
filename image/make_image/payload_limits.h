// The limits of the memory map, tested on the payload before it is linked and on the linked image.
// A broken one is thrown as a std::runtime_error that names the limit and the value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data_area.h"
#include "image_link.h"

// Where a kernel has to fit, and the image too, which is loaded at the same address.
constexpr char BELOW_LINK_BASE[] = "between KERNEL_LOAD_ADDR and LINK_BASE";

struct payload_header {
    decoder_props_t props;
    uint32_t declared_size;
};

// Tests the payload's length, its property byte and its declared size; source, the file that it
// came from, starts the message.
payload_header check_payload(const std::vector<uint8_t>& payload, const std::string& source);

// The first address after the probability table.
uint32_t prob_table_end(const linked_image& image, const decoder_props_t& props);

// Tests that the probability table ends within ram_size bytes of RAM.
void check_ram(const linked_image& image, const decoder_props_t& props, uint32_t ram_size);

// Tests that the image, loaded at KERNEL_LOAD_ADDR, stays clear of its own copy at LINK_BASE.
void check_image_length(const linked_image& image, const std::string& source);
