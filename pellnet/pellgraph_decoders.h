// The format decoders behind pellgraph.h. Each checks the sizes it reads and
// decodes only into the caller's block of width x height x 4 bytes.
#pragma once

#include <cstdint>

namespace pellgraph {

struct Picture {
    const uint8_t* pData;
    uint32_t uLength;
};

// Each returns 0 or a negative PELLGRAPH_ERR_... code.
int32_t PngSize(const Picture& picture, int32_t* width, int32_t* height);
int32_t PngDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height);
int32_t JpegSize(const Picture& picture, int32_t* width, int32_t* height);
int32_t JpegDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height);
int32_t GifSize(const Picture& picture, int32_t* width, int32_t* height);
int32_t GifDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height);

}  // namespace pellgraph
