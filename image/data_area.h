// The zeroed data area: one 32-byte cache line after the image, cleared by startup before
// boot_main runs. It holds every word of writable data the program has, in this order.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct payload_cursor_t {
    uint32_t unread;     // payload bytes from next up to IMAGE_END
    const uint8_t* next; // the next payload byte
};

struct decoder_props_t {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
};

struct data_area_t {
    payload_cursor_t payload_cursor;
    decoder_props_t decoder_props;
    uint32_t output_size;
    uint32_t output_base;
};

extern data_area_t data_area;

#if UINTPTR_MAX == 0xFFFFFFFFu
// startup clears 32 bytes and the words sit at fixed places in them.
static_assert(sizeof(data_area_t) == 28 && sizeof(data_area_t) <= 32);
static_assert(offsetof(data_area_t, payload_cursor) == 0);
static_assert(offsetof(data_area_t, decoder_props) == 8);
static_assert(offsetof(data_area_t, output_size) == 20);
static_assert(offsetof(data_area_t, output_base) == 24);
#endif
