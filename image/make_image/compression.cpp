/*
 * Compresses a raw kernel with xz under an option string built from the settings (the defaults
 * give lc=1,lp=2,pb=2,dict=8MiB), then writes the kernel's real length over the size field that xz
 * leaves as unknown.
 */
#include "compression.h"

#include "lzma_file.h"

std::vector<uint8_t> compress_kernel(const std::vector<uint8_t>& kernel,
                                     const compression_settings& settings)
{
    const decoder_props_t& props = settings.props;
    const std::string options = "lc=" + std::to_string(props.lc) +
                                ",lp=" + std::to_string(props.lp) +
                                ",pb=" + std::to_string(props.pb) + ",dict=" + settings.dict;
    std::vector<uint8_t> payload = xz_compress(kernel, options);
    store_declared_size(payload, kernel.size());
    return payload;
}
