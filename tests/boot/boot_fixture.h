// Boot images made with make-image at test time, and what the tests expect of a boot on the
// emulated board: the console bytes, the cache operations, the layout that follows from the
// image's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "boot_console.h"
#include "layout.h"

constexpr uint32_t CACHE_OP_WRITEBACK_INV_D = 0x15;
constexpr uint32_t CACHE_OP_INVALIDATE_I = 0x10;

struct boot_image {
    std::vector<uint8_t> bytes; // the raw image, loader.bin
    uint32_t payload_offset = 0;
    uint32_t payload_size = 0;

    uint32_t image_end() const { return LINK_BASE + static_cast<uint32_t>(bytes.size()); }
    uint32_t data_area_base() const { return (image_end() + 31) & ~31u; }
    uint32_t data_area_end() const { return data_area_base() + 32; }
    uint32_t stack_top() const { return data_area_end() + 0x2000; }
    // The end of the probability table for the payload's property byte as it stands now.
    uint32_t table_end() const;
    uint32_t declared_size() const;

    // Writes bytes over the payload from its offset-th byte on.
    void patch_payload(uint32_t offset, const std::vector<uint8_t>& patch);
    void patch_declared_size(uint32_t size);
};

// An LZMA-alone stream of data made by xz, with end marker; the header declares declared_size
// (the data's length when it is not given).
std::vector<uint8_t> lzma_alone(const std::vector<uint8_t>& data,
                                std::optional<uint32_t> declared_size = {});

// Runs make-image on the payload and reads the raw image back; throws on a refusal.
boot_image make_boot_image(const std::vector<uint8_t>& payload);

// A kernel of mixed content: a slice of a MIPS library with text between its pieces.
std::vector<uint8_t> mixed_kernel(size_t size);

// The board with a budget well above what the test kernels need.
board_config boot_config();

// Cache operations and syncs of a run, in order, up to the hand-off when there was one.
struct cache_step {
    bool sync;
    uint32_t op;
    uint32_t address;
    bool operator==(const cache_step&) const = default;
};
std::vector<cache_step> cache_steps(const board_result& result);
// Both operations on every line from first to last, data cache first.
std::vector<cache_step> line_pairs(uint32_t first, uint32_t last);
std::vector<cache_step> image_flush(const boot_image& image);
std::vector<cache_step> kernel_flush(uint32_t output_size);

// boot_main's address, taken from startup's final jump (lui/addiu t9, then jr t9).
uint32_t boot_main_address(const boot_image& image);

std::string describe(const board_result& result);
