// LZMA-alone files on the build machine: making one with xz, and the size field of its header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compresses data with the given value of xz's --lzma1 option. xz ends the stream with an end
// marker and leaves the size "unknown", all ones.
std::vector<uint8_t> xz_compress(const std::vector<uint8_t>& data, const std::string& options);

// All 64 bits of the header's uncompressed size.
uint64_t load_declared_size(const std::vector<uint8_t>& file);
void store_declared_size(std::vector<uint8_t>& file, uint64_t size);
