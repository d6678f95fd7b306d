// RGB images read from and written to PNG files, and their comparison with
// a per-channel tolerance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows of red, green, blue bytes

    const uint8_t* At(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 3]; }
    uint32_t Rgb(uint32_t x, uint32_t y) const {
        const uint8_t* p = At(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// False with a reason in `error` when the file is missing or not a PNG.
bool ReadPng(const std::string& path, RgbImage* image, std::string* error);
bool WritePng(const std::string& path, const RgbImage& image);

// Pixels whose channels differ by more than `tolerance`; `diff` (when not
// null) gets the differences amplified, white where a pixel is off.
uint32_t CountDifferences(const RgbImage& a, const RgbImage& b, int tolerance, RgbImage* diff);

// Whether each channel of the pixel is within `tolerance` of 0xRRGGBB.
bool Near(const RgbImage& image, uint32_t x, uint32_t y, uint32_t rgb, int tolerance);
