/*
 * Draws single textures that script values pick by library and item id, loading them on demand and
 * sharing them by reference count. An image gets a TextureRef from its library, which hands out
 * the listed handle or makes a new one. The first Render that finds the load finished turns the
 * asset into a texture. Destruction is put off: a dying image leaves its reference in an unload
 * queue, a handle whose count reaches zero queues its texture, and ProcessQueues works through
 * both. The library set's lock covers the id lookups, while loads and texture creation run outside
 * it. ProcessQueues has to be called regularly, and the images must be gone before the factory is.
 */
#include "kivaux/core/movie/swappable_image.h"

#include <cstring>
#include <strings.h>

#include "engine/core/debug/assert.h"
#include "engine/thread/thread.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/task_async_load.h"

namespace Vy::kivaux::runtime {

// Live objects of each type over all factories. The image count enforces the image limit, and the
// factory's destructor expects all three to be back at zero.
std::atomic<int32_t> TextureRef::snInstanceCount{0};
std::atomic<int32_t> SwappableImageLibrary::snInstanceCount{0};
std::atomic<int32_t> SwappableImage::snInstanceCount{0};

// ---- ResourceQueue

template <class T>
ResourceQueue<T>::~ResourceQueue() {
    Process();
    CoreFree(mpItems);
}

// Null is ignored. With unique set, an item already waiting is not added again, which keeps
// Process from destroying it twice. The array grows from 16 to 32, 64 and so on.
template <class T>
void ResourceQueue<T>::Push(T* item, bool unique) {
    if (item == nullptr) return;
    Vy::Thread::ScopedSpinLock lock(mLock);
    if (unique) {
        for (int32_t i = 0; i < mCount; ++i)
            if (mpItems[i] == item) return;
    }
    if (mCount == mCapacity) {
        const int32_t capacity = mCapacity > 0 ? mCapacity * 2 : 16;
        auto** grown = static_cast<T**>(CoreAlloc(sizeof(T*) * capacity, "ResourceQueue"));
        if (grown == nullptr) return;
        for (int32_t i = 0; i < mCount; ++i) grown[i] = mpItems[i];
        CoreFree(mpItems);
        mpItems = grown;
        mCapacity = capacity;
    }
    mpItems[mCount++] = item;
}

// Takes the whole array away under the lock and destroys the items afterwards. Items pushed
// meanwhile start a new array of 16 and wait for the next call.
template <class T>
void ResourceQueue<T>::Process() {
    T** items = nullptr;
    int32_t count = 0;
    {
        Vy::Thread::ScopedSpinLock lock(mLock);
        items = mpItems;
        count = mCount;
        mpItems = nullptr;
        mCount = mCapacity = 0;
    }
    // Destroyed with the lock free: a destructor may push onto this queue.
    for (int32_t i = 0; i < count; ++i) CoreDelete(items[i]);
    CoreFree(items);
}

template <class T>
int32_t ResourceQueue<T>::Size() {
    Vy::Thread::ScopedSpinLock lock(mLock);
    return mCount;
}

// The template's members are defined in this source file, so each item type used elsewhere has to
// be instantiated here.
template class ResourceQueue<ITexture>;
template class ResourceQueue<SwappableImageLibrary>;

// ---- TextureRef

TextureRef::TextureRef(ResourceQueue<ITexture>* releaseQueue) : mpReleaseQueue(releaseQueue) { ++snInstanceCount; }

TextureRef::~TextureRef() { --snInstanceCount; }

// Gives up one reference; the last one destroys the handle, so the caller must not use it
// afterwards.
void TextureRef::Release() {
    // fetch_sub returns the count from before: 2 gives 1 and the handle lives on, 1 gives 0 and
    // the teardown below runs.
    const int32_t newValue = mRefCount.fetch_sub(1) - 1;
    QV_ASSERT(newValue >= 0);
    if (newValue != 0) return;
    // Leaves the registrar first, so that Find cannot come across the handle while it is taken
    // apart.
    if (mpRegistrar != nullptr) mpRegistrar->Forget(this);
    // The texture is queued, not destroyed, because the last reference may go on a thread other
    // than the one that processes the queue.
    if (m_pTexture != nullptr) mpReleaseQueue->Push(m_pTexture, true);
    m_pTexture = nullptr;
    if (m_pLoadTask != nullptr) {
        // A load may still be running; it gets up to 500 short sleeps to finish.
        for (int step = 0; step < 500 && !m_pLoadTask->IsFinished(); ++step) Vy::Thread::Sleep(1);
        QV_ASSERT(m_pLoadTask->IsFinished());
        if (m_pLoadTask->IsFinished()) {
            bool pending = true;
            // No texture took this asset over, so it is destroyed here along with its task.
            CoreDelete(m_pLoadTask->GetResult(&pending));
        }
        CoreDelete(m_pLoadTask);
        m_pLoadTask = nullptr;
    }
    CoreDelete(this);
}

// Polled until it returns true. The first call makes the task, and each call starts it and asks
// whether it has finished. True means the load has ended, not that a texture exists.
bool TextureRef::ProcessLoad(IAssetPackage* package, int32_t itemId) {
    if (m_pLoadTask == nullptr) {
        if (mbLoadStarted) return true;  // the load ended and was consumed
        m_pLoadTask = CoreNew<TaskAsyncLoad>("TextureRef::ProcessLoad", package, itemId);
        // mbLoadStarted is still false here, so the next poll tries to make the task again.
        if (m_pLoadTask == nullptr) return false;
        mbLoadStarted = true;
    }
    m_pLoadTask->Start();
    return m_pLoadTask->IsFinished();
}

// Turns the finished load's asset into the texture; call it once ProcessLoad has returned true.
// Without a load task it does nothing.
void TextureRef::CreateFromAsset(ITextureFactory* factory) {
    QV_ASSERT(!m_pTexture);
    if (m_pTexture != nullptr || m_pLoadTask == nullptr) return;
    bool pending = true;
    IAsset* asset = m_pLoadTask->GetResult(&pending);
    m_pTexture = asset != nullptr && factory != nullptr ? factory->CreateTexture(asset) : nullptr;
    // Without a factory nobody takes the asset over, so it is destroyed here.
    if (m_pTexture == nullptr && factory == nullptr) CoreDelete(asset);
    QV_ASSERT_MSG(m_pTexture != nullptr, "TextureRef::CreateFromAsset: failed to create valid texture");
    CoreDelete(m_pLoadTask);
    // No task with mbLoadStarted set is how ProcessLoad knows that the load was consumed and must
    // not begin again.
    m_pLoadTask = nullptr;
}

// ---- TextureRegistrar

TextureRegistrar::~TextureRegistrar() { Clear(); }

// Lists the handle under the id and adds a reference, which CompleteLoad gives back when the load
// is consumed. After that the entry does not keep the handle alive: the last Release removes it
// through mpRegistrar.
void TextureRegistrar::Register(uint32_t id, TextureRef* handle) {
    QV_ASSERT(handle);
    if (handle == nullptr) return;
    Vy::Thread::ScopedSpinLock lock(mLock);
    handle->AddRef();
    for (Entry* e = mpHead; e != nullptr; e = e->next) {
        QV_ASSERT_MSG(e->handle != handle, "Already mapped id to the given texture");
    }
    for (Entry* e = mpHead; e != nullptr; e = e->next) {
        if (e->id == id) {
            QV_FAIL_MSG("set a registered entry to a new value without first unregistering");
            e->handle = handle;
            handle->mpRegistrar = this;
            return;
        }
    }
    auto* entry = static_cast<Entry*>(CoreAlloc(sizeof(Entry), "TextureRegistrar"));
    if (entry == nullptr) return;
    *entry = Entry{id, handle, mpHead};
    mpHead = entry;
    handle->mpRegistrar = this;
}

void TextureRegistrar::Unregister(uint32_t id) {
    Vy::Thread::ScopedSpinLock lock(mLock);
    for (Entry** link = &mpHead; *link != nullptr; link = &(*link)->next) {
        if ((*link)->id == id) {
            Entry* entry = *link;
            *link = entry->next;
            CoreFree(entry);
            return;
        }
    }
    QV_FAIL_MSG("unregistering an id or texture which has not been registered");
}

// On success the caller owns a new reference and must release it. Null means that the id is not
// listed or its handle is already being destroyed.
TextureRef* TextureRegistrar::Find(uint32_t id) {
    Vy::Thread::ScopedSpinLock lock(mLock);
    for (Entry* e = mpHead; e != nullptr; e = e->next) {
        if (e->id != id) continue;
        // A handle on its way out (count 0) is not handed out again.
        int32_t count = e->handle->mRefCount.load();
        // Adds a reference only while the count is above zero. A failed exchange reloads count, so
        // the test sees the current value: 1 becomes 2 and the handle is returned, while a drop to
        // 0 ends the loop with null.
        while (count > 0 && !e->handle->mRefCount.compare_exchange_weak(count, count + 1)) {
        }
        return count > 0 ? e->handle : nullptr;
    }
    return nullptr;
}

// Called by the last Release of a listed handle. It searches by handle because the handle does not
// know its id, and it goes through the whole list.
void TextureRegistrar::Forget(TextureRef* handle) {
    Vy::Thread::ScopedSpinLock lock(mLock);
    [[maybe_unused]] int found = 0;
    for (Entry** link = &mpHead; *link != nullptr;) {
        if ((*link)->handle == handle) {
            Entry* entry = *link;
            *link = entry->next;
            CoreFree(entry);
            ++found;
            // The link already leads to the following entry, so advancing it here would skip one.
            continue;
        }
        link = &(*link)->next;
    }
    QV_ASSERT_MSG(found > 0, "unregistering a texture which is not registered");
    QV_ASSERT_MSG(found < 2, "more than one id maps to the same texture");
    handle->mpRegistrar = nullptr;
}

// Entries are taken off one at a time so that the lock is free during Release, which may wait for
// a load.
void TextureRegistrar::Clear() {
    for (;;) {
        TextureRef* handle = nullptr;
        {
            Vy::Thread::ScopedSpinLock lock(mLock);
            if (mpHead == nullptr) return;
            Entry* entry = mpHead;
            mpHead = entry->next;
            handle = entry->handle;
            CoreFree(entry);
            // Keeps Release from calling Forget for an entry that is already gone.
            handle->mpRegistrar = nullptr;
        }
        handle->Release();  // the registrar's reference
    }
}

// ---- SwappableImageLibrary

SwappableImageLibrary::SwappableImageLibrary(IAssetPackage* package, const char* name, ITextureFactory* factory,
                                             ResourceQueue<ITexture>* queue, int32_t loadType)
    : mpPackage(package), mpFactory(factory), mpQueue(queue), mLoadType(loadType) {
    ++snInstanceCount;
    QV_ASSERT_MSG(name != nullptr && name[0] != '\0', "nLen");
    QV_ASSERT(package && factory && queue);
    // Keeps the package alive for the loads; the destructor gives this reference back.
    if (mpPackage != nullptr) mpPackage->AddRef();
    SetResName(name);
}

SwappableImageLibrary::~SwappableImageLibrary() {
    // Has to come before the package is released: dropping the handles may wait for loads that
    // still read from it.
    Clear();
    CoreFree(mpName);
    if (mpPackage != nullptr) mpPackage->Release();
    --snInstanceCount;
}

// An empty name is refused, and one that differs only in case changes nothing. The copy is made
// before the old name is freed, so a failed allocation keeps the old name.
void SwappableImageLibrary::SetResName(const char* name) {
    const size_t nLen = name != nullptr ? std::strlen(name) : 0;
    QV_ASSERT(nLen);
    if (nLen == 0) return;
    if (mpName != nullptr && strcasecmp(mpName, name) == 0) return;
    auto* copy = static_cast<char*>(CoreAlloc(nLen + 1, "SwappableImageLibrary::SetResName"));
    if (copy == nullptr) return;
    std::memcpy(copy, name, nLen + 1);
    CoreFree(mpName);
    mpName = copy;
}

// The caller gets a reference to release, whether the handle was listed or is new. Null means that
// no handle could be allocated.
TextureRef* SwappableImageLibrary::GetTexture(int32_t itemId) {
    if (TextureRef* found = Find(static_cast<uint32_t>(itemId))) return found;
    auto* handle = CoreNew<TextureRef>("kivaux:TextureRef", mpQueue);
    if (handle == nullptr) return nullptr;
    // Load type 0 waits here until the asset has been read; otherwise the load starts with the
    // first CompleteLoad. In both cases the texture itself is made later, in CompleteLoad.
    if (mLoadType == 0) {
        while (!handle->ProcessLoad(mpPackage, itemId)) Vy::Thread::Sleep(0);
    }
    Register(static_cast<uint32_t>(itemId), handle);  // the pending load's reference
    return handle;
}

// ---- SwappableImageLibrarySet

SwappableImageLibrarySet::~SwappableImageLibrarySet() {
    // Only the entries are freed here. The libraries go to the library queue, a member, whose own
    // destructor runs after this body and destroys them.
    Vy::Thread::ScopedSpinLock lock(mMapLock);
    while (mpHead != nullptr) {
        Entry* entry = mpHead;
        mpHead = entry->next;
        // A library entered under a second id is queued once.
        mLibraryQueue.Push(entry->library, true);
        CoreFree(entry);
    }
}

// Takes no lock: the caller must hold the set's lock, as for FindByName and Add.
SwappableImageLibrary* SwappableImageLibrarySet::Find(uint32_t libraryId) {
    for (Entry* e = mpHead; e != nullptr; e = e->next)
        if (e->id == libraryId) return e->library;
    return nullptr;
}

SwappableImageLibrary* SwappableImageLibrarySet::FindByName(const char* name) {
    for (Entry* e = mpHead; e != nullptr; e = e->next)
        if (strcasecmp(e->library->GetResName(), name) == 0) return e->library;
    return nullptr;
}

// Does not look for duplicates, so callers check with Find that the id is free. False means that
// the entry could not be allocated and the library stays with the caller.
bool SwappableImageLibrarySet::Add(uint32_t libraryId, SwappableImageLibrary* library) {
    auto* entry = static_cast<Entry*>(CoreAlloc(sizeof(Entry), "SwappableImageLibrarySet"));
    if (entry == nullptr) return false;
    *entry = Entry{libraryId, library, mpHead};
    mpHead = entry;
    return true;
}

// ---- the unload queue of destroyed images

namespace {

// What a destroyed image leaves behind: its texture reference, and the ids needed to complete a
// load that is still under way. The set is a plain pointer, so records have to be worked off while
// the set exists.
struct UnloadRecord {
    SwappableImageLibrarySet* set;
    uint16_t library;
    uint16_t item;
    TextureRef* handle;
};

struct ImageUnloadQueue {
    UnloadRecord* records = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    Vy::Thread::SpinLock lock;
};
// One queue for all images, made when the first image holding a texture handle is destroyed and
// removed by the factory's destructor.
ImageUnloadQueue* spSwappableImageUnloaderQueue = nullptr;

ImageUnloadQueue* UnloadQueueInstance() {
    if (spSwappableImageUnloaderQueue == nullptr)
        spSwappableImageUnloaderQueue = CoreNew<ImageUnloadQueue>("SIUnloadQueue");
    return spSwappableImageUnloaderQueue;
}

// Completes a load in flight on the render thread; whether the asset came.
bool CompleteLoad(SwappableImageLibrarySet* set, uint16_t libraryId, uint16_t itemId, TextureRef* handle) {
    // Only the lookup needs the lock; reading the asset and making the texture would hold it too
    // long. False means an unknown library or an unfinished load, and the callers try again in a
    // later frame.
    SwappableImageLibrary* library = nullptr;
    {
        Vy::Thread::ScopedSpinLock lock(set->GetLock());
        library = set->Find(libraryId);
    }
    if (library == nullptr) return false;
    if (!handle->ProcessLoad(library->GetPackage(), itemId)) return false;
    handle->CreateFromAsset(library->GetTextureFactory());
    library->GetPackage()->OnAssetConsumed(itemId);
    // The caller must hold a reference of its own, as an image and an unload record do, or the
    // handle could be gone when this returns.
    handle->Release();  // the pending load's reference
    return true;
}

}  // namespace

// ---- SwappableImage

SwappableImage::SwappableImage(SwappableImageLibrarySet* set, KivValue* value, uint16_t library, uint16_t item)
    : mpValue(value), m_pLibrarySet(set) {
    QV_ASSERT(m_pLibrarySet);
    ++snInstanceCount;
    SetIds(library, item);
}

// Passes the texture reference on to the unload queue, so that ProcessQueues can first complete a
// load still under way. It is released directly only when there is no queue or the queue cannot
// grow.
SwappableImage::~SwappableImage() {
    --snInstanceCount;
    if (mpTexture == nullptr) return;
    ImageUnloadQueue* queue = UnloadQueueInstance();
    if (queue == nullptr) {
        mpTexture->Release();
        return;
    }
    Vy::Thread::ScopedSpinLock lock(queue->lock);
    if (queue->count == queue->capacity) {
        const int32_t capacity = queue->capacity > 0 ? queue->capacity * 2 : 16;
        auto* grown = static_cast<UnloadRecord*>(CoreAlloc(sizeof(UnloadRecord) * capacity, "SIUnloadQueue"));
        if (grown == nullptr) {
            mpTexture->Release();
            return;
        }
        if (queue->count > 0) std::memcpy(grown, queue->records, sizeof(UnloadRecord) * queue->count);
        CoreFree(queue->records);
        queue->records = grown;
        queue->capacity = capacity;
    }
    // The image's reference now belongs to the record, so it is not released here.
    queue->records[queue->count++] = UnloadRecord{m_pLibrarySet, mLibrary, mItem, mpTexture};
}

// Points the image at another texture. The ids are either both valid or both INVALID_RESOURCE; a
// mixed pair is treated as both invalid and leaves the image empty.
void SwappableImage::SetIds(uint16_t library, uint16_t item) {
    if ((library == INVALID_RESOURCE) != (item == INVALID_RESOURCE)) {
        QV_FAIL_MSG("uLibrary, uItem are invalid: if either is INVALID_RESOURCE they both must be");
        library = item = INVALID_RESOURCE;
    }
    const bool same = library == mLibrary && item == mItem;
    if (same) return;
    if (mLibrary != INVALID_RESOURCE || library != INVALID_RESOURCE) {
        if (mpTexture != nullptr) mpTexture->Release();
        mpTexture = nullptr;
        // Reset before the lookup, so that with an unknown library the image stays empty and a
        // later call with the same ids is not taken for no change.
        mLibrary = mItem = INVALID_RESOURCE;
    }
    if (library == INVALID_RESOURCE) return;
    SwappableImageLibrary* found = nullptr;
    {
        Vy::Thread::ScopedSpinLock lock(m_pLibrarySet->GetLock());
        found = m_pLibrarySet->Find(library);
    }
    QV_ASSERT_MSG(found != nullptr, "pLibrary is null");
    if (found == nullptr) return;
    // Called with the set's lock free because a library of load type 0 reads the asset before it
    // returns. The reference belongs to the image.
    mpTexture = found->GetTexture(item);
    mLibrary = library;
    mItem = item;
}

namespace {
// Offers one texture for every index. It does not own the texture, so it must not outlive the
// image's reference.
class SingleTextureSource final : public TextureSource {
  public:
    explicit SingleTextureSource(ITexture* texture) : mpTexture(texture) {}
    ITexture* GetTexture(int32_t) override { return mpTexture; }
    int32_t GetTextureCount() const override { return 1; }

