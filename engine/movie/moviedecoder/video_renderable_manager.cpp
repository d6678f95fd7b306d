// VideoRenderableManager.
#include "engine/movie/moviedecoder/video_renderable_manager.h"

#include <new>

#include "engine/core/debug/assert.h"

namespace qv::movie {

using Vy::Thread::ScopedLock;

// Keeps the pools as linked lists whose items are renderable pointers, so a move between pools
// shifts a pointer and leaves the frame buffers alone. Plain additions go to the tail and head
// removals take the oldest entry; the sorted insertion uses this comparator to place a frame by
// number. Retrieve operations leave the renderable in its pool, while Remove operations unlink it
// and hand it to the caller. The private helpers take no lock themselves and rely on the public
// operation that calls them to hold the mutex.
qv::Relation FrameNumberComparator::Compare(const void* a, const void* b) {
    // An item is itself a pointer, so the list passes the address of a pointer and one extra
    // dereference is needed.
    const int32_t x = (*static_cast<VideoRenderable* const*>(a))->GetFrameNumber();
    const int32_t y = (*static_cast<VideoRenderable* const*>(b))->GetFrameNumber();
    if (x == y) return qv::kRelationEqual;
    return x > y ? qv::kRelationGreater : qv::kRelationLess;
}

VideoRenderableManager::VideoRenderableManager(Vy::Allocator::ICoreAllocator* allocator)
    : mAllocator(allocator), mMutex(nullptr, true) {
    VY_ASSERT_MSG(allocator != NULL, "allocator is NULL\n");
    // The list pointers then stay null, and every operation checks for that: additions do nothing,
    // lookups return null and counts return 0.
    if (allocator == nullptr) return;
    mEmptyList = MakeList("Empty List");
    mFilledList = MakeList("Filled List");
    mSentToRendererList = MakeList("Sent To Renderer List");
    mSentToDecoderList = MakeList("Sent To Decoder List");
}

qv::SList* VideoRenderableManager::MakeList(const char* name) {
    void* memory = mAllocator->Alloc(sizeof(qv::SList), name, 0, alignof(qv::SList));
    // Without its lists the manager cannot work at all: stop here.
    VY_ASSERT_MSG(memory != NULL, "VideoRenderableManager: unable to create %s\n", name);
    if (memory == nullptr) return nullptr;
    auto* list = new (memory) qv::SList();
    // Insertions pass the address of a pointer and ItemOf reads a pointer back, so the item size
    // must be that of a pointer before the first insertion.
    list->SetItemSize(kItemSize);
    list->SetAllocator(mAllocator);
    return list;
}

VideoRenderableManager::~VideoRenderableManager() {
    for (qv::SList* list : {mSentToDecoderList, mSentToRendererList, mFilledList, mEmptyList}) {
        if (list == nullptr) continue;
        // The list was built by placement new in allocator memory, so it is destroyed by hand
        // before that memory goes back. The renderables it points to are not freed, and no lock is
        // taken, so other threads must be done with the manager by now.
        list->~SList();
        mAllocator->Free(list, 0);
    }
}

qv::IListNode* VideoRenderableManager::RetrieveNode(qv::SList* list) {
    // A null list and an empty one look the same to callers, which lets the helpers below skip
    // their own checks.
    if (list == nullptr || list->GetLength() == 0) return nullptr;
    VY_ASSERT_MSG(list->GetHead(), "VideoRenderableManager::RetrieveNode: node is NULL");
    return list->GetHead();
}

VideoRenderable* VideoRenderableManager::ItemOf(qv::IListNode* node) {
    if (node == nullptr) return nullptr;
    return *static_cast<VideoRenderable**>(node->GetDataPtr());
}

VideoRenderable* VideoRenderableManager::RemoveHead(qv::SList* list, [[maybe_unused]] const char* failure) {
    qv::IListNode* node = RetrieveNode(list);
    if (node == nullptr) return nullptr;
    // The pointer is read out before Remove, because the node must not be used once it is
    // unlinked.
    VideoRenderable* renderable = ItemOf(node);
    [[maybe_unused]] const int result = list->Remove(node, nullptr);
    VY_ASSERT_MSG(result == 0, "%s", failure);
    return renderable;
}

qv::IListNode* VideoRenderableManager::IndexedNode(qv::SList* list, unsigned index) {
    // Index 0 takes the head path, which does its own null and empty checks.
    if (index == 0) return RetrieveNode(list);
    // With three items, index 4 stops here, while index 3 passes and gets its null from GetNode.
    if (list == nullptr || index > list->GetLength()) return nullptr;
    return list->GetNode(index);  // null when the index equals the length
}

// ------------------------------------------------------------------ empty

void VideoRenderableManager::AddEmptyRenderable(VideoRenderable* renderable) {
    ScopedLock lock(mMutex);
    if (mEmptyList != nullptr) mEmptyList->Append(&renderable, nullptr);
}

VideoRenderable* VideoRenderableManager::RetrieveEmptyRenderable() {
    ScopedLock lock(mMutex);
    // The lock ends on return, so another thread may remove this renderable while the caller still
    // holds the pointer.
    return ItemOf(RetrieveNode(mEmptyList));
}

VideoRenderable* VideoRenderableManager::RemoveEmptyRenderable() {
    ScopedLock lock(mMutex);
    // From here until the caller adds it elsewhere, the renderable is in no pool, so dropping the
    // pointer would lose the buffer from circulation.
    return RemoveHead(mEmptyList, "VideoRenderableManager::RemoveEmptyRenderable: Remove() failed");
}

unsigned VideoRenderableManager::GetNumberEmptyRenderables() {
    ScopedLock lock(mMutex);
    // The count is a snapshot and may be out of date as soon as the lock is released.
    return mEmptyList != nullptr ? mEmptyList->GetLength() : 0;
}

// ----------------------------------------------------------------- filled

void VideoRenderableManager::AddFilledRenderable(VideoRenderable* renderable) {
    ScopedLock lock(mMutex);
    // No frame numbers are compared, so the pool stays ascending only if this frame is not lower
    // than the last one.
    if (mFilledList != nullptr) mFilledList->Append(&renderable, nullptr);
}

void VideoRenderableManager::AddFilledRenderableSorted(VideoRenderable* renderable) {
    ScopedLock lock(mMutex);
    // With frames 5, 6 and 8 in the pool, frame 7 goes between 6 and 8. The search relies on the
    // pool already being in order, so renumbering filled frames must keep them ascending.
    if (mFilledList != nullptr) mFilledList->InsertSorted(&renderable, &mComparator, nullptr);
}

VideoRenderable* VideoRenderableManager::RetrieveFilledRenderable() {
    ScopedLock lock(mMutex);
    return ItemOf(RetrieveNode(mFilledList));
}

VideoRenderable* VideoRenderableManager::RetrieveFilledRenderable(unsigned index) {
    ScopedLock lock(mMutex);
    // Index 0 is the head; an index equal to the length is already rejected here, unlike in
    // IndexedNode.
    if (mFilledList == nullptr || index >= mFilledList->GetLength()) return nullptr;
    return ItemOf(mFilledList->GetNode(index));
}

VideoRenderable* VideoRenderableManager::RemoveFilledRenderable() {
    ScopedLock lock(mMutex);
    return RemoveHead(mFilledList, "VideoRenderableManager::RemoveFilledRenderable: Remove() failed");
}

unsigned VideoRenderableManager::GetNumberFilledRenderables() {
    ScopedLock lock(mMutex);
    return mFilledList != nullptr ? mFilledList->GetLength() : 0;
}

// ------------------------------------------------------- sent to renderer

void VideoRenderableManager::AddSentToRendererRenderable(VideoRenderable* renderable) {
    ScopedLock lock(mMutex);
    if (mSentToRendererList != nullptr) mSentToRendererList->Append(&renderable, nullptr);
}

VideoRenderable* VideoRenderableManager::RetrieveSentToRendererRenderable() {
    ScopedLock lock(mMutex);
    return ItemOf(RetrieveNode(mSentToRendererList));
}

VideoRenderable* VideoRenderableManager::RetrieveLastSentToRendererRenderable() {
    // No lock is taken, so the caller must make sure that no other thread changes this pool
    // between the length check and the read of the tail.
    if (mSentToRendererList == nullptr || mSentToRendererList->GetLength() == 0) return nullptr;
    qv::IListNode* node = mSentToRendererList->GetTail();
    VY_ASSERT_MSG(node != NULL, "VideoRenderableManager::RetrieveLastSentToRendererRenderable: node is NULL");
    return ItemOf(node);
}

VideoRenderable* VideoRenderableManager::RemoveSentToRendererRenderable() {
    ScopedLock lock(mMutex);
    return RemoveHead(mSentToRendererList, "VideoRenderableManager::RemoveSentToRendererRenderable: Remove() failed");
}

unsigned VideoRenderableManager::GetNumberSentToRendererRenderables() {
    ScopedLock lock(mMutex);
    return mSentToRendererList != nullptr ? mSentToRendererList->GetLength() : 0;
}

// -------------------------------------------------------- sent to decoder

void VideoRenderableManager::AddSentToDecoderRenderable(VideoRenderable* renderable) {
    ScopedLock lock(mMutex);
    if (mSentToDecoderList != nullptr) mSentToDecoderList->Append(&renderable, nullptr);
}

VideoRenderable* VideoRenderableManager::RetrieveSentToDecoderRenderable(unsigned index) {
    ScopedLock lock(mMutex);
    return ItemOf(IndexedNode(mSentToDecoderList, index));
}

VideoRenderable* VideoRenderableManager::RetrieveLastSentToDecoderRenderable() {
    // As with the renderer pool's tail, the caller must keep other threads from changing the list
    // during this call.
    if (mSentToDecoderList == nullptr || mSentToDecoderList->GetLength() == 0) return nullptr;
    qv::IListNode* node = mSentToDecoderList->GetTail();
    VY_ASSERT_MSG(node != NULL, "VideoRenderableManager::RetrieveLastSentToDecoderRenderable: node is NULL");
    return ItemOf(node);
}

VideoRenderable* VideoRenderableManager::RemoveSentToDecoderRenderable(unsigned index) {
    ScopedLock lock(mMutex);
    // Lookup and removal share one lock, so the index cannot come to mean another node in between.
    // Later items move down by one: after removing index 1 of A, B, C, index 1 is C, so a loop
    // that removes must not advance.
    qv::IListNode* node = IndexedNode(mSentToDecoderList, index);
    // This also covers a null list, which makes the Remove call below valid.
    if (node == nullptr) return nullptr;
    VideoRenderable* renderable = ItemOf(node);
    [[maybe_unused]] const int result = mSentToDecoderList->Remove(node, nullptr);
    VY_ASSERT_MSG(result == 0, "VideoRenderableManager::RemoveSentToDecoderRenderable: Remove() failed");
    return renderable;
}

unsigned VideoRenderableManager::GetNumberSentToDecoderRenderables() {
    ScopedLock lock(mMutex);
    return mSentToDecoderList != nullptr ? mSentToDecoderList->GetLength() : 0;
}

}  // namespace qv::movie
