// Checks that the image step makes on a payload before it is linked, and on the linked layout:
// every limit that the running program relies on but does not test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The LZMA-alone header as the boot program reads it (all fields little-endian):
// property byte, 4-byte dictionary size, 8-byte uncompressed size.
struct payload_header {
    uint32_t properties = 0;
    uint32_t lc = 0;
    uint32_t lp = 0;
    uint32_t pb = 0;
    uint32_t dictionary_size = 0;
    uint32_t size_low = 0;
    uint32_t size_high = 0;
};

constexpr uint32_t PAYLOAD_HEADER_SIZE = 13;
constexpr uint32_t PROPERTIES_LIMIT = 225; // 9 * 5 * 5: the first byte that is refused

// Reads the header and tests the payload's length, its property byte and its declared size.
// Returns an empty string when all hold, otherwise the message that names the broken limit.
std::string check_payload(const std::vector<uint8_t>& payload, payload_header& header);

// Tests the 64-bit uncompressed size: stored, at least 1, and small enough that the kernel
// ends at or below LINK_BASE. subject starts the message ("kernel size").
std::string check_declared_size(uint64_t size, const char* subject);

// Bytes of the probability table for these properties (one 32-bit cell per probability).
uint64_t prob_table_bytes(uint32_t lc, uint32_t lp);

// Tests that the table from table_base ends within ram_size bytes of RAM from KSEG0's start.
std::string check_ram(uint32_t table_base, const payload_header& header, uint64_t ram_size);

// Tests that the image loaded at load_address, copied with its gap up to data_area_base, stays
// clear of the running image from link_base up to data_area_end.
std::string check_load_address(uint32_t load_address, uint32_t link_base, uint32_t data_area_base,
                               uint32_t data_area_end);

// Writes a little-endian 64-bit value into header bytes 5 to 12.
void store_declared_size(std::vector<uint8_t>& payload, uint64_t size);
