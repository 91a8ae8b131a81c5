// Running an external tool of the image step: an argument vector handed straight to the
// program found on PATH, never through a shell, since file names come from the user.
#pragma once

#include <string>
#include <vector>

struct tool_redirect {
    std::string stdin_path{};  // empty: inherited
    std::string stdout_path{}; // empty: inherited; otherwise created or truncated
    std::string stderr_path{}; // likewise
};

// Runs argv[0] with argv and waits for it. Returns true when it exited with status 0;
// otherwise fills error with what went wrong.
bool run_tool(const std::vector<std::string>& argv, const tool_redirect& redirect,
              std::string& error);
