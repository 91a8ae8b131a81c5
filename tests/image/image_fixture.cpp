/*
 * Runs make-image on prepared input and turns its results into values that tests can compare.
 * make_image puts the tool's path and the output directory ahead of the caller's arguments, and
 * make_image_of writes a payload file first and then takes the same way. lzma_header builds such
 * payloads, while figure picks numbers out of the text that the run printed.
 */
#include "image_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "lzma_file.h"

namespace fs = std::filesystem;

tool_run image_fixture::make_image(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{MAKE_IMAGE_PATH, "--output-dir", output_dir()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv);
}

tool_run image_fixture::make_image_of(const std::vector<uint8_t>& payload,
                                      const std::vector<std::string>& extra) const
{
    write_file(path("payload.lzma"), payload);
    std::vector<std::string> args{"--payload", path("payload.lzma")};
    args.insert(args.end(), extra.begin(), extra.end());
    return make_image(args);
}

std::vector<std::string> image_fixture::output_entries() const
{
    std::vector<std::string> names;
    // With an error code, a directory that does not exist gives an empty list instead of an
    // exception, as tests of refused input expect.
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(output_dir(), missing)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> lzma_header(uint32_t properties, uint64_t declared_size, size_t filler_length)
{
    // After the property byte comes the dictionary size, low byte first: 0x00800000, or 8 MiB.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(properties), 0x00, 0x00, 0x80, 0x00};
    bytes.resize(13);
    store_declared_size(bytes, declared_size);
    for (size_t i = 0; i < filler_length; ++i) {
        // Filler is a repeatable pattern (1, 8, 15, ...), not a decodable stream.
        bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
    }
    return bytes;
}

uint32_t figure(const std::string& figures, const std::string& name)
{
    std::istringstream lines(figures);
    std::string line;
    while (std::getline(lines, line)) {
        // Matches at the start of a line, and the added space keeps a name from matching a longer
        // word.
        if (line.rfind(name + " ", 0) == 0) {
            // Base 0 accepts both 0x81800000 and 3000, and stoul skips the blanks before them.
            return static_cast<uint32_t>(std::stoul(line.substr(name.size()), nullptr, 0));
        }
    }
    // The failure is not fatal: the caller goes on with 0.
    ADD_FAILURE() << "no figure " << name << " in:\n" << figures;
    return 0;
}
