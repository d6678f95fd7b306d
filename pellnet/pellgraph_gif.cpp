// GIF through giflib, record by record up to the first image, so a file with
// many frames costs no more than its first one. Pixels outside that frame
// stay transparent; the frame's transparent index (from the graphics control
// extension before it) gives alpha 0.
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

#include "pellnet/pellgraph.h"
#include "pellnet/pellgraph_decoders.h"

namespace pellgraph {
namespace {

// Feeds giflib from memory and paints the first frame onto a canvas of the logical screen's size.
// GifSize and GifDecode each open the data anew, with a Reader on their own stack that holds the
// read position and must outlive the giflib handle. GifDecode then walks the records to the first
// image, reads its rows in file order and turns palette indices into pixels, clipped to the
// canvas.
struct Reader {
    const Picture* pPicture;
    uint32_t uOffset;
};

// A short count tells giflib that the data ended: with 10 bytes left, a request for 20 returns 10
// and the next one 0. uOffset never passes uLength, so the subtraction cannot wrap.
int Read(GifFileType* file, GifByteType* out, int size) {
    auto* reader = static_cast<Reader*>(file->UserData);
    if (size <= 0) return 0;
    const uint32_t left = reader->pPicture->uLength - reader->uOffset;
    const uint32_t n = uint32_t(size) < left ? uint32_t(size) : left;
    memcpy(out, reader->pPicture->pData + reader->uOffset, n);
    reader->uOffset += n;
    return int(n);
}

GifFileType* Open(Reader* reader) {
    int error = 0;
    return DGifOpen(reader, &Read, &error);
}

void Close(GifFileType* file) {
    int error = 0;
    DGifCloseFile(file, &error);
}

// Reads records up to the first image description; -1 transparent index
// when there is none. False when the file ends or breaks first.
bool FindFirstImage(GifFileType* file, int* transparent) {
    *transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(file) == GIF_OK;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) *transparent = control.TransparentColor;
        }
        // The remaining sub-blocks must be consumed, up to the null block that ends the extension,
        // or the next record type would be read from the middle of it.
        while (block != nullptr)
            if (DGifGetExtensionNext(file, &block) != GIF_OK) return false;
    }
}

}  // namespace

// The size is that of the logical screen, which DGifOpen has already read, not that of the first
// frame.
int32_t GifSize(const Picture& picture, int32_t* width, int32_t* height) {
    Reader reader = {&picture, 0};
    GifFileType* file = Open(&reader);
    if (file == nullptr) return PELLGRAPH_ERR_DATA;
    *width = file->SWidth;
    *height = file->SHeight;
    Close(file);
    return 0;
}

int32_t GifDecode(const Picture& picture, uint8_t* pixels, int32_t width, int32_t height) {
    Reader reader = {&picture, 0};
    GifFileType* file = Open(&reader);
    if (file == nullptr) return PELLGRAPH_ERR_DATA;
    int transparent = -1;
    if (file->SWidth != width || file->SHeight != height || !FindFirstImage(file, &transparent)) {
        Close(file);
        return PELLGRAPH_ERR_DATA;
    }
    const GifImageDesc& frame = file->Image;
    // The frame's own palette goes before the global one. Both belong to file, so Close must wait
    // until the last pixel is written.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : file->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Width > PELLGRAPH_MAX_SIDE ||
        frame.Height > PELLGRAPH_MAX_SIDE) {
        Close(file);
        return PELLGRAPH_ERR_DATA;
    }
    GifPixelType* line = static_cast<GifPixelType*>(malloc(size_t(frame.Width)));
    if (line == nullptr) {
        Close(file);
        return PELLGRAPH_ERR_DATA;
    }
    // Interlaced frames arrive in four passes of rows.
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    // An interlaced frame of 10 rows arrives as rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int passes = frame.Interlace ? 4 : 1;
    int32_t result = 0;
    for (int pass = 0; pass < passes && result == 0; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0;
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DGifGetLine(file, line, frame.Width) != GIF_OK) {
                result = PELLGRAPH_ERR_DATA;
                break;
            }
            const int y = frame.Top + row;
            // A row off the canvas is skipped only after DGifGetLine has read it, since the rows
            // share one compressed stream.
            if (y < 0 || y >= height) continue;
            for (int x = 0; x < frame.Width; ++x) {
                const int px = frame.Left + x;
                if (px < 0 || px >= width) continue;
                const int index = line[x];
                // Skipped pixels keep the zeroes PellGraphDecodeImage wrote, alpha included. A
                // transparent index of -1 matches no pixel.
                if (index == transparent || index >= colours->ColorCount) continue;
                const GifColorType& c = colours->Colors[index];
                uint8_t* out = pixels + (size_t(y) * size_t(width) + size_t(px)) * 4;
                out[0] = c.Blue;
                out[1] = c.Green;
                out[2] = c.Red;
                out[3] = 0xFF;
            }
        }
    }
    free(line);
    Close(file);
    return result;
}

}  // namespace pellgraph
