// PNG through libpng's simplified interface, which checks every chunk.
#include <png.h>

#include <cstring>

#include "pellnet/pellgraph.h"
#include "pellnet/pellgraph_decoders.h"

namespace pellgraph {

// Reads a PNG's size and, in a separate call, its pixels, each time with a fresh png_image started
// from the encoded bytes; a side above the limit is reported as 32768, which PellGraphDecodeHeader
// refuses.
int32_t PngSize(const Picture& picture, int32_t* width, int32_t* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture.pData, picture.uLength)) return PELLGRAPH_ERR_DATA;
    *width = image.width > PELLGRAPH_MAX_SIDE ? PELLGRAPH_MAX_SIDE + 1 : int32_t(image.width);
    *height = image.height > PELLGRAPH_MAX_SIDE ? PELLGRAPH_MAX_SIDE + 1 : int32_t(image.height);
    png_image_free(&image);
    return 0;
}

int32_t PngDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, picture.pData, picture.uLength)) return PELLGRAPH_ERR_DATA;
    // The pixel block is sized from width and height, so a picture of another size must not be
    // written into it.
    if (int32_t(image.width) != width || int32_t(image.height) != height) {
        png_image_free(&image);
        return PELLGRAPH_ERR_DATA;
    }
    image.format = PNG_FORMAT_BGRA;
    // libpng converts the file's colour type to 8-bit BGRA here and releases its own state on
    // success.
    if (!png_image_finish_read(&image, nullptr, pixels, width * 4, nullptr)) {
        png_image_free(&image);
        return PELLGRAPH_ERR_DATA;
    }
    return 0;
}

}  // namespace pellgraph
