/*
 * Packs the sizes, format codes and pixels into one zero-filled buffer, in the host's byte order.
 */
#include "tools/kivasm/kiv_raw_texture.h"

#include <cstring>

std::vector<uint8_t> KivRawTexture(uint16_t width, uint16_t height, uint32_t imageFormat, uint32_t rasterFormat,
                                   const std::vector<uint8_t>& pixels) {
    // The 128-byte header, then the pixels.
    std::vector<uint8_t> b(128 + pixels.size(), 0);
    const uint16_t sizes[5] = {width, height, width, width, height};
    std::memcpy(&b[0], sizes, sizeof sizes);
    const uint32_t words[6] = {imageFormat, rasterFormat, 0, static_cast<uint32_t>(pixels.size()), 0, 0};
    // The words start right after the ten bytes of sizes, off their natural alignment, hence
    // memcpy.
    std::memcpy(&b[10], words, sizeof words);
    if (!pixels.empty()) std::memcpy(&b[128], pixels.data(), pixels.size());
    return b;
}
