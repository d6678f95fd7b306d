// Debugging aid: a font texture's raster written as a 32-bit TGA file.
// Memory comes from the engine's default allocator, not the font's.
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/filesys/file_stream.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::font {

// Writes a picture of a font page for debugging. The raster is locked, its texels are converted
// one by one to a 32-bit image, and that image goes through the TGA writer into a file. True means
// the raster was found and locked, not that a file exists.
bool WriteRasterTextureToFile(RasterTextureTables* texture, const char* path) {
    using imageoperate::Image;
    // More than a plain read: a deferred texture creates its raster here, and a double-buffered
    // one may upload and swap.
    Raster* raster = texture ? texture->GetRaster() : nullptr;
    if (raster == nullptr) {
        QV_PRINT(nullptr, "RasterTexture contained a NULL Raster.");
        return false;
    }
    // A RasterTexture may still hold its raster locked from a blit, so that lock is ended before
    // this function takes its own.
    texture->SyncRaster();
    LockedRaster locked;
    if (raster->Lock(QVGRASTERLOCK_READ | QVGRASTERLOCK_WRITE, 0, locked) == nullptr) return false;
    const uint32_t format = raster->GetFormat();
    QV_PRINT(nullptr, "Original Raster format is %s.",
             imageoperate::ImageFormatInfo::GetFormatName(ImageFormatOfD3DFormat(format)));
    const uint32_t width = raster->GetWidth(), height = raster->GetHeight();
    Image* convBufRes = Image::CreateImage(Image::Descriptor(width, height, Image::FORMAT_A8R8G8B8),
                                           GetDefaultAllocator());
    QV_ASSERT(convBufRes);
    if (convBufRes != nullptr) {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* out = convBufRes->GetPixelBuffer() + size_t(y) * convBufRes->GetPitch(0);
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t argb[4];
                ReadTexelARGB(static_cast<const uint8_t*>(locked.pixels), locked.rowPitch, format, x, y, argb);
                // A8R8G8B8 lies in memory with blue first: argb {255, 10, 20, 30} is stored as 30,
                // 20, 10, 255.
                const uint8_t bgra[4] = {argb[3], argb[2], argb[1], argb[0]};
                std::memcpy(out + 4 * x, bgra, 4);
            }
        }
        core::filesys::DefaultFileStream stream;
        if (stream.Open(path, 7) != 0) {
            QV_PRINT(nullptr, "Failed to open file %s for write", path);
        } else {
            imageoperate::ImageWriter<imageoperate::MODULE_TGA> writer;
            if (writer.Open(&stream, 1, imageoperate::MODULE_TGA) != 0) {
                QV_PRINT(nullptr, "Can't open output file stream %s.", path);
            } else {
                if (writer.Write(convBufRes, nullptr) != 0) QV_PRINT(nullptr, "Failed to write image to file.");
                // Closed even after a failed write, and before the stream it writes to.
                writer.Close();
            }
            stream.Close();
        }
        Image::DestroyImage(convBufRes, GetDefaultAllocator());
    }
    raster->Unlock(locked);
    return true;
}

}  // namespace qv::graphics::font
