// Putting the finished files into the output directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct output_file {
    std::string name;
    const std::vector<uint8_t>& bytes;
};

// Creates dir if it is missing. No earlier file is replaced until every new one is written in
// full; a failure before that leaves nothing behind, and is thrown as a std::runtime_error.
void write_output_files(const std::string& dir, const std::vector<output_file>& files);
