// Runs make-image in a fresh directory and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "run_tool.h"

class image_fixture : public testing::Test {
protected:
    std::string path(const std::string& name) const { return work_.path(name); }
    std::string output_dir() const { return path("out"); }

    // make-image with --output-dir out and these arguments.
    tool_run make_image(const std::vector<std::string>& args) const;
    // Writes payload as a file and makes an image of it.
    tool_run make_image_of(const std::vector<uint8_t>& payload,
                           const std::vector<std::string>& extra = {}) const;
    // Names of the entries in the output directory, sorted.
    std::vector<std::string> output_entries() const;

private:
    scratch_dir work_;
};

// A 13-byte LZMA-alone header followed by filler_length bytes.
std::vector<uint8_t> lzma_header(uint32_t properties, uint64_t declared_size,
                                 size_t filler_length = 0);

// The value printed after name in make-image's figures ("NAME  0x81800000").
uint32_t figure(const std::string& figures, const std::string& name);
