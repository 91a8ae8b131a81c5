#include "image_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "run_tool.h"

namespace fs = std::filesystem;

void image_fixture::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "image-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
}

void image_fixture::TearDown()
{
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

make_image_run image_fixture::make_image(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{MAKE_IMAGE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--output-dir", output_dir()});
    make_image_run run;
    std::string error;
    run.ok = run_tool(argv, {.stdout_path = path("stdout"), .stderr_path = path("stderr")}, error);
    auto out = read_bytes(path("stdout"));
    auto err = read_bytes(path("stderr"));
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

make_image_run image_fixture::make_image_of(const std::vector<uint8_t>& payload,
                                            const std::vector<std::string>& extra) const
{
    write_bytes(path("payload.lzma"), payload);
    std::vector<std::string> args{"--payload", path("payload.lzma")};
    args.insert(args.end(), extra.begin(), extra.end());
    return make_image(args);
}

std::vector<std::string> image_fixture::output_entries() const
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(output_dir(), missing)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string image_fixture::tool_output(const std::vector<std::string>& argv,
                                       const std::string& stdin_path, std::string* errors) const
{
    std::string error;
    bool ok = run_tool(argv,
                       {.stdin_path = stdin_path,
                        .stdout_path = path("tool.out"),
                        .stderr_path = errors ? path("tool.err") : ""},
                       error);
    if (errors) {
        auto bytes = read_bytes(path("tool.err"));
        errors->assign(bytes.begin(), bytes.end());
    }
    if (!ok) {
        ADD_FAILURE() << error;
        return {};
    }
    auto bytes = read_bytes(path("tool.out"));
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> lzma_header(uint32_t properties, uint64_t declared_size, size_t filler_length)
{
    std::vector<uint8_t> bytes{static_cast<uint8_t>(properties), 0x00, 0x00, 0x80, 0x00};
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<uint8_t>(declared_size >> (8 * i)));
    }
    for (size_t i = 0; i < filler_length; ++i) {
        bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
    }
    return bytes;
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

uint32_t figure(const std::string& figures, const std::string& name)
{
    std::istringstream lines(figures);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + " ", 0) == 0) {
            return static_cast<uint32_t>(std::stoul(line.substr(name.size()), nullptr, 0));
        }
    }
    ADD_FAILURE() << "no figure " << name << " in:\n" << figures;
    return 0;
}
