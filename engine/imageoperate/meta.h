// Metadata beside an image's pixels: a Meta container holds a singly linked
// list of elements, each a fixed header followed by its payload, found by
// name. Readers build all elements of one file in a single block through a
// MetaBuilder; the block's first element carries MUSTFREE and owns it.
#pragma once

#include <cstdint>

#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Meta {
  public:
    // Element names.
    static constexpr const char* METANAME_UNKNOWN = "unknown";
    static constexpr const char* METANAME_NAME = "name";
    static constexpr const char* METANAME_COMMENT = "comment";
    static constexpr const char* METANAME_HOTSPOTS = "hotspots";
    static constexpr const char* METANAME_QUALITY = "quality";
    static constexpr const char* METANAME_FPS = "fps";
    static constexpr const char* METANAME_COMPRESSION = "compression";
    static constexpr const char* METANAME_PPMENCODING = "ppmencoding";
    static constexpr const char* METANAME_IMAGEOFFSET = "imageoffset";
    static constexpr const char* METANAME_DPI = "dpi";
    static constexpr const char* METANAME_PSDLAYERBLENDMETHOD = "psdlayerblendmethod";
    static constexpr const char* METANAME_PSDLAYEROPACITY = "psdlayeropacity";
    static constexpr const char* METANAME_PSDCOMPOSITE = "psdcomposite";
    static constexpr const char* METANAME_PSDLAYERVISIBILITY = "psdlayervisibility";
    static constexpr const char* METANAME_PSDLAYERTRANSPARENCYLOCK = "psdlayertransparencylock";

    // Payload kinds.
    enum Type : uint16_t { TYPE_INT = 0, TYPE_INT32 = 2, TYPE_INT32PAIR = 18, TYPE_FLOAT = 34, TYPE_TEXT = 48, TYPE_BOOL = 66 };

    // The run-length "compression" value, the letters RLEP read big-endian.
    static constexpr int32_t COMPRESSION_RLE = 0x524C4550;

    struct Element {
        enum Flags : uint16_t { MUSTFREE = 1 };
        static constexpr uint32_t MAX_EXPECTED_NAMELEN = 1024;

        Element() : mName(nullptr), mType(0), mFlags(0), mSize(0), mData(nullptr), mNext(nullptr) {}
        Element(const char* name, uint16_t type, uint32_t size, void* data)
            : mName(name), mType(type), mSize(size), mData(data) {}

        bool IsFlagOn(uint16_t flag) const { return (mFlags & flag) != 0; }
        void SetFlagOn(uint16_t flag) { mFlags = static_cast<uint16_t>(mFlags | flag); }
        void SetFlagOff(uint16_t flag) { mFlags = static_cast<uint16_t>(mFlags & ~flag); }
        // A copy in one allocation from the manager's allocator: header,
        // payload, name. The caller frees it.
        Element* Clone(uint32_t alignment) const;

        const char* mName;
        uint16_t mType;
        uint16_t mFlags;
        uint32_t mSize;  // header plus payload
        void* mData;
        Element* mNext;
    };

    Meta() = default;
    ~Meta() { RemoveAll(); }
    Meta(const Meta&) = delete;
    Meta& operator=(const Meta&) = delete;

    Element* GetFirstElement() const { return mElements; }
    Element* GetMetaElement(const char* name) const;
    Element* SetMetaElement(Element* element);
    bool RemoveMetaElement(const char* name);
    void RemoveAll();
    // A copy of the whole container in one allocation; free its address
    // through the manager's allocator.
    Meta* Clone() const;

  private:
    friend class MetaBuilder;
    Element* mElements = nullptr;
    Element* mToFree = nullptr;
};

// The size of an element header; typed records put their payload behind it.
inline constexpr uint32_t kMetaHeaderSize = sizeof(Meta::Element);

// Hands out consecutive element headers of one block and links the finished
// chain in front of a container's list.
class MetaBuilder {
  public:
    MetaBuilder(Meta* meta, uint32_t totalSize, void* memory = nullptr);
    ~MetaBuilder();
    MetaBuilder(const MetaBuilder&) = delete;
    MetaBuilder& operator=(const MetaBuilder&) = delete;

    Meta::Element* GetNextElementHeader(uint32_t elementSize);
    void Finish();

    uint32_t GetSizeLeft() const { return mSizeLeft; }

  private:
    Meta* mMeta;
    Meta::Element* mCurrent;
    uint8_t* mHead;
    uint32_t mSizeLeft;
};

// Typed element records: fill a header handed out by a builder (or one the
// caller owns) with a name, a type, a size and the payload behind it. Sizes
// are rounded up to 8 so that every header of a builder block stays aligned
// for its pointers.
namespace MetaRecord {
constexpr uint32_t RoundSize(uint32_t size) { return (size + 7u) & ~7u; }
// An element of a 32-bit value.
Meta::Element* SetInt32(Meta::Element* header, const char* name, uint16_t type, int32_t value);
// "imageoffset": x then y.
Meta::Element* SetOffset(Meta::Element* header, int32_t x, int32_t y);
// A float ("dpi").
Meta::Element* SetFloat(Meta::Element* header, const char* name, float value);
// A text with its NUL ("name").
Meta::Element* SetText(Meta::Element* header, const char* name, const char* text);
inline uint32_t TextSize(uint32_t length) { return RoundSize(kMetaHeaderSize + length + 1); }
constexpr uint32_t kInt32Size = RoundSize(kMetaHeaderSize + 4);
constexpr uint32_t kOffsetSize = RoundSize(kMetaHeaderSize + 8);

// Reads back a payload; false when the element is missing or too small.
bool GetInt32(const Meta* meta, const char* name, int32_t* out);
bool GetOffset(const Meta* meta, int32_t* x, int32_t* y);
bool GetFloat(const Meta* meta, const char* name, float* out);
const char* GetText(const Meta* meta, const char* name);
}  // namespace MetaRecord

// A small fixed-capacity list of images (copies that own nothing).
class ImageList {
  public:
    static constexpr uint32_t DefaultMaxSize = 8;

    ImageList() : mNumImages(0), mMaxSize(DefaultMaxSize) {}
    ~ImageList() = default;

    static ResourceDescriptor GetResourceDescriptor(uint32_t maxSize);
    static ImageList* Initialize(const Resource& resource, uint32_t maxSize);

    int AddImage(const Image& image);
    uint32_t GetNumImages() const { return mNumImages; }
    uint32_t GetMaxSize() const { return mMaxSize; }
    Image& GetImage(uint32_t index) { return mImages[index]; }
    const Image& GetImage(uint32_t index) const { return mImages[index]; }
    Image* Begin() { return mImages; }
    Image* End() { return mImages + mNumImages; }
    const Image* Begin() const { return mImages; }
    const Image* End() const { return mImages + mNumImages; }

  private:
    uint32_t mNumImages;
    uint32_t mMaxSize;
    Image mImages[DefaultMaxSize];  // lists built in caller memory extend past this array
};

}  // namespace qv::graphics::imageoperate
