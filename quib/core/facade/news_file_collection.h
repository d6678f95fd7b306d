// The facade's two collections of server files (configuration and ticker).
// Downloading them belongs to the content modules, which install a factory
// for their collection; without one the facade keeps a plain record of the
// registered files that downloads nothing.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class MemoryStrategy;

class NewsFileCollection : public Base {
  public:
    static constexpr uint32_t kFileNameSize = 64;
    ~NewsFileCollection() override = default;
    // Replaces an earlier file of the same four-character tag.
    virtual void Register(uint32_t tag, const char* fileName) = 0;
    virtual void StartDownloads(MemoryStrategy* heap) = 0;
    virtual bool AreAllDownloaded() = 0;
    virtual void CancelDownloads() = 0;
};

using NewsFileCollectionFactory = NewsFileCollection* (*)(uint32_t capacity, MemoryStrategy* strategy);
// Null restores the plain record.
void SetNewsFileCollectionFactory(NewsFileCollectionFactory factory);
// A new collection without a reference (the facade makes its collections
// before the collector exists); the caller takes the first one.
NewsFileCollection* CreateNewsFileCollection(uint32_t capacity, MemoryStrategy* strategy);

// The plain record: tags and names only.
class NewsFileRecord final : public NewsFileCollection {
  public:
    NewsFileRecord(uint32_t capacity, MemoryStrategy* strategy);
    ~NewsFileRecord() override;

    void Register(uint32_t tag, const char* fileName) override;
    void StartDownloads(MemoryStrategy*) override {}
    bool AreAllDownloaded() override { return m_uCount == 0; }
    void CancelDownloads() override {}

    uint32_t GetCount() const { return m_uCount; }
    // Null when the tag is not registered.
    const char* FindFile(uint32_t tag) const;

  private:
    struct Entry {
        uint32_t tag;
        char name[kFileNameSize];
    };
    Entry* m_pEntries;
    uint32_t m_uCapacity;
    uint32_t m_uCount = 0;
    MemoryStrategy* m_pMemoryStrategy;
};

}  // namespace Quib
