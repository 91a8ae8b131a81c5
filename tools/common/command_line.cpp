/*
 * Walks the words with one cursor, next_, and keeps the latest option name in option_ so that
 * errors can name it. next() therefore has to come before value(), number() or ram_size(), which
 * take the word after it. Their usage_error ends in run_main, which prints it and picks the
 * status.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "layout.h"

std::optional<uint64_t> parse_number(const std::string& text)
{
    // strtoull would also take blanks and a sign.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    // strtoull leaves errno alone on success, so an old error would look like an overflow unless
    // cleared first.
    errno = 0;
    char* end = nullptr;
    const uint64_t number = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0)
        return std::nullopt;

    const std::string suffix = end;
    uint64_t scale = 1;
    if (suffix == "K" || suffix == "k" || suffix == "KiB")
        scale = 1u << 10;
    else if (suffix == "M" || suffix == "m" || suffix == "MiB")
        scale = 1u << 20;
    else if (!suffix.empty())
        return std::nullopt;
    // Dividing the limit avoids a product that wraps. "64M" passes as 64 * 1048576 = 67108864;
    // 2^54 with K is refused, being one above UINT64_MAX / 1024.
    if (number > UINT64_MAX / scale)
        return std::nullopt;
    return number * scale;
}

const std::string& command_line::next()
{
    option_ = words_.at(next_++);
    return option_;
}

const std::string& command_line::value()
{
    if (done())
        throw usage_error("option " + option_ + " needs a value");
    // Any word is taken, even one that looks like an option: "--load --quiet" fails in number(),
    // not here.
    return words_[next_++];
}

uint64_t command_line::number(uint64_t max)
{
    const std::string& text = value();
    const std::optional<uint64_t> parsed = parse_number(text);
    if (!parsed || *parsed > max) {
        throw usage_error(option_ + " needs a number from 0 to " + std::to_string(max) + ", not " +
                          text);
    }
    return *parsed;
}

uint32_t command_line::ram_size()
{
    const std::string& text = value();
    const std::optional<uint64_t> size = parse_number(text);
    if (!size || *size == 0 || *size > KSEG0_SIZE) {
        throw usage_error(option_ + " must be a byte count from 1 to " +
                          std::to_string(KSEG0_SIZE >> 20) +
                          "M (all that KSEG0 reaches), K or M suffix allowed, not " + text);
    }
    return static_cast<uint32_t>(*size);
}

void command_line::unknown_option() const
{
    throw usage_error("unknown option " + option_ + " (--help lists the options)");
}

int run_main(const char* name, int (*body)(command_line), const command_line& words,
             error_statuses statuses)
{
    try {
        return body(words);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return dynamic_cast<const usage_error*>(&error) ? statuses.usage : statuses.failure;
    }
}
