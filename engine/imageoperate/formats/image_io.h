// The image reader and writer framework. Each file format is a module: a
// table of free functions reached through a numeric module id. Readers turn
// a stream into a descriptor, optional metadata and pixels; writers turn an
// image into a stream. The ANY reader identifies a stream by asking every
// reader module for a score. The caller opens and closes the stream.
#pragma once

#include <cstdint>

#include "engine/filesys/file_stream.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/meta.h"

namespace qv::graphics::imageoperate {

using qv::core::filesys::IFileStream;

enum ModuleId : int32_t {
    MODULE_TGA = 1,
    MODULE_RAW = 2,
    MODULE_DDS = 3,
    MODULE_PPM = 4,
    MODULE_BMP = 5,
    MODULE_PSD = 9,
    MODULE_BIF = 10,
    ANY = 0x7F000000,
    USERDEFINED = 0x00800000,  // flag of module ids that callers add
};

// Result codes shared by the modules.
enum ImageIoResult : int {
    IMAGEIO_FAILED = -1,
    IMAGEIO_FRAME_OUT_OF_RANGE = -1000,
    IMAGEIO_BAD_HEADER = -1001,
    IMAGEIO_PALETTE_UNREADABLE = -1002,
    IMAGEIO_LOCK_FAILED = -1004,
    IMAGEIO_FORMAT_NOT_WRITABLE = -1500,
    IMAGEIO_SINGLE_FRAME_ONLY = -1501,
};

struct ReaderHandle;
struct WriterHandle;

struct ReaderVTable {
    int (*Open)(IFileStream* file, ReaderHandle* handle);
    int (*FrameCount)(ReaderHandle* handle, int* count);
    int (*ReadMeta)(ReaderHandle* handle, int frame, Image::Descriptor* descriptor, Meta* meta);
    int (*Read)(ReaderHandle* handle, int frame, Image* image);
    int (*Close)(ReaderHandle* handle);
    const IFormatAbout* (*About)();
    int (*Identify)(IFileStream* file);
};

struct WriterVTable {
    int (*WriteOpen)(IFileStream* file, int framecount, WriterHandle* handle);
    int (*Write)(WriterHandle* handle, Image* image, const Meta* meta);
    int (*Close)(WriterHandle* handle);
    const IFormatAbout* (*About)();
};

struct ReaderHandle {
    int32_t moduleId;
    IFileStream* stream;
    void* moduleState;  // allocated by the module's Open, freed by its Close
    int32_t currentFrame;
    int32_t frameCount;
    ReaderVTable vtable;
    IFileStream* GetStream() const { return stream; }
    const ReaderVTable* GetVTable() const { return &vtable; }
};

struct WriterHandle {
    int32_t moduleId;
    IFileStream* stream;
    void* moduleState;
    int32_t currentFrame;
    int32_t framesWritten;
    WriterVTable vtable;
    IFileStream* GetStream() const { return stream; }
    const WriterVTable* GetVTable() const { return &vtable; }
};

using IdentifyFunction = int (*)(IFileStream* file);
using AboutFunction = const IFormatAbout* (*)();

class IReaderFactory {
  public:
    virtual ~IReaderFactory() = default;
    virtual int GetMaxModuleId() const = 0;
    virtual int GetModuleId(int index) const = 0;
    virtual IdentifyFunction GetIdentifyFunction(int id) const = 0;
    virtual AboutFunction GetAboutFunction(int id) const = 0;
    virtual bool SelectModule(int id) = 0;
    virtual const ReaderVTable* GetModuleTable() const = 0;
};

class IWriterFactory {
  public:
    virtual ~IWriterFactory() = default;
    virtual int GetMaxModuleId() const = 0;
    virtual int GetModuleId(int index) const = 0;
    virtual AboutFunction GetAboutFunction(int id) const = 0;
    virtual bool SelectModule(int id) = 0;
    virtual const WriterVTable* GetModuleTable() const = 0;
};

// The seven built-in modules.
class DefaultReaderFactory : public IReaderFactory {
  public:
    DefaultReaderFactory();
    int GetMaxModuleId() const override { return MODULE_BIF; }
    int GetModuleId(int index) const override;
    IdentifyFunction GetIdentifyFunction(int id) const override;
    AboutFunction GetAboutFunction(int id) const override;
    bool SelectModule(int id) override;
    const ReaderVTable* GetModuleTable() const override { return &mTable; }

  private:
    ReaderVTable mTable;
};

class DefaultWriterFactory : public IWriterFactory {
  public:
    DefaultWriterFactory();
    int GetMaxModuleId() const override { return MODULE_BIF; }
    int GetModuleId(int index) const override { return index; }
    AboutFunction GetAboutFunction(int id) const override;
    bool SelectModule(int id) override;
    const WriterVTable* GetModuleTable() const override { return &mTable; }

  private:
    WriterVTable mTable;
};

// The modules' function tables; null for ids without a module.
const ReaderVTable* GetBuiltInReader(int id);
const WriterVTable* GetBuiltInWriter(int id);

// The front end of reading; the library uses the ANY instance.
template <int32_t ID>
class ImageReader {
  public:
    ImageReader() : mHandle{} {}
    int Open(IFileStream* file);
    int FrameCount(int* framecount);
    int ReadMeta(int frame, Image::Descriptor* descriptor, Meta* meta);
    int Read(int frame, Image* image);
    int Close();
    const IFormatAbout* About();
    const ReaderHandle& GetHandle() const { return mHandle; }

  private:
    ReaderHandle mHandle;
};

// The front end of writing: the ANY instance takes the destination module at
// Open; a fixed-id instance (the TGA writer) calls its module directly.
template <int32_t ID>
class ImageWriter {
  public:
    ImageWriter() : mHandle{} {}
    int Open(IFileStream* file, int framecount, int id);
    int Write(Image* image, const Meta* meta);
    int Close();
    const IFormatAbout* About();
    const WriterHandle& GetHandle() const { return mHandle; }

  private:
    WriterHandle mHandle;
};

extern template class ImageReader<ANY>;
extern template class ImageWriter<ANY>;
extern template class ImageWriter<MODULE_TGA>;

// The best-scoring reader module's id (0 when none scores), and its score.
int IdentifyFileFormat(IFileStream* file, int* score);
const IFormatAbout* GetReaderAbout(int id);
const IFormatAbout* GetWriterAbout(int id);

// Walks module ids downwards from the reader factory's highest id to 0.
class ReaderModuleIterator {
  public:
    static ReaderModuleIterator Begin();
    static ReaderModuleIterator End() { return ReaderModuleIterator(0); }
    explicit ReaderModuleIterator(int id) : mId(id) {}
    ReaderModuleIterator& operator--() {
        --mId;
        return *this;
    }
    ReaderModuleIterator operator--(int) {
        ReaderModuleIterator old = *this;
        --mId;
        return old;
    }
    int operator*() const { return mId; }
    bool operator==(const ReaderModuleIterator& rhs) const { return mId == rhs.mId; }
    bool operator!=(const ReaderModuleIterator& rhs) const { return mId != rhs.mId; }

  private:
    int mId;
};

}  // namespace qv::graphics::imageoperate
