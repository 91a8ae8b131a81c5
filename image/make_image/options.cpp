/*
 * Turns the command line into an options value in one pass over the words, starting from the
 * defaults in the struct. Rules that involve more than one option are tested after the loop, so
 * the options may come in any order. A broken rule is thrown as a usage_error.
 */
#include "options.h"

#include "payload_header.h"

// The two MAKE_IMAGE macros have to be string literals, as they are joined to the text around
// them. The other defaults are typed out here and must be kept equal to those in options and
// compression_settings.
const char USAGE[] =
    "usage: make-image (--kernel FILE | --payload FILE) --output-dir DIR [options]\n"
    "  --kernel FILE         raw kernel binary, compressed here with xz as LZMA-alone\n"
    "  --payload FILE        LZMA-alone file with its real size in the header, embedded as is\n"
    "  --output-dir DIR      where loader.bin and loader.elf are written (created if missing)\n"
    "  --ram-size N          board RAM in bytes, K or M suffix allowed (default 32M)\n"
    "  --lc N --lp N --pb N  LZMA properties for --kernel (default 1, 2, 2)\n"
    "  --dict SIZE           LZMA dictionary size for --kernel, as xz takes it (default 8MiB)\n"
    "  --loader-lib FILE     loader archive (default " MAKE_IMAGE_LOADER_LIB ")\n"
    "  --linker-script FILE  link layout (default " MAKE_IMAGE_LINKER_SCRIPT ")\n"
    "Exit status: 0 image made, 1 input refused or a step failed, 2 bad command line\n";

namespace {

// The value goes inside one of xz's options, where a comma would start another setting.
std::string dictionary_size(const std::string& text)
{
    // Only the characters are tested, not their order: 8MiB passes, 8MiB,lc=3 is refused for its
    // comma, and MiB8 goes on to xz.
    if (text.empty() || text.find_first_not_of("0123456789KMGiB") != std::string::npos)
        throw usage_error("--dict must be a size such as 8MiB, not " + text);
    return text;
}

// false: name is not an option of the compression.
bool parse_compression(const std::string& name, command_line& words, compression_settings& settings)
{
    if (name == "--lc")
        settings.props.lc = static_cast<uint32_t>(words.number(LC_VALUES - 1));
    else if (name == "--lp")
        settings.props.lp = static_cast<uint32_t>(words.number(LP_VALUES - 1));
    else if (name == "--pb")
        settings.props.pb = static_cast<uint32_t>(words.number(PB_VALUES - 1));
    else if (name == "--dict")
        settings.dict = dictionary_size(words.value());
    else
        return false;
    return true;
}

} // namespace

options parse_options(command_line words)
{
    options opts;
    // A flag is needed because the settings cannot tell whether an option was given: --lc 1 leaves
    // the default value in place.
    bool compression_given = false;
    while (!words.done()) {
        const std::string name = words.next();
        // Returns before the tests after the loop, so that --help works without the required
        // options. An error in an earlier word is still thrown first.
        if (name == "--help" || name == "-h") {
            opts.help = true;
            return opts;
        }
        // A repeated option replaces its earlier value. parse_compression comes last in the chain,
        // and a name that it does not know either is reported as unknown.
        if (name == "--kernel")
            opts.kernel_path = words.value();
        else if (name == "--payload")
            opts.payload_path = words.value();
        else if (name == "--output-dir")
            opts.output_dir = words.value();
        else if (name == "--loader-lib")
            opts.loader_lib = words.value();
        else if (name == "--linker-script")
            opts.linker_script = words.value();
        else if (name == "--ram-size")
            opts.ram_size = words.ram_size();
        else if (parse_compression(name, words, opts.compression))
            compression_given = true;
        else
            words.unknown_option();
    }
    // The two are equal when both paths are empty or both are set, and both cases are refused. A
    // path given as an empty string counts as not given.
    if (opts.kernel_path.empty() == opts.payload_path.empty())
        throw usage_error("give exactly one of --kernel and --payload (--help lists the options)");
    // A payload is embedded as it stands, so these settings would have no effect on it.
    if (compression_given && opts.kernel_path.empty())
        throw usage_error("--lc, --lp, --pb and --dict apply to --kernel only");
    if (opts.output_dir.empty())
        throw usage_error("--output-dir is required");
    return opts;
}
