// Small pictures made in the test from pixel values, so the decoding tests
// need no stored files: PNG (libpng), JPEG (libjpeg) and GIF (giflib).
// Pixels are given as 0xAARRGGBB words, rows top first.
#pragma once

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace QuibTest {

// Each word is taken apart into the byte order R, G, B, A that PNG_FORMAT_RGBA expects in memory,
// whatever the machine's endianness: 0x80FF0000 becomes FF 00 00 80. A failure in libpng gives an
// empty string.
inline std::string EncodePng(const std::vector<uint32_t>& argb, int width, int height) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb) {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        rgba.push_back(uint8_t(p >> 24));
    }
    png_image image;
    // libpng's simplified API wants the unused fields zero, the opaque pointer above all, before
    // the version is filled in.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no memory given, this call only works out the size; the second one writes. The row
    // stride of 0 means rows packed without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// A flat-coloured JPEG (lossy: only near values survive).
inline std::string EncodeJpeg(uint8_t red, uint8_t green, uint8_t blue, int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the output itself and enlarges it
    // as needed. Both variables are final only after jpeg_finish_compress, and the buffer is then
    // the caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality then replaces the
    // default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {red, green, blue});
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row serves for
    // the whole height because the colour is flat.
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// A GIF whose palette is `colours` (0xRRGGBB, at most 256) and whose pixels
// are palette indexes; `transparent` marks one index transparent (-1 none).
inline std::string EncodeGif(const std::vector<uint32_t>& colours, const std::vector<uint8_t>& indexes, int width,
                             int height, int transparent = -1) {
    std::string out;
    // giflib hands back the pointer given to EGifOpen as UserData, here the output string.
    // Returning the full size tells it that the write succeeded.
    auto write = [](GifFileType* file, const GifByteType* data, int size) {
        static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), size_t(size));
        return size;
    };
    int error = 0;
    GifFileType* file = EGifOpen(&out, write, &error);
    if (file == nullptr) return {};
    // A GIF colour table holds a power of two entries, at least 2, so 5 colours give a count of 8
    // and the last three entries stay black.
    int count = 2;
    while (count < int(colours.size())) count *= 2;
    std::vector<GifColorType> palette(size_t(count), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        palette[i] = GifColorType{uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])};
    ColorMapObject* map = GifMakeMapObject(count, palette.data());
    // Transparency travels in an extension block that belongs to GIF89a, hence the newer version.
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, width, height, 8, 0, map);
    if (transparent >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = transparent;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        // A graphics control block applies to the image that follows it, so it goes out before the
        // image descriptor.
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), block);
    }
    EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
    // EGifPutLine takes a non-const pointer, so it gets a copy. The indexes must cover width *
    // height pixels.
    std::vector<GifPixelType> line(indexes.begin(), indexes.end());
    for (int y = 0; y < height; ++y) EGifPutLine(file, line.data() + size_t(y) * size_t(width), width);
    EGifCloseFile(file, &error);
    // The screen descriptor keeps its own copy of the map, so this one is still released here.
    GifFreeMapObject(map);
    return out;
}

}  // namespace QuibTest
