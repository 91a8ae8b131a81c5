// The hand-written test images, assembled by the build into BOARD_TEST_IMAGES.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "files.h"

inline std::string board_image_path(const std::string& name)
{
    return std::string(BOARD_TEST_IMAGES) + "/" + name + ".bin";
}

inline std::vector<uint8_t> board_image(const std::string& name)
{
    return read_file(board_image_path(name));
}

// Events as tuples, so that a mismatch prints which field differs.
using event_fields = std::tuple<board_event_kind, uint32_t, uint32_t, uint32_t, uint32_t>;

inline std::vector<event_fields> fields_of(const std::vector<board_event>& events)
{
    std::vector<event_fields> fields;
    // The order of the fields here must match the helpers below, which build the expected tuples
    // by position.
    for (const board_event& e : events)
        fields.emplace_back(e.kind, e.pc, e.op, e.sel, e.value);
    return fields;
}

inline event_fields cache_event(uint32_t pc, uint32_t op, uint32_t address)
{
    // A cache event keeps its operation in op and the address in value; sel is unused and stays 0.
    return {board_event_kind::cache, pc, op, 0, address};
}
inline event_fields sync_event(uint32_t pc)
{
    return {board_event_kind::sync, pc, 0, 0, 0};
}
inline event_fields cp0_event(uint32_t pc, uint32_t reg, uint32_t sel, uint32_t value)
{
    // A CP0 write reuses the op field for the register number, so mtc0 to $16, select 2, is
    // compared as op 16 and sel 2.
    return {board_event_kind::cp0_write, pc, reg, sel, value};
}
