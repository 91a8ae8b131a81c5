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
