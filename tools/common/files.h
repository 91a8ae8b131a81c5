// Whole files and scratch folders. A failure is thrown as a std::runtime_error whose one line
// names the file and the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The file's bytes, or its first max_bytes when it has more.
std::vector<uint8_t> read_file(const std::string& path, size_t max_bytes = SIZE_MAX);
std::string read_text(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A file from the user whose bytes go into the board's memory as they are. Refuses an empty file,
// an ELF file, and one longer than limit, of which no more is read than shows it; room says where
// the bytes have to fit ("in the board's RAM").
std::vector<uint8_t> read_raw_input(const std::string& path, size_t limit, const std::string& room);

// A new folder inside parent that goes, with all it holds, when this object does. Its paths are
// absolute, so no program can take one for an option.
class scratch_dir {
public:
    explicit scratch_dir(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};
