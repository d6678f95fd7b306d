// The facade's collections of server files: each entry downloads its news
// file and stores it as a dictionary of the facade's dictionary collection
// under its four-character tag, where the SDK reads its server
// configuration. A failed file completes its entry too; readers then find
// the keys missing and use their defaults.
#pragma once

#include <cstdint>

#include "quib/content/news/news_download.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list_array_base.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/core/operation/operation.h"

namespace Quib {

class NewsFileCollectionItem final : public Base, public NewsDownloadCallback {
  public:
    static constexpr uint32_t kFileNameSize = 32;

    NewsFileCollectionItem(uint32_t tag, const char* fileName);
    ~NewsFileCollectionItem() override;

    void Start(MemoryStrategy* memory);
    // Stops a running download and removes the tag's dictionary.
    void Cancel();
    void NewsDownloadSuccess(void* userData, const char* text) override;
    void NewsDownloadFailure(void* userData, int32_t cause) override;

    uint32_t GetTag() const { return m_uTag; }
    const char* GetFileName() const { return m_strFileName; }
    bool IsCompleted() const { return m_bCompleted; }

  private:
    DebugClient m_DebugClient{"NewsModule"};
    char m_strFileName[kFileNameSize] = {};
    uint32_t m_uTag;
    MemoryStrategy* m_pMemoryStrategy = nullptr;
    bool m_bCompleted = false;
    RefPtr<Operation> m_pNewsDownload;
};

class NewsFileCollectionConcrete final : public NewsFileCollection {
  public:
    NewsFileCollectionConcrete(uint32_t capacity, MemoryStrategy* memory);
    ~NewsFileCollectionConcrete() override;

    // Replaces an item of the same tag.
    void AddFile(uint32_t tag, const char* fileName);
    void Register(uint32_t tag, const char* fileName) override { AddFile(tag, fileName); }
    void StartDownloads(MemoryStrategy* memory) override;
    bool AreAllDownloaded() override;
    void CancelDownloads() override;

    uint32_t GetCount() const { return m_Items.GetNumberOfElements(); }
    NewsFileCollectionItem* GetItem(uint32_t index) const {
        return static_cast<NewsFileCollectionItem*>(m_Items.GetElementAt(index));
    }

  private:
    ListArrayBase m_Items;
};

// Makes the facade build its file collections as downloading ones.
void InstallNewsFileCollections();

}  // namespace Quib
