/*
 * Reads and writes whole files through stdio and makes scratch folders that remove themselves.
 * read_file does the reading for read_text and read_raw_input, and failed system calls go through
 * throw_errno, which must run before anything else can change errno.
 */
#include "files.h"

#include <elf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "text.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct file_closer {
    void operator()(FILE* file) const { std::fclose(file); }
};
using open_file = std::unique_ptr<FILE, file_closer>;

[[noreturn]] void throw_errno(const char* action, const std::string& path)
{
    // Saved first, because building the message may allocate and change errno.
    const int error = errno;
    throw std::system_error(error, std::generic_category(), action + path);
}

bool is_elf(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

} // namespace

std::vector<uint8_t> read_file(const std::string& path, size_t max_bytes)
{
    const open_file file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw_errno("cannot read ", path);
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    while (bytes.size() < max_bytes && !std::feof(file.get())) {
        // Never asks for more than is left: with max_bytes 100000 the reads want 65536, then 34464
        // bytes.
        const size_t wanted = std::min(sizeof chunk, max_bytes - bytes.size());
        const size_t count = std::fread(chunk, 1, wanted, file.get());
        if (std::ferror(file.get()))
            throw_errno("cannot read ", path);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

std::string read_text(const std::string& path)
{
    const std::vector<uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    open_file file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw_errno("cannot write ", path);
    // fwrite yields 0 for items of size 0, so an empty vector has to skip it or would count as a
    // failure.
    if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, file.get()) != 1)
        throw_errno("cannot write ", path);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    // release() keeps the deleter from closing the file twice.
    if (std::fclose(file.release()) != 0)
        throw_errno("cannot write ", path);
}

std::vector<uint8_t> read_raw_input(const std::string& path, size_t limit, const std::string& room)
{
    // The one byte past limit is what tells a file that is too long from one that just fits.
    std::vector<uint8_t> bytes = read_file(path, limit + 1);
    if (bytes.empty())
        throw std::runtime_error(path + " is empty: it has a size of 0");
    if (is_elf(bytes))
        throw std::runtime_error(path + " is an ELF file; objcopy -O binary makes the raw file");
    if (bytes.size() > limit) {
        // A device or a pipe has no size to tell.
        std::error_code no_size;
        const uintmax_t size = std::filesystem::file_size(path, no_size);
        const std::string problem =
            no_size ? " is too long" : " has a size of " + decimal_and_hex(size) + " bytes";
        throw std::runtime_error(path + problem + "; at most " + decimal_and_hex(limit) +
                                 " bytes fit " + room);
    }
    return bytes;
}

scratch_dir::scratch_dir(const std::filesystem::path& parent)
    : dir_(std::filesystem::absolute(parent) / ".marlith-XXXXXX")
{
    // mkdtemp replaces the X's inside dir_ itself, so path() builds on the real name. If this
    // throws, the destructor does not run.
    if (mkdtemp(dir_.data()) == nullptr)
        throw_errno("cannot create a work directory in ", parent.native());
}

scratch_dir::~scratch_dir()
{
    std::error_code ignored;
    // The error_code form does not throw for a failed removal, which in a destructor would end the
    // program; the folder then stays behind.
    std::filesystem::remove_all(dir_, ignored);
}
