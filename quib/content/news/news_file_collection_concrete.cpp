// The downloading file collections; see news_file_collection_concrete.h.
#include "quib/content/news/news_file_collection_concrete.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Turns each registered tag and file name into a counted item that downloads its text and stores
// it, parsed as a dictionary, in the facade's collection under that tag. The collection only loops
// over its items; each item is the callback of its own NewsDownload and holds the running
// operation. A non-null m_pNewsDownload means a download is under way, while m_bCompleted means it
// ended, well or badly. StartDownloads comes first, then AreAllDownloaded is polled until it is
// true.
DictionaryCollection* Configuration() {
    FacadeServices* services = GetFacadeServices();
    return services != nullptr ? static_cast<DictionaryCollection*>(services->GetDictionaryCollection()) : nullptr;
}

MemoryStrategy* Persistent() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetPersistentMemoryStrategy() : nullptr;
}

NewsFileCollection* CreateCollection(uint32_t capacity, MemoryStrategy* strategy) {
    return new (__FILE__, __LINE__, 0, strategy) NewsFileCollectionConcrete(capacity, strategy);
}

}  // namespace

// Keeps at most 31 characters of the name plus the terminator; a null name becomes an empty one,
// which NewsDownload refuses to send.
NewsFileCollectionItem::NewsFileCollectionItem(uint32_t tag, const char* fileName) : m_uTag(tag) {
    StringnCopyTerminated(m_strFileName, fileName != nullptr ? fileName : "", kFileNameSize);
}

// The download calls back into this item, so one still running must be cancelled before the item
// goes.
NewsFileCollectionItem::~NewsFileCollectionItem() {
    if (m_pNewsDownload != nullptr) {
        // The local pointer keeps the operation alive through Cancel() after the member has let go
        // of it.
        RefPtr<Operation> running = m_pNewsDownload;
        m_pNewsDownload = nullptr;
        running->Cancel();
    }
}

// Refuses only while a download is running; after one has ended, a further call clears
// m_bCompleted and fetches the file again. `memory` is kept for the dictionary built on success,
// so it must last until then.
void NewsFileCollectionItem::Start(MemoryStrategy* memory) {
    if (!QUIB_CHECK_AS(m_pNewsDownload == nullptr, "m_pNewsDownload == NULL",
                       "NewsFileCollectionItem: Server newsfile download [%s] already started.", m_strFileName))
        return;
    m_pMemoryStrategy = memory;
    m_bCompleted = false;
    auto* download = new (__FILE__, __LINE__, 0, memory) NewsDownload(m_strFileName, this, nullptr, memory);
    if (download == nullptr) {
        m_bCompleted = true;
        return;
    }
    RefPtr<NewsDownload> keep = AutoRelease(download);
    // A download that could not send completes at once, failed.
    m_pNewsDownload = download->GetOperation();
    if (m_pNewsDownload == nullptr) m_bCompleted = true;
}

void NewsFileCollectionItem::NewsDownloadSuccess(void*, const char* text) {
    // The entry counts as completed even when the text gives no dictionary or there are no facade
    // services to store it in.
    m_bCompleted = true;
    const uint32_t length = static_cast<uint32_t>(strlen(text));
    if (DictionaryCollection* configuration = Configuration()) {
        // The length passed includes the terminator, so a text of 10 characters is handed over as
        // 11.
        DictionaryConcrete* dictionary = DictionaryConcrete::CreateFromText(length + 1, text, m_pMemoryStrategy);
        if (dictionary != nullptr) configuration->SetDictionary(m_uTag, dictionary);
    }
    m_pNewsDownload = nullptr;
}

void NewsFileCollectionItem::NewsDownloadFailure(void*, int32_t) {
    m_bCompleted = true;
    QUIB_WARN("bSuccess", "NewsFileCollectionItem: Failed to load server news file [%s]", m_strFileName);
    m_pNewsDownload = nullptr;
}

// Leaves m_bCompleted as it is. The dictionary is removed even when no download is running, so a
// finished file is withdrawn as well.
void NewsFileCollectionItem::Cancel() {
    if (m_pNewsDownload != nullptr) {
        RefPtr<Operation> running = m_pNewsDownload;
        m_pNewsDownload = nullptr;
        running->Cancel();
    }
    if (DictionaryCollection* configuration = Configuration()) configuration->RemoveDictionary(m_uTag);
}

NewsFileCollectionConcrete::NewsFileCollectionConcrete(uint32_t capacity, MemoryStrategy* memory)
    : m_Items(capacity, memory) {}

NewsFileCollectionConcrete::~NewsFileCollectionConcrete() { m_Items.RemoveAllElements(); }

// The old item of the tag is removed before the new one is added, so replacing works in a full
// list too; the new item goes to the end and is not started here.
void NewsFileCollectionConcrete::AddFile(uint32_t tag, const char* fileName) {
    for (uint32_t i = 0; i < m_Items.GetNumberOfElements(); ++i) {
        if (GetItem(i)->GetTag() == tag) {
            m_Items.RemoveElementAt(i);
            break;
        }
    }
    // The facade registers its files before the collector exists: the list
    // takes the first reference.
    auto* item = new (__FILE__, __LINE__, 0, Persistent()) NewsFileCollectionItem(tag, fileName);
    if (item == nullptr) return;
    m_Items.AddElement(item);
    if (item->GetReferenceCount() == 0) delete item;  // the list was full
}

void NewsFileCollectionConcrete::StartDownloads(MemoryStrategy* memory) {
    for (uint32_t i = 0; i < m_Items.GetNumberOfElements(); ++i) GetItem(i)->Start(memory);
}

// An empty collection is done at once, but an item that was never started holds the answer at
// false.
bool NewsFileCollectionConcrete::AreAllDownloaded() {
    for (uint32_t i = 0; i < m_Items.GetNumberOfElements(); ++i)
        if (!GetItem(i)->IsCompleted()) return false;
    return true;
}

void NewsFileCollectionConcrete::CancelDownloads() {
    for (uint32_t i = 0; i < m_Items.GetNumberOfElements(); ++i) GetItem(i)->Cancel();
}

void InstallNewsFileCollections() { SetNewsFileCollectionFactory(&CreateCollection); }

}  // namespace Quib
