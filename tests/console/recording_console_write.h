// Stands in for console_write in the print-engine call test: records every call instead of
// writing, so that the test sees how lp_Print splits its output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct console_write_call {
    uint32_t output_ctx;
    const char* bytes;
    int32_t count;
    std::string content; // the count bytes as they were at the call
};

std::vector<console_write_call>& recorded_console_writes();
