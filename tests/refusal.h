// How every host program answers wrong input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

// The given status, nothing on stdout, and one line on stderr that holds each of message_parts.
inline void expect_refusal(const tool_run& run, int status,
                           const std::vector<std::string>& message_parts)
{
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find('\n') + 1, run.err.size()) << "not one line: " << run.err;
    for (const std::string& part : message_parts)
        EXPECT_NE(run.err.find(part), std::string::npos)
            << "missing '" << part << "' in: " << run.err;
}
