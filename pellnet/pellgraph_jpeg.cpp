// JPEG through libjpeg(-turbo). Its errors end in a long jump back here, so
// the functions that set the jump point hold nothing with a destructor.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "pellnet/pellgraph.h"
#include "pellnet/pellgraph_decoders.h"

namespace pellgraph {
namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    jmp_buf Jump;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->Jump, 1); }
// Warnings (a truncated tail, a damaged marker) are not printed.
void OnMessage(j_common_ptr) {}

void Prepare(jpeg_decompress_struct* info, ErrorManager* errors) {
    info->err = jpeg_std_error(&errors->Base);
    errors->Base.error_exit = &OnError;
    errors->Base.output_message = &OnMessage;
}

}  // namespace

int32_t JpegSize(const Picture& picture, int32_t* width, int32_t* height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    Prepare(&info, &errors);
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return PELLGRAPH_ERR_DATA;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, picture.pData, picture.uLength);
    jpeg_read_header(&info, TRUE);
    *width = info.image_width > PELLGRAPH_MAX_SIDE ? PELLGRAPH_MAX_SIDE + 1 : int32_t(info.image_width);
    *height = info.image_height > PELLGRAPH_MAX_SIDE ? PELLGRAPH_MAX_SIDE + 1 : int32_t(info.image_height);
    jpeg_destroy_decompress(&info);
    return 0;
}

int32_t JpegDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    Prepare(&info, &errors);
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return PELLGRAPH_ERR_DATA;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, picture.pData, picture.uLength);
    jpeg_read_header(&info, TRUE);
    if (int32_t(info.image_width) != width || int32_t(info.image_height) != height) {
        jpeg_destroy_decompress(&info);
        return PELLGRAPH_ERR_DATA;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + size_t(info.output_scanline) * size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The fourth byte of JCS_EXT_BGRA is filler: make it opaque.
    for (size_t i = 3; i < size_t(width) * size_t(height) * 4; i += 4) pixels[i] = 0xFF;
    return 0;
}

}  // namespace pellgraph
