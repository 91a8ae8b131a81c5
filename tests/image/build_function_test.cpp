// The image that the build made with loader_boot_image for a sample kernel.
#include <gtest/gtest.h>

#include <algorithm>

#include "image_fixture.h"

namespace {

class build_function_test : public image_fixture {};

TEST_F(build_function_test, made_both_files_with_the_kernel_inside)
{
    std::vector<uint8_t> image = read_file(SAMPLE_IMAGE_DIR "/loader.bin");
    std::vector<uint8_t> elf = read_file(SAMPLE_IMAGE_DIR "/loader.elf");
    std::vector<uint8_t> kernel = read_file(SAMPLE_KERNEL_PATH);
    ASSERT_FALSE(kernel.empty());
    ASSERT_GT(elf.size(), 0x1000 + image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), elf.begin() + 0x1000));

    // The payload starts at the property byte of the default properties (0x6D) and carries
    // the kernel's size; find it by the size field and decode it.
    const uint8_t size_field[8] = {static_cast<uint8_t>(kernel.size()),
                                   static_cast<uint8_t>(kernel.size() >> 8),
                                   static_cast<uint8_t>(kernel.size() >> 16),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    auto at = std::search(image.begin(), image.end(), size_field, size_field + 8);
    ASSERT_NE(at, image.end());
    ASSERT_GE(at - image.begin(), 5);
    std::vector<uint8_t> payload(at - 5, image.end());
    EXPECT_EQ(payload[0], 0x6D);
    write_file(path("payload.lzma"), payload);
    std::string decoded =
        tool_output({"xz", "--decompress", "--format=lzma", "--stdout"}, path("payload.lzma"));
    EXPECT_TRUE(std::vector<uint8_t>(decoded.begin(), decoded.end()) == kernel);
}

} // namespace
