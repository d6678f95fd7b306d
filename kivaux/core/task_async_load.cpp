/*
 * Runs one asset load from request to hand-over, and holds a queue that puts off destroying
 * objects. Start passes a completion object to the package, whose callback ends in Complete, which
 * stores the asset and raises the finished flag that GetResult and the destructor test. An asset
 * belongs to the task until GetResult hands it out. The queue collects items through Push and
 * destroys them when Process runs.
 */
#include "kivaux/core/task_async_load.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/thread/thread.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/core_report.h"

namespace Vy::kivaux::runtime {

AssetDescriptor::AssetDescriptor(const char* path, uint64_t size, uint64_t offset) : mSize(size), mOffset(offset) {
    SetPath(path);
}

void AssetDescriptor::SetPath(const char* path) {
    mPath[0] = '\0';
    if (path == nullptr || path[0] == '\0') return;
    // The scan stops at kPathSize, so an overlong name is never read further and is cut to leave
    // room for the terminator.
    const size_t length = strnlen(path, kPathSize);
    QV_ASSERT_MSG(length <= kPathSize - 2, "AssetDescriptor::SetPath: path too long");
    const size_t kept = length < kPathSize - 1 ? length : kPathSize - 1;
    std::memcpy(mPath, path, kept);
    mPath[kept] = '\0';
}

namespace {
class DefaultResolver final : public IAssetResolver {
  public:
    bool Resolve(const char* name, AssetDescriptor* descriptor) override {
        descriptor->SetPath(name);
        descriptor->SetOffset(0);
        descriptor->SetSize(0);
        return true;
    }
};
DefaultResolver sDefaultResolver;
}  // namespace

// The resolver is a static object, so callers must not delete it.
IAssetResolver* IAssetResolver::GetDefault() { return &sDefaultResolver; }

void TaskAsyncLoadCB::OnAssetLoadComplete(IAsset* asset, int32_t status) {
    // A negative status is only reported; whatever asset came with it, even null, still completes
    // the task, so a failed load also ends the wait.
    if (status < 0) CoreReport("TaskAsyncLoad: Failed to load texture");
    if (asset == nullptr) CoreReport("TaskAsyncLoad: Failed to load asset");
    mpTask->Complete(asset);
}

void TaskAsyncLoad::Complete(IAsset* asset) {
    // The asset first, then the flag: a reader that sees the flag sees it.
    mpAsset = asset;
    mDone.store(1, std::memory_order_release);
}

void TaskAsyncLoad::Start() {
    // The callback doubles as the started mark, making a repeated Start harmless.
    if (mpCallback != nullptr) return;
    if (IsFinished()) {
        CoreReport("TaskAsyncLoad: Finish unexpected");
        return;
    }
    mpCallback = CoreNew<TaskAsyncLoadCB>("TaskAsyncLoadCB", this);
    if (mpCallback == nullptr || mpPackage == nullptr) {
        Complete(nullptr);
        return;
    }
    mpPackage->LoadAsset(mId, mpCallback);
}

IAsset* TaskAsyncLoad::GetResult(bool* pending) {
    if (!IsFinished()) {
        CoreReport("TaskAsyncLoad: Not finished");
        return nullptr;
    }
    // Written only once finished: a caller that sets it to true first can tell a null from a
    // failed load from a null that came too early.
    if (pending != nullptr) *pending = false;
    mbHandedOver = true;
    return mpAsset;
}

TaskAsyncLoad::~TaskAsyncLoad() {
    if (mpCallback != nullptr && !IsFinished()) {
        // Waits at most 500 steps of 10 ms, about 5 seconds, with a report halfway at step 250.
        for (int step = 0; step < 500 && !IsFinished(); ++step) {
            if (step == 250) CoreReport("~TaskAsyncLoad: Taking a long time to finish.");
            Vy::Thread::Sleep(10);
        }
        if (!IsFinished()) {
            // The completion object stays with the outstanding load.
            CoreReport("~TaskAsyncLoad: Couldn't finish. Memory leaked.");
            return;
        }
        CoreDelete(mpAsset);  // arrived during the wait: nobody takes it
        mpAsset = nullptr;
    } else if (!mbHandedOver) {
        // Finished but never collected, so the task still owns the asset.
        CoreDelete(mpAsset);
    }
    CoreDelete(mpCallback);
}

UnloadQueue::~UnloadQueue() { Process(); }

void UnloadQueue::Push(Item* item) {
    auto* node = static_cast<Node*>(CoreAlloc(sizeof(Node), "UnloadQueue::Node"));
    if (node == nullptr) return;
    Vy::Thread::ScopedLock lock(mMutex);
    Node* head = mpHead.load();
    *node = Node{item, head, nullptr};
    if (head != nullptr) head->previous = node;
    if (mpTail == nullptr) mpTail = node;
    mpHead.store(node);
}

void UnloadQueue::Process() {
    if (mpHead.load() == nullptr) return;
    Node* node = nullptr;
    {
        Vy::Thread::ScopedLock lock(mMutex);
        node = mpHead.load();
        mpHead.store(nullptr);
        // Cleared with the head, or the next Push would keep a tail pointing at a freed node.
        mpTail = nullptr;
    }
    // Destroyed with the mutex free: a destructor may push onto this queue.
    while (node != nullptr) {
        // Read before the node is freed; items go newest first, since Push adds at the head.
        Node* next = node->next;
        CoreDelete(node->item);
        CoreFree(node);
        node = next;
    }
}

}  // namespace Vy::kivaux::runtime
