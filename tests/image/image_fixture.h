// Runs make-image in a fresh directory and reads back what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct make_image_run {
    bool ok = false;
    std::string out; // the figures
    std::string err; // the refusal message
};

class image_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string output_dir() const { return path("out"); }

    // make-image with these arguments and --output-dir out.
    make_image_run make_image(const std::vector<std::string>& args) const;
    // Writes payload as a file and makes an image of it.
    make_image_run make_image_of(const std::vector<uint8_t>& payload,
                                 const std::vector<std::string>& extra = {}) const;
    // Names of the entries in the output directory.
    std::vector<std::string> output_entries() const;
    // Runs a tool and returns its standard output (its error output goes to errors when
    // given); a failing run fails the test.
    std::string tool_output(const std::vector<std::string>& argv, const std::string& stdin_path = "",
                            std::string* errors = nullptr) const;

    std::string dir;
};

// A 13-byte LZMA-alone header followed by filler_length bytes.
std::vector<uint8_t> lzma_header(uint32_t properties, uint64_t declared_size,
                                 size_t filler_length = 0);

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The value printed after name in make-image's figures ("NAME  0x81800000").
uint32_t figure(const std::string& figures, const std::string& name);
