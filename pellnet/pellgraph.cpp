// Picture decoding: finds the format by its signature and hands the work to
// that format's decoder.
#include "pellnet/pellgraph.h"

#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/pellgraph_decoders.h"

// Decodes a picture in two calls on one handle. The header call recognises the format, asks its
// decoder for the size, checks that size and only then stores picture, format and size. The image
// call works from what was stored, so it needs a successful header call before it. The handle
// keeps a pointer to the caller's encoded bytes, not a copy.
static_assert(sizeof(PellGraphInfoT) == 16, "the information record is 16 bytes");
static_assert(offsetof(PellGraphInfoT, iWidth) == 8 && offsetof(PellGraphInfoT, iHeight) == 10);

// uFormat 0 means that no header has been accepted; the other fields count only when it is set.
struct PellGraphRefT {
    pellgraph::Picture Picture = {nullptr, 0};
    uint32_t uFormat = 0;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
};

namespace {

// Returns 0 for unknown data. Each length test comes before its comparison, so the five bytes
// GIF89 give 0 without a read past the end.
uint32_t FormatOf(const uint8_t* data, uint32_t length) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 8 && memcmp(data, kPng, 8) == 0) return PELLGRAPH_FORMAT_PNG;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PELLGRAPH_FORMAT_JPEG;
    if (length >= 6 && (memcmp(data, "GIF87a", 6) == 0 || memcmp(data, "GIF89a", 6) == 0)) return PELLGRAPH_FORMAT_GIF;
    return 0;
}

}  // namespace

extern "C" PellGraphRefT* PellGraphCreate(void) {
    void* memory = PellMemAlloc(sizeof(PellGraphRefT));
    return memory != nullptr ? new (memory) PellGraphRefT : nullptr;
}

extern "C" void PellGraphDestroy(PellGraphRefT* pGraph) {
    if (pGraph == nullptr) return;
    pGraph->~PellGraphRefT();
    PellMemFree(pGraph);
}

extern "C" int32_t PellGraphDecodeHeader(PellGraphRefT* pGraph, PellGraphInfoT* pInfo, const void* pData,
                                         uint32_t uLength) {
    if (pGraph == nullptr || pInfo == nullptr || pData == nullptr) return PELLGRAPH_ERR_BADARG;
    // Record and handle are cleared first, so a header call that fails from here on leaves no
    // earlier picture behind, and PellGraphDecodeImage then answers PELLGRAPH_ERR_NOHEADER.
    memset(pInfo, 0, sizeof *pInfo);
    *pGraph = PellGraphRefT{};
    const pellgraph::Picture picture = {static_cast<const uint8_t*>(pData), uLength};
    const uint32_t format = FormatOf(picture.pData, uLength);
    int32_t width = 0, height = 0, result = PELLGRAPH_ERR_FORMAT;
    switch (format) {
        case PELLGRAPH_FORMAT_PNG: result = pellgraph::PngSize(picture, &width, &height); break;
        case PELLGRAPH_FORMAT_JPEG: result = pellgraph::JpegSize(picture, &width, &height); break;
        case PELLGRAPH_FORMAT_GIF: result = pellgraph::GifSize(picture, &width, &height); break;
        default: break;
    }
    if (result < 0) return result;
    // 4096 x 4096 is exactly the pixel limit and passes; 4097 x 4096 is refused although both
    // sides fit. The side limit also lets the int16_t casts below keep their values.
    if (width <= 0 || height <= 0 || width > PELLGRAPH_MAX_SIDE || height > PELLGRAPH_MAX_SIDE ||
        int64_t(width) * height > PELLGRAPH_MAX_PIXELS)
        return PELLGRAPH_ERR_SIZE;
    pGraph->Picture = picture;
    pGraph->uFormat = format;
    pGraph->iWidth = width;
    pGraph->iHeight = height;
    pInfo->uFormat = format;
    pInfo->uLength = uLength;
    pInfo->iWidth = int16_t(width);
    pInfo->iHeight = int16_t(height);
    return 0;
}

extern "C" int32_t PellGraphDecodeImage(PellGraphRefT* pGraph, PellGraphInfoT* pInfo, void* pPixels, int32_t iWidth,
                                        int32_t iHeight) {
    if (pGraph == nullptr || pPixels == nullptr) return PELLGRAPH_ERR_BADARG;
    if (pGraph->uFormat == 0) return PELLGRAPH_ERR_NOHEADER;
    if (iWidth != pGraph->iWidth || iHeight != pGraph->iHeight) return PELLGRAPH_ERR_BADARG;
    auto* pixels = static_cast<uint8_t*>(pPixels);
    // A decoder may leave pixels unwritten, as GIF does outside its frame; zero bytes make those
    // transparent black.
    memset(pixels, 0, size_t(iWidth) * size_t(iHeight) * 4);
    switch (pGraph->uFormat) {
        case PELLGRAPH_FORMAT_PNG: return pellgraph::PngDecode(pGraph->Picture, pixels, iWidth, iHeight);
        case PELLGRAPH_FORMAT_JPEG: return pellgraph::JpegDecode(pGraph->Picture, pixels, iWidth, iHeight);
        case PELLGRAPH_FORMAT_GIF: return pellgraph::GifDecode(pGraph->Picture, pixels, iWidth, iHeight);
        default: return PELLGRAPH_ERR_FORMAT;
    }
}
