/*
 * Moves pictures between PNG files and RGB buffers through libpng's simplified API, and compares
 * them. Reading and writing share one layout, three bytes a pixel with no row padding, which the
 * pixel loops rely on. Both comparisons judge the channels separately, so one channel beyond the
 * tolerance fails the pixel.
 */
#include "tests/e2e/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

bool ReadPng(const std::string& path, RgbImage* image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = path + ": " + png.message;
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from the format as well
    // as the dimensions.
    png.format = PNG_FORMAT_RGB;
    image->width = png.width;
    image->height = png.height;
    image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

uint32_t CountDifferences(const RgbImage& a, const RgbImage& b, int tolerance, RgbImage* diff) {
    // One more than the pixels in a marks a size mismatch; diff is left untouched.
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    if (diff != nullptr) *diff = a;
    uint32_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 3) {
        bool off = false;
        for (size_t c = 0; c < 3; ++c) off = off || std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance;
        count += off ? 1 : 0;
        if (diff == nullptr) continue;
        for (size_t c = 0; c < 3; ++c) {
            // Makes small differences visible: 5 becomes 40, and 32 or more is capped at 255.
            const int amplified = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) * 8;
            diff->pixels[i + c] = off ? 255 : uint8_t(amplified > 255 ? 255 : amplified);
        }
    }
    return count;
}

bool Near(const RgbImage& image, uint32_t x, uint32_t y, uint32_t rgb, int tolerance) {
    if (x >= image.width || y >= image.height) return false;
    const uint8_t* p = image.At(x, y);
    for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue: 0x123456 gives 0x12, 0x34, 0x56.
        const int expected = int(rgb >> (16 - 8 * c)) & 0xFF;
        if (std::abs(int(p[c]) - expected) > tolerance) return false;
    }
    return true;
}
