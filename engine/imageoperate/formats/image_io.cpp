// Reader and writer front ends, the default factories and identification.
#include "engine/imageoperate/formats/image_io.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/formats/modules.h"
#include "engine/imageoperate/manager.h"

namespace qv::graphics::imageoperate {

const ReaderVTable* GetBuiltInReader(int id) {
    switch (id) {
        case MODULE_TGA:
            return &TgaReaderTable();
        case MODULE_RAW:
            return &RawReaderTable();
        case MODULE_DDS:
            return &DdsReaderTable();
        case MODULE_PPM:
            return &PpmReaderTable();
        case MODULE_BMP:
            return &BmpReaderTable();
        case MODULE_PSD:
            return &PsdReaderTable();
        case MODULE_BIF:
            return &BifReaderTable();
        default:
            return nullptr;
    }
}

const WriterVTable* GetBuiltInWriter(int id) {
    switch (id) {
        case MODULE_TGA:
            return &TgaWriterTable();
        case MODULE_RAW:
            return &RawWriterTable();
        case MODULE_DDS:
            return &DdsWriterTable();
        case MODULE_PPM:
            return &PpmWriterTable();
        case MODULE_BMP:
            return &BmpWriterTable();
        case MODULE_PSD:
            return &PsdWriterTable();
        case MODULE_BIF:
            return &BifWriterTable();
        default:
            return nullptr;
    }
}

DefaultReaderFactory::DefaultReaderFactory() : mTable{} {}

int DefaultReaderFactory::GetModuleId(int index) const {
    return static_cast<unsigned>(index) <= static_cast<unsigned>(MODULE_BIF) ? index : 0;
}

IdentifyFunction DefaultReaderFactory::GetIdentifyFunction(int id) const {
    const ReaderVTable* table = GetBuiltInReader(id);
    return table != nullptr ? table->Identify : nullptr;
}

AboutFunction DefaultReaderFactory::GetAboutFunction(int id) const {
    const ReaderVTable* table = GetBuiltInReader(id);
    return table != nullptr ? table->About : nullptr;
}

bool DefaultReaderFactory::SelectModule(int id) {
    const ReaderVTable* table = GetBuiltInReader(id);
    if (table == nullptr) return false;
    mTable = *table;
    return true;
}

DefaultWriterFactory::DefaultWriterFactory() : mTable{} {}

AboutFunction DefaultWriterFactory::GetAboutFunction(int id) const {
    const WriterVTable* table = GetBuiltInWriter(id);
    return table != nullptr ? table->About : nullptr;
}

bool DefaultWriterFactory::SelectModule(int id) {
    const WriterVTable* table = GetBuiltInWriter(id);
    if (table == nullptr) return false;
    mTable = *table;
    return true;
}

int IdentifyFileFormat(IFileStream* file, int* score) {
    IReaderFactory* factory = Manager::GetReaderFactory();
    int bestId = 0;
    int bestScore = 0;
    if (factory != nullptr && file != nullptr) {
        for (int i = 0; i <= factory->GetMaxModuleId(); ++i) {
            const int id = factory->GetModuleId(i);
            if (id == 0) continue;
            const IdentifyFunction identify = factory->GetIdentifyFunction(id);
            const int s = identify != nullptr ? identify(file) : 0;
            if (s > bestScore) {
                bestScore = s;
                bestId = id;
            }
        }
    }
    if (score != nullptr) *score = bestScore;
    return bestId;
}

const IFormatAbout* GetReaderAbout(int id) {
    IReaderFactory* factory = Manager::GetReaderFactory();
    const AboutFunction about = factory != nullptr ? factory->GetAboutFunction(id) : nullptr;
    return about != nullptr ? about() : nullptr;
}

const IFormatAbout* GetWriterAbout(int id) {
    IWriterFactory* factory = Manager::GetWriterFactory();
    const AboutFunction about = factory != nullptr ? factory->GetAboutFunction(id) : nullptr;
    return about != nullptr ? about() : nullptr;
}

ReaderModuleIterator ReaderModuleIterator::Begin() {
    IReaderFactory* factory = Manager::GetReaderFactory();
    return ReaderModuleIterator(factory != nullptr ? factory->GetMaxModuleId() : 0);
}

// --- Reader front end -----------------------------------------------------------

template <int32_t ID>
int ImageReader<ID>::Open(IFileStream* file) {
    const int id = IdentifyFileFormat(file, nullptr);
    if (id == 0) return -1;
    mHandle.stream = file;
    mHandle.moduleId = id;
    IReaderFactory* factory = Manager::GetReaderFactory();
    if (factory == nullptr || !factory->SelectModule(id)) {
        QV_PRINT(nullptr, "Attempt to Open a file of an unsupported file format for reading");
        return -1;
    }
    mHandle.vtable = *factory->GetModuleTable();
    return mHandle.vtable.Open != nullptr ? mHandle.vtable.Open(file, &mHandle) : -1;
}

// A handle whose Open failed after storing the stream has an empty table:
// every call through it is refused instead of jumping to null.
template <int32_t ID>
int ImageReader<ID>::FrameCount(int* framecount) {
    QV_ASSERT_MSG(framecount != 0, "Call to FrameCount ImageReader function with invalid framecount ptr");
    QV_ASSERT_MSG(mHandle.GetStream() != 0, "Attempt to retrieve the framecount of an uninitialized module");
    if (framecount == nullptr || mHandle.stream == nullptr || mHandle.vtable.FrameCount == nullptr) return -1;
    return mHandle.vtable.FrameCount(&mHandle, framecount);
}

template <int32_t ID>
int ImageReader<ID>::ReadMeta(int frame, Image::Descriptor* descriptor, Meta* meta) {
    QV_ASSERT_MSG(meta != 0, "Call to FillMeta ImageReader function with invalid meta ptr");
    QV_ASSERT_MSG(mHandle.GetStream() != 0, "Attempt to fill meta from an uninitialized module");
    if (descriptor == nullptr || mHandle.stream == nullptr || mHandle.vtable.ReadMeta == nullptr) return -1;
    return mHandle.vtable.ReadMeta(&mHandle, frame, descriptor, meta);
}

template <int32_t ID>
int ImageReader<ID>::Read(int frame, Image* image) {
    QV_ASSERT_MSG(image != nullptr && image->IsValid(), "Call to Read ImageReader function with invalid pixel buffer");
    QV_ASSERT_MSG(mHandle.GetStream() != 0, "Attempt to read from an uninitialized module");
    if (image == nullptr || !image->IsValid() || mHandle.stream == nullptr || mHandle.vtable.Read == nullptr)
        return -1;
    return mHandle.vtable.Read(&mHandle, frame, image);
}

template <int32_t ID>
int ImageReader<ID>::Close() {
    QV_ASSERT_MSG(mHandle.GetStream() != 0, "Attempt to close an uninitialized module");
    if (mHandle.stream == nullptr || mHandle.vtable.Close == nullptr) return -1;
    return mHandle.vtable.Close(&mHandle);
}

template <int32_t ID>
const IFormatAbout* ImageReader<ID>::About() {
    QV_ASSERT_MSG(mHandle.GetVTable()->About != 0, "Attempt to call about on an uninitialized module");
    return mHandle.vtable.About != nullptr ? mHandle.vtable.About() : nullptr;
}

// --- Writer front end -------------------------------------------------------------

template <int32_t ID>
int ImageWriter<ID>::Open(IFileStream* file, int framecount, int id) {
    if constexpr (ID == ANY) {
        QV_ASSERT_MSG(id != ANY, "Cannot write to the ANY module, you must define a destination format");
        mHandle.stream = file;
        mHandle.moduleId = id;
        mHandle.moduleState = nullptr;
        mHandle.currentFrame = 0;
        mHandle.framesWritten = framecount;
        IWriterFactory* factory = Manager::GetWriterFactory();
        if (factory == nullptr || !factory->SelectModule(id)) {
            QV_PRINT(nullptr, "Attempt to Open a file of an unsupported file format for writing");
            return -1;
        }
        mHandle.vtable = *factory->GetModuleTable();
        return mHandle.vtable.WriteOpen != nullptr ? mHandle.vtable.WriteOpen(file, framecount, &mHandle) : -1;
    } else {
        QV_ASSERT_MSG((ID != ANY || (ID & USERDEFINED) == 0) && id == ID,
                      "Composite type is the only type that can explicitly specify a module id");
        if (id != ID) return -1;
        mHandle.stream = file;
        mHandle.moduleId = ID;
        mHandle.moduleState = nullptr;
        mHandle.currentFrame = 0;
        mHandle.framesWritten = framecount;
        const WriterVTable* table = GetBuiltInWriter(ID);
        if (table == nullptr) return -1;
        mHandle.vtable = *table;
        return mHandle.vtable.WriteOpen(file, framecount, &mHandle);
    }
}

template <int32_t ID>
int ImageWriter<ID>::Write(Image* image, const Meta* meta) {
    QV_ASSERT_MSG(image != nullptr && image->IsValid(), "Call to ImageWriter::Write function with invalid pixel buffer");
    QV_ASSERT_MSG(mHandle.GetStream() != 0, "Attempt to write from an uninitialized module");
    if (image == nullptr || !image->IsValid() || mHandle.stream == nullptr || mHandle.vtable.Write == nullptr)
        return -1;
    return mHandle.vtable.Write(&mHandle, image, meta);
}

template <int32_t ID>
int ImageWriter<ID>::Close() {
    if (mHandle.vtable.Close == nullptr) return -1;
    return mHandle.vtable.Close(&mHandle);
}

template <int32_t ID>
const IFormatAbout* ImageWriter<ID>::About() {
    return mHandle.vtable.About != nullptr ? mHandle.vtable.About() : nullptr;
}

template class ImageReader<ANY>;
template class ImageWriter<ANY>;
template class ImageWriter<MODULE_TGA>;

}  // namespace qv::graphics::imageoperate
