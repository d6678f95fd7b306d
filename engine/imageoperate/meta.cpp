// Metadata containers, their builder, typed element records and image lists.
#include "engine/imageoperate/meta.h"

#include <cstring>
#include <new>

#include "engine/core/memory/align.h"
#include "engine/imageoperate/manager.h"

namespace qv::graphics::imageoperate {
namespace {

qv::IResourceAllocator* Allocator() { return Manager::GetInstance() != nullptr ? Manager::GetAllocator() : nullptr; }

void FreeBlock(void* block) {
    if (qv::IResourceAllocator* allocator = Allocator()) allocator->Free(block);
}

uint32_t PayloadSize(const Meta::Element& e) { return e.mSize > kMetaHeaderSize ? e.mSize - kMetaHeaderSize : 0; }

}  // namespace

Meta::Element* Meta::Element::Clone(uint32_t alignment) const {
    QV_ASSERT(mName != NULL);
    if (mName == nullptr) return nullptr;
    const size_t nameLength = std::strlen(mName) + 1;
    QV_ASSERT_MSG(nameLength < MAX_EXPECTED_NAMELEN,
                  "Meta element name is larger than %u bytes. Data is probably invalid.", MAX_EXPECTED_NAMELEN);
    QV_ASSERT(mSize >= sizeof(Meta::Element));
    qv::IResourceAllocator* allocator = Allocator();
    if (allocator == nullptr || mSize < sizeof(Meta::Element)) return nullptr;
    const uint32_t payload = mData != nullptr ? PayloadSize(*this) : 0;
    uint8_t* block = static_cast<uint8_t*>(allocator->AllocWithAlignment(
        kMetaHeaderSize + payload + nameLength, alignment < alignof(Element) ? alignof(Element) : alignment,
        kAllocationTag));
    if (block == nullptr) return nullptr;
    Element* copy = new (block) Element(*this);
    uint8_t* cursor = block + kMetaHeaderSize;
    if (payload != 0) {
        std::memcpy(cursor, mData, payload);
        copy->mData = cursor;
        cursor += payload;
    }
    std::memcpy(cursor, mName, nameLength);
    copy->mName = reinterpret_cast<const char*>(cursor);
    copy->SetFlagOff(MUSTFREE);
    copy->mNext = nullptr;
    return copy;
}

Meta::Element* Meta::GetMetaElement(const char* name) const {
    QV_ASSERT_MSG(name != NULL, "Cannot search for a meta element with a NULL name");
    if (name == nullptr) return nullptr;
    for (Element* e = mElements; e != nullptr; e = e->mNext)
        if (e->mName != nullptr && std::strcmp(e->mName, name) == 0) return e;
    return nullptr;
}

Meta::Element* Meta::SetMetaElement(Element* element) {
    QV_ASSERT_MSG(element != NULL, "Cannot insert a NULL Meta element into Meta container.");
    if (element == nullptr) return nullptr;
    QV_ASSERT_MSG(element->mSize >= sizeof(Element), "Reported size of element is smaller than the element header.");
    QV_ASSERT_MSG(element->mName != NULL, "Cannot insert a Meta element with a NULL name into Meta container.");
    element->mNext = mElements;
    mElements = element;
    return element;
}

bool Meta::RemoveMetaElement(const char* name) {
    QV_ASSERT_MSG(name != NULL, "Cannot search for a meta element with a NULL name");
    if (name == nullptr) return false;
    for (Element** link = &mElements; *link != nullptr; link = &(*link)->mNext) {
        Element* e = *link;
        if (e->mName == nullptr || std::strcmp(e->mName, name) != 0) continue;
        *link = e->mNext;
        if (e->IsFlagOn(Element::MUSTFREE)) {
            e->mNext = mToFree;
            mToFree = e;
        } else {
            e->mNext = nullptr;
        }
        return true;
    }
    return false;
}

void Meta::RemoveAll() {
    while (mElements != nullptr) {
        Element* e = mElements;
        mElements = e->mNext;
        if (e->IsFlagOn(Element::MUSTFREE)) {
            e->mNext = mToFree;
            mToFree = e;
        } else {
            e->mNext = nullptr;
        }
    }
    while (mToFree != nullptr) {
        Element* current = mToFree;
        mToFree = current->mNext;
        QV_ASSERT(current->IsFlagOn(Meta::Element::MUSTFREE));
        FreeBlock(current);
    }
}

Meta* Meta::Clone() const {
    uint32_t total = SizeAlign(static_cast<uint32_t>(sizeof(Meta)), 8u);
    for (const Element* temp = mElements; temp != nullptr; temp = temp->mNext) {
        QV_ASSERT(temp->mSize >= sizeof(Meta::Element));
        QV_ASSERT(temp->mName != NULL);
        if (temp->mSize < sizeof(Meta::Element) || temp->mName == nullptr) return nullptr;
        total += SizeAlign(temp->mSize + static_cast<uint32_t>(std::strlen(temp->mName)) + 1, 8u);
    }
    qv::IResourceAllocator* allocator = Allocator();
    if (allocator == nullptr) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(allocator->AllocWithAlignment(total, 8, kAllocationTag));
    if (block == nullptr) return nullptr;
    Meta* clone = new (block) Meta;
    uint8_t* cursor = block + SizeAlign(static_cast<uint32_t>(sizeof(Meta)), 8u);
    Element** link = &clone->mElements;
    for (const Element* e = mElements; e != nullptr; e = e->mNext) {
        Element* copy = new (cursor) Element(*e);
        const uint32_t payload = PayloadSize(*e);
        uint8_t* data = cursor + kMetaHeaderSize;
        if (e->mData != nullptr && payload != 0) std::memcpy(data, e->mData, payload);
        copy->mData = data;
        const size_t nameLength = std::strlen(e->mName) + 1;
        std::memcpy(data + payload, e->mName, nameLength);
        copy->mName = reinterpret_cast<const char*>(data + payload);
        copy->SetFlagOff(Element::MUSTFREE);
        copy->mNext = nullptr;
        *link = copy;
        link = &copy->mNext;
        cursor += SizeAlign(e->mSize + static_cast<uint32_t>(nameLength), 8u);
    }
    return clone;
}

MetaBuilder::MetaBuilder(Meta* meta, uint32_t totalSize, void* memory)
    : mMeta(meta), mCurrent(nullptr), mHead(static_cast<uint8_t*>(memory)), mSizeLeft(totalSize) {
    QV_ASSERT_MSG(meta != NULL, "Must provide a valid Meta container");
    QV_ASSERT_MSG(totalSize >= sizeof(Meta::Element), "Initial size is not big enough to hold a single element");
    if (mHead == nullptr) {
        qv::IResourceAllocator* allocator = Allocator();
        if (allocator != nullptr)
            mHead = static_cast<uint8_t*>(allocator->AllocWithAlignment(totalSize, 8, kAllocationTag));
        QV_ASSERT_MSG(mHead != NULL, "Failed to allocate memory block");
    }
    if (mHead == nullptr) mSizeLeft = 0;
}

MetaBuilder::~MetaBuilder() {
    QV_ASSERT_MSG(mHead == NULL, "You must call MetaBuilder::Finish() before the MetaBuilder destructor is called");
}

Meta::Element* MetaBuilder::GetNextElementHeader(uint32_t elementSize) {
    QV_ASSERT_MSG(mHead != NULL, "Cannot call GetNextElementHeader() after Finish()");
    QV_ASSERT_MSG(elementSize <= mSizeLeft, "Requesting more memory than the MetaBuilder has available");
    if (mHead == nullptr || elementSize > mSizeLeft || elementSize < sizeof(Meta::Element)) return nullptr;
    mSizeLeft -= elementSize;
    if (mCurrent == nullptr) {
        mCurrent = new (mHead) Meta::Element;
        mCurrent->SetFlagOn(Meta::Element::MUSTFREE);
    } else {
        QV_ASSERT(mCurrent->mNext != NULL);
        mCurrent = new (mCurrent->mNext) Meta::Element;
    }
    mCurrent->mNext = reinterpret_cast<Meta::Element*>(reinterpret_cast<uint8_t*>(mCurrent) + elementSize);
    return mCurrent;
}

void MetaBuilder::Finish() {
    if (mCurrent != nullptr) {
        mCurrent->mNext = mMeta->mElements;
        mMeta->mElements = reinterpret_cast<Meta::Element*>(mHead);
    } else if (mHead != nullptr) {
        FreeBlock(mHead);
    }
    mMeta = nullptr;
    mCurrent = nullptr;
    mHead = nullptr;
    mSizeLeft = 0;
}

namespace MetaRecord {

namespace {
Meta::Element* Fill(Meta::Element* header, const char* name, uint16_t type, uint32_t size) {
    if (header == nullptr) return nullptr;
    header->mName = name;
    header->mType = type;
    header->mSize = size;
    header->mData = reinterpret_cast<uint8_t*>(header) + kMetaHeaderSize;
    return header;
}
const uint8_t* Payload(const Meta* meta, const char* name, uint32_t bytes) {
    if (meta == nullptr) return nullptr;
    const Meta::Element* e = meta->GetMetaElement(name);
    if (e == nullptr || e->mData == nullptr || PayloadSize(*e) < bytes) return nullptr;
    return static_cast<const uint8_t*>(e->mData);
}
}  // namespace

Meta::Element* SetInt32(Meta::Element* header, const char* name, uint16_t type, int32_t value) {
    if (Fill(header, name, type, kInt32Size) == nullptr) return nullptr;
    std::memcpy(header->mData, &value, 4);
    return header;
}

Meta::Element* SetOffset(Meta::Element* header, int32_t x, int32_t y) {
    if (Fill(header, Meta::METANAME_IMAGEOFFSET, Meta::TYPE_INT32PAIR, kOffsetSize) == nullptr) return nullptr;
    std::memcpy(header->mData, &x, 4);
    std::memcpy(static_cast<uint8_t*>(header->mData) + 4, &y, 4);
    return header;
}

Meta::Element* SetFloat(Meta::Element* header, const char* name, float value) {
    if (Fill(header, name, Meta::TYPE_FLOAT, kInt32Size) == nullptr) return nullptr;
    std::memcpy(header->mData, &value, 4);
    return header;
}

Meta::Element* SetText(Meta::Element* header, const char* name, const char* text) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (Fill(header, name, Meta::TYPE_TEXT, TextSize(length)) == nullptr) return nullptr;
    std::memcpy(header->mData, text, length + 1);
    return header;
}

bool GetInt32(const Meta* meta, const char* name, int32_t* out) {
    const uint8_t* p = Payload(meta, name, 4);
    if (p == nullptr) return false;
    std::memcpy(out, p, 4);
    return true;
}

bool GetOffset(const Meta* meta, int32_t* x, int32_t* y) {
    const uint8_t* p = Payload(meta, Meta::METANAME_IMAGEOFFSET, 8);
    if (p == nullptr) return false;
    std::memcpy(x, p, 4);
    std::memcpy(y, p + 4, 4);
    return true;
}

bool GetFloat(const Meta* meta, const char* name, float* out) {
    const uint8_t* p = Payload(meta, name, 4);
    if (p == nullptr) return false;
    std::memcpy(out, p, 4);
    return true;
}

const char* GetText(const Meta* meta, const char* name) {
    if (meta == nullptr) return nullptr;
    const Meta::Element* e = meta->GetMetaElement(name);
    if (e == nullptr || e->mData == nullptr) return nullptr;
    // The text must end inside its payload.
    const char* text = static_cast<const char*>(e->mData);
    const uint32_t payload = PayloadSize(*e);
    return std::memchr(text, 0, payload) != nullptr ? text : nullptr;
}

}  // namespace MetaRecord

ResourceDescriptor ImageList::GetResourceDescriptor(uint32_t maxSize) {
    const uint32_t size = static_cast<uint32_t>(offsetof(ImageList, mImages));
    QV_ASSERT(sizeof(ImageList) == (size + (ImageList::DefaultMaxSize * sizeof(Image))));
    return ResourceDescriptor(size + maxSize * static_cast<uint32_t>(sizeof(Image)), alignof(ImageList));
}

ImageList* ImageList::Initialize(const Resource& resource, uint32_t maxSize) {
    QV_ASSERT(resource.GetMainMemory() != NULL);
    if (resource.GetMainMemory() == nullptr) return nullptr;
    ImageList* list = static_cast<ImageList*>(resource.GetMainMemory());
    list->mNumImages = 0;
    list->mMaxSize = maxSize;
    return list;
}

int ImageList::AddImage(const Image& image) {
    if (mNumImages >= mMaxSize) return -1;
    new (&mImages[mNumImages]) Image(image);
    ++mNumImages;
    return 0;
}

}  // namespace qv::graphics::imageoperate
