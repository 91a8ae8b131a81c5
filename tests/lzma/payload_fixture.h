// Helpers shared by the decoder tests: exactly sized heap copies of inputs, so that the
// address sanitizer sees any read past the input end, and data_area set up as the boot
// sequence leaves it before the header is read.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data_area.h"

struct heap_bytes {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

inline heap_bytes exact_copy(const uint8_t* data, uint32_t size)
{
    heap_bytes copy{std::make_unique<uint8_t[]>(size), size};
    if (size != 0)
        std::memcpy(copy.bytes.get(), data, size);
    return copy;
}

inline heap_bytes exact_copy(const std::vector<uint8_t>& data)
{
    return exact_copy(data.data(), static_cast<uint32_t>(data.size()));
}

// A zeroed data area whose cursor covers size bytes from data.
inline void point_cursor_at(const uint8_t* data, uint32_t size)
{
    data_area = data_area_t{};
    data_area.payload_cursor.next = data;
    data_area.payload_cursor.unread = size;
}

// The 13-byte header for the given property byte, dictionary size and 64-bit size.
inline std::vector<uint8_t> make_header(uint8_t properties, uint32_t dictionary, uint64_t size)
{
    std::vector<uint8_t> header{properties};
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<uint8_t>(dictionary >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<uint8_t>(size >> (8 * i)));
    return header;
}
