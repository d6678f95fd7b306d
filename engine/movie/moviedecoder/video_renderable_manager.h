// VideoRenderableManager: keeps every frame buffer of one movie in exactly
// one of four pools: empty (free to decode into), filled (decoded, in
// ascending frame order), sent to decoder (picture not complete yet) and
// sent to renderer (taken out of the filled pool, still in use). It never
// creates or frees a renderable; the movie decoder owns them and decides
// every move.
//
// Every operation runs under the manager's recursive mutex, except
// RetrieveNode and the two tail readers. A move between two pools is two
// operations and not atomic as a whole.
#pragma once

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/moviedecoder/video_renderable.h"
#include "engine/movie/private/slist.h"
#include "engine/thread/sync/mutex.h"

namespace qv::movie {

// Orders list items (renderable pointers) by their frame numbers.
class FrameNumberComparator : public qv::IComparator {
  public:
    qv::Relation Compare(const void* a, const void* b) override;
};

class VideoRenderableManager {
  public:
    // One list item is one renderable pointer (8 bytes here, where the
    // 32-bit layout had 4).
    static constexpr unsigned kItemSize = sizeof(VideoRenderable*);

    explicit VideoRenderableManager(Vy::Allocator::ICoreAllocator* allocator);
    ~VideoRenderableManager();
    VideoRenderableManager(const VideoRenderableManager&) = delete;
    VideoRenderableManager& operator=(const VideoRenderableManager&) = delete;

    void AddEmptyRenderable(VideoRenderable* renderable);
    VideoRenderable* RetrieveEmptyRenderable();
    VideoRenderable* RemoveEmptyRenderable();
    unsigned GetNumberEmptyRenderables();

    void AddFilledRenderable(VideoRenderable* renderable);
    // After every renderable whose frame number is lower or equal.
    void AddFilledRenderableSorted(VideoRenderable* renderable);
    VideoRenderable* RetrieveFilledRenderable();
    VideoRenderable* RetrieveFilledRenderable(unsigned index);
    VideoRenderable* RemoveFilledRenderable();
    unsigned GetNumberFilledRenderables();

    void AddSentToRendererRenderable(VideoRenderable* renderable);
    VideoRenderable* RetrieveSentToRendererRenderable();
    VideoRenderable* RetrieveLastSentToRendererRenderable();
    VideoRenderable* RemoveSentToRendererRenderable();
    unsigned GetNumberSentToRendererRenderables();

    void AddSentToDecoderRenderable(VideoRenderable* renderable);
    VideoRenderable* RetrieveSentToDecoderRenderable(unsigned index);
    VideoRenderable* RetrieveLastSentToDecoderRenderable();
    VideoRenderable* RemoveSentToDecoderRenderable(unsigned index);
    unsigned GetNumberSentToDecoderRenderables();

    // The list's head node, null for an empty list. No lock.
    static qv::IListNode* RetrieveNode(qv::SList* list);

  private:
    qv::SList* MakeList(const char* name);
    static VideoRenderable* ItemOf(qv::IListNode* node);
    VideoRenderable* RemoveHead(qv::SList* list, const char* failure);
    qv::IListNode* IndexedNode(qv::SList* list, unsigned index);

    Vy::Allocator::ICoreAllocator* mAllocator;
    qv::SList* mEmptyList = nullptr;
    qv::SList* mFilledList = nullptr;
    qv::SList* mSentToDecoderList = nullptr;
    qv::SList* mSentToRendererList = nullptr;
    Vy::Thread::Mutex mMutex;  // guards the four lists
    FrameNumberComparator mComparator;
};

}  // namespace qv::movie
