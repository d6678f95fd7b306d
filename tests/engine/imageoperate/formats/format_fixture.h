// Test helper: the image library with its own factories, and images made
// from what a reader reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/imageoperate/memory_stream.h"

namespace zqtest {

class ImageLibrary : public ::testing::Test {
  protected:
    void SetUp() override { qv::graphics::imageoperate::Manager::Initialize(); }
    void TearDown() override { qv::graphics::imageoperate::Manager::Release(); }
};

// Reads the first frame of a stream through the ANY reader into `image`
// (owned buffers); returns the read's result, or the failing step's.
struct ReadResult {
    int open = -1, meta = -1, read = -1;
    qv::graphics::imageoperate::Image image;
    ~ReadResult() { image.DestroyBuffers(); }
};

inline void ReadImage(MemoryStream& stream, ReadResult* out, qv::graphics::imageoperate::Meta* meta = nullptr) {
    using namespace qv::graphics::imageoperate;
    ImageReader<ANY> reader;
    out->open = reader.Open(&stream);
    if (out->open != 0) return;
    Image::Descriptor d;
    Meta local;
    out->meta = reader.ReadMeta(0, &d, meta != nullptr ? meta : &local);
    if (out->meta == 0 && d.IsDescriptorValid()) {
        out->image.SetImageDescriptor(d);
        if (out->image.CreateBuffers() == 0) out->read = reader.Read(0, &out->image);
    }
    reader.Close();
}

inline int WriteImage(MemoryStream& stream, int module, qv::graphics::imageoperate::Image& image,
                      const qv::graphics::imageoperate::Meta* meta = nullptr) {
    using namespace qv::graphics::imageoperate;
    ImageWriter<ANY> writer;
    int result = writer.Open(&stream, 1, module);
    if (result == 0) result = writer.Write(&image, meta);
    writer.Close();
    stream.position = 0;
    return result;
}

// Writes `image` through a writer asked for run-length compression.
inline int WriteRunLengthImage(MemoryStream& stream, int module, qv::graphics::imageoperate::Image& image) {
    using namespace qv::graphics::imageoperate;
    Meta meta;
    MetaBuilder builder(&meta, MetaRecord::kInt32Size);
    MetaRecord::SetInt32(builder.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_COMPRESSION,
                         Meta::TYPE_INT32, Meta::COMPRESSION_RLE);
    builder.Finish();
    return WriteImage(stream, module, image, &meta);
}

// An image with owned buffers of the given format, its bytes from `fill`.
inline void MakeImage(qv::graphics::imageoperate::Image* image, uint32_t w, uint32_t h, uint32_t format,
                      const std::vector<uint8_t>& pixels = {}) {
    using namespace qv::graphics::imageoperate;
    image->SetImageDescriptor(Image::Descriptor(w, h, format));
    image->CreateBuffers();
    if (!pixels.empty())
        std::memcpy(image->GetPixelBuffer(), pixels.data(),
                    pixels.size() < image->GetPixelBufferSize() ? pixels.size() : image->GetPixelBufferSize());
}

}  // namespace zqtest
