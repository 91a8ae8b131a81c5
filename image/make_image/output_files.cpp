#include "output_files.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "files.h"

namespace fs = std::filesystem;

namespace {

// dir and those of its parents that do not exist, innermost first.
std::vector<fs::path> missing_folders(fs::path dir)
{
    std::vector<fs::path> missing;
    std::error_code ignored;
    for (; fs::symlink_status(dir, ignored).type() == fs::file_type::not_found;
         dir = dir.parent_path())
        missing.push_back(dir);
    return missing;
}

void replace_files(const fs::path& dir, const std::vector<output_file>& files)
{
    std::error_code error;
    fs::create_directories(dir, error);
    if (error)
        throw std::system_error(error, "cannot create the output directory " + dir.string());

    // Inside the output directory, so that the final moves are renames.
    const scratch_dir staging(dir);
    for (const output_file& file : files) {
        if (fs::is_directory(dir / file.name))
            throw std::runtime_error("cannot write " + (dir / file.name).string() +
                                     ": it is a directory");
        write_file(staging.path(file.name), file.bytes);
    }
    for (const output_file& file : files)
        fs::rename(staging.path(file.name), dir / file.name);
}

} // namespace

void write_output_files(const std::string& dir, const std::vector<output_file>& files)
{
    const std::vector<fs::path> created = missing_folders(fs::absolute(dir));
    try {
        replace_files(dir, files);
    } catch (...) {
        // rmdir takes empty folders only, whatever a path with ".." has come to name by now.
        for (const fs::path& folder : created)
            rmdir(folder.c_str());
        throw;
    }
}
