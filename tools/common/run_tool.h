// Running another program: an argument vector handed straight to it, never through a shell, so
// that a file name is one argument whatever it holds.
#pragma once

#include <string>
#include <vector>

struct tool_run {
    int status; // the exit status
    std::string out;
    std::string err;
};

// Runs argv[0], found on PATH, and waits for it. Throws std::runtime_error when the program
// cannot be started or is stopped by a signal.
tool_run run_tool(const std::vector<std::string>& argv,
                  const std::string& stdin_path = "/dev/null");

// The standard output of a run that has to succeed. Any other exit status is thrown, in one line
// with what the program wrote on stderr.
std::string tool_output(const std::vector<std::string>& argv,
                        const std::string& stdin_path = "/dev/null");
