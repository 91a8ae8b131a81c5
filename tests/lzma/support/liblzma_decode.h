// The system's liblzma as an independent decoder of .lzma files (lc + lp up to 4 only).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The decoded data, or nothing when liblzma reports an error or does not reach the end.
std::optional<std::vector<uint8_t>> liblzma_decode(const std::vector<uint8_t>& file);
