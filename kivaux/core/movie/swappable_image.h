// Swappable images: a custom control that shows one texture chosen at run
// time by two numbers the movie holds, a library id and an item id. A
// library is a package of textures registered under an id and a resource
// name; its items load on demand, are shared by every image that shows
// them, and their textures are destroyed on the render thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/spin_lock.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

class IAssetPackage;
class TaskAsyncLoad;

constexpr uint16_t INVALID_RESOURCE = 0xFFFF;

// Pointers under a spin lock, destroyed together by Process (outside it).
template <class T>
class ResourceQueue {
  public:
    ResourceQueue() = default;
    ~ResourceQueue();
    ResourceQueue(const ResourceQueue&) = delete;
    ResourceQueue& operator=(const ResourceQueue&) = delete;
    void Push(T* item, bool unique);
    void Process();
    int32_t Size();

  private:
    T** mpItems = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    Vy::Thread::SpinLock mLock;
};

class TextureRegistrar;

class TextureRef {
  public:
    explicit TextureRef(ResourceQueue<ITexture>* releaseQueue);
    ~TextureRef();
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;

    void AddRef() { mRefCount.fetch_add(1); }
    void Release();
    int32_t GetRefCount() const { return mRefCount.load(); }
    // Starts the item's load once; whether its asset has arrived.
    bool ProcessLoad(IAssetPackage* package, int32_t itemId);
    bool HasLoadStarted() const { return mbLoadStarted; }
    void CreateFromAsset(ITextureFactory* factory);
    bool HasTexture() const { return m_pTexture != nullptr; }
    ITexture* GetTexture() const { return m_pTexture; }

    static std::atomic<int32_t> snInstanceCount;

  private:
    friend class TextureRegistrar;
    std::atomic<int32_t> mRefCount{1};
    ITexture* m_pTexture = nullptr;
    ResourceQueue<ITexture>* mpReleaseQueue;
    TextureRegistrar* mpRegistrar = nullptr;
    TaskAsyncLoad* m_pLoadTask = nullptr;
    bool mbLoadStarted = false;
};

// Item id to handle, one to one, under a spin lock.
class TextureRegistrar {
  public:
    TextureRegistrar() = default;
    ~TextureRegistrar();
    TextureRegistrar(const TextureRegistrar&) = delete;
    TextureRegistrar& operator=(const TextureRegistrar&) = delete;

    void Register(uint32_t id, TextureRef* handle);
    void Unregister(uint32_t id);
    TextureRef* Find(uint32_t id);  // adds a reference for the caller
    // The handle is going: its entry leaves the map.
    void Forget(TextureRef* handle);
    void Clear();

  private:
    struct Entry {
        uint32_t id;
        TextureRef* handle;
        Entry* next;
    };
    Entry* mpHead = nullptr;
    Vy::Thread::SpinLock mLock;
};

class SwappableImageLibrary : public TextureRegistrar {
  public:
    SwappableImageLibrary(IAssetPackage* package, const char* name, ITextureFactory* factory,
                          ResourceQueue<ITexture>* queue, int32_t loadType);
    ~SwappableImageLibrary();
    TextureRef* GetTexture(int32_t itemId);
    void SetResName(const char* name);
    const char* GetResName() const { return mpName != nullptr ? mpName : ""; }
    IAssetPackage* GetPackage() const { return mpPackage; }
    ITextureFactory* GetTextureFactory() const { return mpFactory; }

    static std::atomic<int32_t> snInstanceCount;

  private:
    IAssetPackage* mpPackage;
    ITextureFactory* mpFactory;
    ResourceQueue<ITexture>* mpQueue;
    int32_t mLoadType;  // 0 synchronous, 1 asynchronous
    char* mpName = nullptr;
};

class SwappableImageLibrarySet : public ResourceQueue<ITexture> {
  public:
    explicit SwappableImageLibrarySet(ITextureFactory* factory) : mpFactory(factory) {}
    ~SwappableImageLibrarySet();
    SwappableImageLibrary* Find(uint32_t libraryId);
    SwappableImageLibrary* FindByName(const char* name);
    bool Add(uint32_t libraryId, SwappableImageLibrary* library);
    ResourceQueue<SwappableImageLibrary>& GetLibraryQueue() { return mLibraryQueue; }
    ITextureFactory* GetTextureFactory() const { return mpFactory; }
    Vy::Thread::SpinLock& GetLock() { return mMapLock; }

  private:
    struct Entry {
        uint32_t id;
        SwappableImageLibrary* library;
        Entry* next;
    };
    ResourceQueue<SwappableImageLibrary> mLibraryQueue;
    Entry* mpHead = nullptr;
    Vy::Thread::SpinLock mMapLock;
    ITextureFactory* mpFactory;
};

class SwappableImage final : public ICustomControl {
  public:
    SwappableImage(SwappableImageLibrarySet* set, KivValue* value, uint16_t library, uint16_t item);
    ~SwappableImage() override;
    void SetIds(uint16_t library, uint16_t item);
    void Render(const BaseRenderParams& params, IGeometry* geometry) override;
    uint16_t GetLibraryId() const { return mLibrary; }
    uint16_t GetItemId() const { return mItem; }
    TextureRef* GetTextureRef() const { return mpTexture; }

    static std::atomic<int32_t> snInstanceCount;

  private:
    uint16_t mLibrary = INVALID_RESOURCE;
    uint16_t mItem = INVALID_RESOURCE;
    TextureRef* mpTexture = nullptr;
    KivValue* mpValue;
    int32_t mReserved[2] = {0, 0};
    SwappableImageLibrarySet* m_pLibrarySet;
};

class SwappableImageFactory final : public ICustomControlFactory {
  public:
    SwappableImageFactory(ITextureFactory* textureFactory, int32_t maxImages);
    ~SwappableImageFactory() override;
    const char* GetTypeName() const override { return "SwappableImageFactory"; }

    ICustomControl* CreateCustomControl(KivValue* value, ICustomControl* previous) override;
    void ProcessQueues() override;
    void OnValueDestroyed(KivValue*) override {}

    // Takes one reference on the package.
    void RegisterLibrary(uint16_t libraryId, const char* name, IAssetPackage* package, bool asynchronous);
    bool SetLibraryName(uint16_t libraryId, const char* name);
    bool IsLibraryLoaded(uint16_t libraryId);
    void PreloadLibraryItem(uint16_t libraryId, uint16_t itemId);
    void UnloadLibraryItem(uint16_t libraryId, uint16_t itemId);
    // Records of destroyed images whose texture may still be loading.
    static int32_t GetUnloadQueueSize();

  private:
    SwappableImageLibrarySet* mpSet;
    int32_t mMaxImages;
};

}  // namespace Vy::kivaux::runtime
