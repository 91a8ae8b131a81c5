// Numbers as the host programs write them in messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "0x" and at least digits lower-case hexadecimal digits.
inline std::string hex(uint64_t value, int digits = 8)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

inline std::string decimal_and_hex(uint64_t value)
{
    return std::to_string(value) + " (" + hex(value) + ")";
}
