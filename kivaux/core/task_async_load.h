// Small shared machinery of the auxiliary core: the asset descriptor and the
// default resolver, one asynchronous load of one asset, and the queue that
// defers destruction to the thread whose turn it is.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "kivaux/core/asset_interfaces.h"

namespace Vy::kivaux::runtime {

// Where an asset's bytes lie.
class AssetDescriptor {
  public:
    static constexpr uint32_t kPathSize = 1024;
    AssetDescriptor() { mPath[0] = '\0'; }
    AssetDescriptor(const char* path, uint64_t size, uint64_t offset);
    AssetDescriptor(const AssetDescriptor& other) = default;
    AssetDescriptor& operator=(const AssetDescriptor& other) = default;

    // Null or empty leaves an empty path; more than 1022 characters is
    // reported and cut to 1023.
    void SetPath(const char* path);
    const char* GetPath() const { return mPath; }
    void SetSize(uint64_t size) { mSize = size; }
    void SetOffset(uint64_t offset) { mOffset = offset; }
    uint64_t GetSize() const { return mSize; }
    uint64_t GetOffset() const { return mOffset; }

  private:
    char mPath[kPathSize];
    uint64_t mSize = 0;
    uint64_t mOffset = 0;
};

class IAssetResolver {
  public:
    virtual ~IAssetResolver() = default;
    virtual bool Resolve(const char* name, AssetDescriptor* descriptor) = 0;
    // The name itself, at offset 0 with size 0.
    static IAssetResolver* GetDefault();
};

class TaskAsyncLoad;

class TaskAsyncLoadCB final : public IAssetLoadedCallback {
  public:
    explicit TaskAsyncLoadCB(TaskAsyncLoad* task) : mpTask(task) {}
    void OnAssetLoadComplete(IAsset* asset, int32_t status) override;

  private:
    TaskAsyncLoad* mpTask;
};

class TaskAsyncLoad {
  public:
    TaskAsyncLoad(IAssetPackage* package, int32_t id) : mpPackage(package), mId(id) {}
    // Waits up to 5 s for a load in flight; then the completion object is
    // left to that load.
    virtual ~TaskAsyncLoad();
    TaskAsyncLoad(const TaskAsyncLoad&) = delete;
    TaskAsyncLoad& operator=(const TaskAsyncLoad&) = delete;

    virtual bool IsFinished() const { return mDone.load(std::memory_order_acquire) != 0; }
    // When finished: the asset, now the caller's (the flag is cleared).
    virtual IAsset* GetResult(bool* pending);
    virtual void Start();

  private:
    friend class TaskAsyncLoadCB;
    void Complete(IAsset* asset);

    std::atomic<int32_t> mDone{0};
    IAsset* mpAsset = nullptr;
    IAssetPackage* mpPackage;
    int32_t mId;
    TaskAsyncLoadCB* mpCallback = nullptr;
    bool mbHandedOver = false;
};

// Items whose destructor must run on a particular thread: pushed from any
// thread, destroyed newest first by Process on that thread, outside the
// queue's mutex.
class UnloadQueue {
  public:
    class Item {
      public:
        virtual ~Item() = default;
    };
    UnloadQueue() = default;
    ~UnloadQueue();
    UnloadQueue(const UnloadQueue&) = delete;
    UnloadQueue& operator=(const UnloadQueue&) = delete;

    void Push(Item* item);
    void Process();
    bool Empty() const { return mpHead.load() == nullptr; }

  private:
    struct Node {
        Item* item;
        Node* next;
        Node* previous;
    };
    std::atomic<Node*> mpHead{nullptr};
    Node* mpTail = nullptr;
    Vy::Thread::Mutex mMutex;
};

}  // namespace Vy::kivaux::runtime
