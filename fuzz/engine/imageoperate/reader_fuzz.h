// Shared body of the image reader fuzz targets: any bytes must either be
// refused or read into an image of the size the reader reported, touching
// nothing outside the image's buffers (the sanitizers watch).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/imageoperate/memory_stream.h"

namespace zqfuzz {

// Hostile files fail many checks; each is reported and reading goes on.
inline bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
inline void QuietMessage(qv::core::debug::Channel*, const char*, int, const char*, va_list) {}

inline void FuzzReader(const qv::graphics::imageoperate::ReaderVTable& module, const uint8_t* data, size_t size) {
    using namespace qv::graphics::imageoperate;
    static const bool ready = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        qv::core::debug::SetMessageHook(QuietMessage);
        return Manager::Initialize();
    }();
    if (!ready) return;
    zqtest::MemoryStream stream(data, size);
    module.Identify(&stream);
    ReaderHandle handle{};
    handle.vtable = module;
    if (module.Open(&stream, &handle) != 0) {
        module.Close(&handle);
        return;
    }
    int frames = 1;
    module.FrameCount(&handle, &frames);
    for (int frame = 0; frame < frames && frame < 4; ++frame) {
    Image::Descriptor descriptor;
    Meta meta;
    if (module.ReadMeta(&handle, frame, &descriptor, &meta) == 0 && descriptor.IsDescriptorValid() &&
        descriptor.GetNumMipmapLevels() >= 1 && descriptor.GetNumMipmapLevels() <= 15 &&
        (!qv::graphics::imageoperate::ImageFormatInfo::IsIndexed(descriptor.GetFormat()) ||
         descriptor.GetPaletteFormat() != 0) &&
        Image::GetPixelBufferSize(descriptor) <= (1u << 22)) {
        Image image;
        image.SetImageDescriptor(descriptor);
        if (image.CreateBuffers() == 0) {
            module.Read(&handle, frame, &image);
            image.DestroyBuffers();
        }
    }
    }
    module.Close(&handle);
}

}  // namespace zqfuzz