  private:
    ITexture* mpTexture;
};
}  // namespace

void SwappableImage::Render(const BaseRenderParams& params, IGeometry* geometry) {
    QV_ASSERT_MSG(geometry != nullptr, "pBounds");
    if (geometry == nullptr || mpTexture == nullptr) return;
    // While the load is running nothing is drawn, and the next frame asks again.
    if (!mpTexture->HasTexture() && !CompleteLoad(m_pLibrarySet, mLibrary, mItem, mpTexture)) return;
    // CompleteLoad can succeed without a texture when the factory made none from the asset.
    if (!mpTexture->HasTexture()) return;
    SingleTextureSource source(mpTexture->GetTexture());
    geometry->SetTextureSource(&source);
    geometry->Flush();
    geometry->Render(params);
    // The source lives on this stack frame, so the geometry must let go of it before the return.
    geometry->SetTextureSource(nullptr);
}

// ---- SwappableImageFactory

SwappableImageFactory::SwappableImageFactory(ITextureFactory* textureFactory, int32_t maxImages)
    : mpSet(CoreNew<SwappableImageLibrarySet>("SwappableImageLibrarySet", textureFactory)), mMaxImages(maxImages) {}

SwappableImageFactory::~SwappableImageFactory() {
    if (mpSet != nullptr) {
        // The libraries move to its library queue, which destroys them;
        // their textures then go with the set's own texture queue.
        SwappableImageLibrarySet* set = mpSet;
        mpSet = nullptr;
        CoreDelete(set);
    }
    QV_ASSERT(!SwappableImage::snInstanceCount.load());
    QV_ASSERT(!SwappableImageLibrary::snInstanceCount.load());
    QV_ASSERT(!TextureRef::snInstanceCount.load());
    // The counts are static, so a later factory would otherwise begin with leftovers counted
    // against its image limit.
    SwappableImage::snInstanceCount = 0;
    SwappableImageLibrary::snInstanceCount = 0;
    TextureRef::snInstanceCount = 0;
    if (spSwappableImageUnloaderQueue != nullptr) {
        QV_ASSERT(!spSwappableImageUnloaderQueue->count);
        CoreFree(spSwappableImageUnloaderQueue->records);
        CoreDelete(spSwappableImageUnloaderQueue);
        spSwappableImageUnloaderQueue = nullptr;
    }
}

// No control without both ids. The previous image is kept if it already shows this item, and that
// check comes before the limit, so existing images still work when the limit is reached.
ICustomControl* SwappableImageFactory::CreateCustomControl(KivValue* value, ICustomControl* previous) {
    int32_t item = 0;
    int32_t library = 0;
    if (!KivValueHelper::GetIntegerMember(value, "_nItem", &item) ||
        !KivValueHelper::GetIntegerMember(value, "_nLib", &library))
        return nullptr;
    auto* old = dynamic_cast<SwappableImage*>(previous);
    // Compared after the same narrowing to 16 bits that the constructor's arguments get. A script
    // value of 65539 is stored as 3 and compared as 3, so it does not lead to a new image each
    // time.
    if (old != nullptr && old->GetLibraryId() == static_cast<uint16_t>(library) &&
        old->GetItemId() == static_cast<uint16_t>(item))
        return old;
    // Counts all live images, including a previous one that is about to be replaced.
    if (SwappableImage::snInstanceCount.load() >= mMaxImages) return nullptr;
    return CoreNew<SwappableImage>("SwappableImage", mpSet, value, static_cast<uint16_t>(library),
                                   static_cast<uint16_t>(item));
}

// Destroys queued textures, then queued libraries, then works off the records of destroyed images.
// Textures freed by the last two steps are queued after the texture pass and so wait for the next
// call.
void SwappableImageFactory::ProcessQueues() {
    if (mpSet == nullptr) return;
    mpSet->Process();
    mpSet->GetLibraryQueue().Process();
    ImageUnloadQueue* queue = spSwappableImageUnloaderQueue;
    if (queue == nullptr) return;
    // One record at a time, completed and released with the lock free (the
    // load reads the package, the release may destroy the texture). Only
    // this thread removes records; images going away append theirs.
    for (int32_t i = 0;;) {
        UnloadRecord r;
        {
            Vy::Thread::ScopedSpinLock lock(queue->lock);
            if (i >= queue->count) return;
            // Copied, because an image destroyed meanwhile may grow the queue and move the array.
            r = queue->records[i];
        }
        // Nothing to wait for when there is no handle, the texture exists already or no load was
        // ever started.
        bool done = r.handle == nullptr || r.handle->HasTexture() || !r.handle->HasLoadStarted();
        if (!done && CompleteLoad(r.set, r.library, r.item, r.handle)) done = true;
        if (!done) {
            // Only a record that has to wait moves the index on; after a removal the next record
            // slides into place i. With A, B, C and B still loading, A goes at 0, B stays at 0, C
            // goes at 1, and B is tried again in the next call.
            ++i;
            continue;
        }
        {
            Vy::Thread::ScopedSpinLock lock(queue->lock);
            // Index i still names the same record, since others are only appended behind it.
            for (int32_t k = i; k + 1 < queue->count; ++k) queue->records[k] = queue->records[k + 1];
            --queue->count;
        }
        if (r.handle != nullptr) r.handle->Release();
    }
}

// An id already in use keeps its library. The set is handed over as the queue for the library's
// textures, and asynchronous becomes load type 1, otherwise 0.
void SwappableImageFactory::RegisterLibrary(uint16_t libraryId, const char* name, IAssetPackage* package,
                                            bool asynchronous) {
    Vy::Thread::ScopedSpinLock lock(mpSet->GetLock());
    SwappableImageLibrary* existing = mpSet->Find(libraryId);
    QV_ASSERT(!existing);
    if (existing != nullptr) return;
    auto* library = CoreNew<SwappableImageLibrary>("SwappableImageLibrary", package, name,
                                                   mpSet->GetTextureFactory(), mpSet, asynchronous ? 1 : 0);
    // A library that could not be entered has no other owner, so it is destroyed here.
    if (library != nullptr && !mpSet->Add(libraryId, library)) CoreDelete(library);
}

// Renames the library if the id is known; otherwise enters the id as a second one for the library
// of that name. If 7 is named "hud" and 9 is free, (9, "hud") makes both ids lead to one library,
// and a later rename through either shows under both. False when neither id nor name is known.
bool SwappableImageFactory::SetLibraryName(uint16_t libraryId, const char* name) {
    Vy::Thread::ScopedSpinLock lock(mpSet->GetLock());
    if (SwappableImageLibrary* library = mpSet->Find(libraryId)) {
        library->SetResName(name);
        return true;
    }
    SwappableImageLibrary* named = name != nullptr ? mpSet->FindByName(name) : nullptr;
    return named != nullptr && mpSet->Add(libraryId, named);
}

// Tells whether the id is registered, not whether any of its textures have been loaded.
bool SwappableImageFactory::IsLibraryLoaded(uint16_t libraryId) {
    Vy::Thread::ScopedSpinLock lock(mpSet->GetLock());
    return mpSet->Find(libraryId) != nullptr;
}

// Keeps the item's handle alive by holding on to the reference from GetTexture. Each preload needs
// one matching UnloadLibraryItem.
void SwappableImageFactory::PreloadLibraryItem(uint16_t libraryId, uint16_t itemId) {
    SwappableImageLibrary* library = nullptr;
    {
        Vy::Thread::ScopedSpinLock lock(mpSet->GetLock());
        library = mpSet->Find(libraryId);
    }
    QV_ASSERT_MSG(library != nullptr, "Preloading an item before loading library. Please load the library first.");
    if (library == nullptr) return;
    [[maybe_unused]] TextureRef* kept = library->GetTexture(itemId);  // the preload's reference
    QV_ASSERT_MSG(kept != nullptr, "Texture to preload not found.");
}

// Call only for a preloaded item, since the second release gives back the preload's reference.
// With one image and one preload the count is 2: GetTexture makes it 3, the two releases bring it
// to 1, and the image keeps its texture.
void SwappableImageFactory::UnloadLibraryItem(uint16_t libraryId, uint16_t itemId) {
    SwappableImageLibrary* library = nullptr;
    {
        Vy::Thread::ScopedSpinLock lock(mpSet->GetLock());
        library = mpSet->Find(libraryId);
    }
    QV_ASSERT_MSG(library != nullptr, "Library not found.");
    if (library == nullptr) return;
    TextureRef* handle = library->GetTexture(itemId);
    QV_ASSERT_MSG(handle != nullptr, "Preloaded texture not found.");
    if (handle == nullptr) return;
    handle->Release();  // our own
    handle->Release();  // the preload's
}

// Zero also before the queue exists. Records whose load is still running are included.
int32_t SwappableImageFactory::GetUnloadQueueSize() {
    return spSwappableImageUnloaderQueue != nullptr ? spSwappableImageUnloaderQueue->count : 0;
}

}  // namespace Vy::kivaux::runtime
