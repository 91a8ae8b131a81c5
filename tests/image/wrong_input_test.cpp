// Wrong files and wrong words given to make-image: one line, the documented status, and the
// image of an earlier run still there.
#include <gtest/gtest.h>

#include <filesystem>

#include "image_fixture.h"
#include "refusal.h"

namespace {

using words = std::vector<std::string>;

// SetUp puts one known byte, b or e, into each image file, which is enough to show whether a
// refused run wrote over it.
class wrong_input_test : public image_fixture {
protected:
    void SetUp() override
    {
        write_file(kernel, {'r', 'a', 'w'});
        std::filesystem::create_directory(output_dir());
        write_file(path("out/loader.bin"), {'b'});
        write_file(path("out/loader.elf"), {'e'});
    }

    const std::string kernel = path("kernel.bin");
};

TEST_F(wrong_input_test, is_refused_in_one_line_and_changes_nothing)
{
    const std::string folder = path("a folder");
    std::filesystem::create_directory(folder);
    const std::string elf = SAMPLE_IMAGE_DIR "/loader.elf";
    // A name of 300 characters is past the 255 bytes that Linux file systems usually allow, so
    // this directory cannot be made. Its parent new can, and the entry check in the loop would
    // show it if it stayed behind in out.
    const std::string too_long = "new/" + std::string(300, 'x');

    // Status 2 stands for wrong option words or values, 1 for the other failures. /dev/zero has no
    // end, so its cases finish only if reading stops at a limit. 4G is 2^32, which a 32-bit value
    // would hold as 0; 513M is just past the limit.
    const struct {
        words arguments;
        int status;
        words message_parts;
    } cases[] = {
        {{"--kernel", folder}, 1, {folder, "Is a directory"}},
        {{"--payload", folder}, 1, {folder, "Is a directory"}},
        {{"--kernel", path("missing")}, 1, {path("missing"), "No such file"}},
        {{"--kernel", "/dev/zero"}, 1, {"/dev/zero", "too long", "24772608"}},
        {{"--payload", "/dev/zero"}, 1, {"/dev/zero", "too long", "24772608"}},
        {{"--kernel", elf}, 1, {elf, "ELF", "objcopy -O binary"}},
        // The first 13 bytes of an ELF file also make a valid LZMA header.
        {{"--payload", elf}, 1, {elf, "ELF"}},
        {{"--kernel", kernel, "--lc", "4"}, 1, {"xz failed", "lc and lp"}},
        {{"--kernel", kernel, "--loader-lib", path("missing.a")}, 1, {path("missing.a")}},
        {{"--kernel", kernel, "--output-dir", path("out/" + too_long)}, 1, {too_long}},
        {{"--kernel", kernel, "--ram-size", "4G"}, 2, {"--ram-size", "to 512M", "not 4G"}},
        {{"--kernel", kernel, "--ram-size", "513M"}, 2, {"--ram-size", "to 512M", "not 513M"}},
        {{"--kernel", kernel, "--bogus"}, 2, {"unknown option --bogus"}},
        {{"--kernel"}, 2, {"--kernel needs a value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        expect_refusal(make_image(c.arguments), c.status, c.message_parts);
        // The cases share one directory, so a changed set of entries stops the test here instead
        // of spoiling the cases that follow.
        ASSERT_EQ(output_entries(), (words{"loader.bin", "loader.elf"}));
        EXPECT_EQ(read_text(path("out/loader.bin")), "b");
        EXPECT_EQ(read_text(path("out/loader.elf")), "e");
    }
}

TEST_F(wrong_input_test, neither_file_is_replaced_when_one_cannot_be)
{
    std::filesystem::remove(path("out/loader.elf"));
    // A file cannot be renamed over a directory, while loader.bin could still be replaced. The b
    // read at the end shows that the failure of one file keeps the other as well.
    std::filesystem::create_directory(path("out/loader.elf"));

    expect_refusal(make_image({"--kernel", kernel}), 1, {path("out/loader.elf"), "directory"});

    EXPECT_EQ(output_entries(), (words{"loader.bin", "loader.elf"}));
    EXPECT_EQ(read_text(path("out/loader.bin")), "b");
}

} // namespace
