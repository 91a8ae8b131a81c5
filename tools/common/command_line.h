// Reading a command line word by word. A wrong word is thrown as a one-line usage_error.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A decimal or 0x hexadecimal number with an optional K, KiB, M or MiB suffix.
std::optional<uint64_t> parse_number(const std::string& text);

class command_line {
public:
    command_line(int argc, char** argv) : words_(argv + 1, argv + argc) {}

    bool done() const { return next_ == words_.size(); }
    // The next word: an option's name or an operand.
    const std::string& next();

    // The value that follows the option just read, as text, as a number, or as a RAM size.
    const std::string& value();
    uint64_t number(uint64_t max);
    uint32_t ram_size();

    // Refuses the option just read.
    [[noreturn]] void unknown_option() const;

private:
    std::vector<std::string> words_;
    size_t next_ = 0;
    std::string option_;
};

struct error_statuses {
    int usage;   // after a usage_error
    int failure; // after any other exception
};

// A program's main: yields what body does, or, when body throws, prints "<name>: <reason>" on
// stderr and yields the status for it.
int run_main(const char* name, int (*body)(command_line), const command_line& words,
             error_statuses statuses);
