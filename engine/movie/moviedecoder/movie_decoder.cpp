// MovieDecoder and its decode thread.
#include "engine/movie/moviedecoder/movie_decoder.h"

#include <new>

#include "engine/core/debug/assert.h"

namespace qv::movie {

namespace {

// Plays a movie by passing a set of picture buffers between a decode thread and the game thread.
// The thread takes a buffer from the empty list, decodes the next frame into it and puts it on the
// filled list, or on the sent-to-decoder list when the picture is completed later. Decode hands
// out the picture for a given frame, and buffers no longer needed go back to the empty list, whose
// length the semaphore tracks. The setters come first, then PrepareDecoder, which starts the
// thread, then Decode paired with ReleaseVideoRenderable, then Shutdown before destruction.
constexpr unsigned kBorder48Growth = 96;  // a 48-pixel border on every side

}  // namespace

// Each part is allocated and tested on its own, so a failed allocation leaves a partly built
// object. PrepareDecoder therefore tests for the semaphore and the lists before it prepares, and
// for the thread object before it starts it.
MovieDecoder::MovieDecoder(Vy::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {
    VY_ASSERT_MSG(allocator != NULL, "allocator is NULL\n");
    if (allocator == nullptr) return;

    mVideoDecodeThreadMem = allocator->Alloc(sizeof(Vy::Thread::Thread), "mVideoDecodeThreadMem", 1, 16);
    VY_ASSERT_MSG(mVideoDecodeThreadMem != NULL, "MovieDecoder::MovieDecoder: Unable to create mVideoDecodeThreadMem\n");
    if (mVideoDecodeThreadMem != nullptr) mVideoDecodeThread = new (mVideoDecodeThreadMem) Vy::Thread::Thread();

    mEmptyVideoRenderablesSemaphoreMem =
        allocator->Alloc(sizeof(Vy::Thread::Semaphore), "mEmptyVideoRenderablesSemaphoreMem", 1, 16);
    VY_ASSERT_MSG(mEmptyVideoRenderablesSemaphoreMem != NULL,
                  "MovieDecoder::MovieDecoder: Unable to create mEmptyVideoRenderablesSemaphoreMem\n");
    if (mEmptyVideoRenderablesSemaphoreMem != nullptr)
        mEmptyVideoRenderablesSemaphore = new (mEmptyVideoRenderablesSemaphoreMem) Vy::Thread::Semaphore(0);

    void* memory = allocator->Alloc(sizeof(VideoRenderableManager), "VideoRenderableManager object", 1,
                                    alignof(VideoRenderableManager));
    VY_ASSERT_MSG(memory != NULL, "MovieDecoder::MovieDecoder: Unable to create mVideoRenderableManager\n");
    if (memory != nullptr) mVideoRenderableManager = new (memory) VideoRenderableManager(allocator);
}

MovieDecoder::~MovieDecoder() {
    VideoRenderableManager* pools = mVideoRenderableManager;
    // The thread must have ended before anything below is freed, since it uses the semaphore and
    // the lists, and between two lists it holds a renderable that no count would show.
    VY_ASSERT_MSG(mVideoDecodeThread == NULL || mVideoDecodeThread->GetStatus() != Vy::Thread::Thread::kStatusRunning,
                  "MovieDecoder::~MovieDecoder: Decode thread not yet ended\n");
    if (pools != nullptr) {
        VY_ASSERT_MSG(GetEmptySemaphoreCount() == int(pools->GetNumberEmptyRenderables()),
                      "MovieDecoder::~MovieDecoder: Semaphore count doesn't match empty renderables number\n");
        // Every renderable made by PrepareDecoder is on exactly one of four lists: with 4 made, 1
        // empty, 2 filled and 1 at the video decoder add up.
        VY_ASSERT_MSG(pools->GetNumberEmptyRenderables() + pools->GetNumberFilledRenderables() +
                              pools->GetNumberSentToDecoderRenderables() +
                              pools->GetNumberSentToRendererRenderables() ==
                          mNumVideoRenderables,
                      "MovieDecoder::~MovieDecoder: lost some renderables\n");
    }
    if (mVideoDecodeThread != nullptr) {
        mVideoDecodeThread->~Thread();
        mAllocator->Free(mVideoDecodeThreadMem, 0);
    }
    if (mEmptyVideoRenderablesSemaphore != nullptr) {
        mEmptyVideoRenderablesSemaphore->~Semaphore();
        mAllocator->Free(mEmptyVideoRenderablesSemaphoreMem, 0);
    }
    if (pools == nullptr) return;

    // The count is read once, so the loop ends even if a removal yields null, which DestroyPool
    // ignores.
    for (unsigned n = pools->GetNumberEmptyRenderables(); n > 0; --n) {
        VideoRenderable* r = pools->RemoveEmptyRenderable();
        VY_ASSERT_MSG(r != NULL, "MovieDecoder::~MovieDecoder: Unable to get empty VideoRenderable\n");
        DestroyPool(r);
    }
    for (unsigned n = pools->GetNumberFilledRenderables(); n > 0; --n) {
        VideoRenderable* r = pools->RemoveFilledRenderable();
        VY_ASSERT_MSG(r != NULL, "MovieDecoder::~MovieDecoder: Unable to get filled Renderable\n");
        DestroyPool(r);
    }
    for (unsigned n = pools->GetNumberSentToDecoderRenderables(); n > 0; --n) {
        VideoRenderable* r = pools->RemoveSentToDecoderRenderable(0);
        VY_ASSERT_MSG(r != NULL, "MovieDecoder::~MovieDecoder: Unable to get  Renderable from RemoveSentToDecoderRenderable\n");
        DestroyPool(r);
    }
    for (unsigned n = pools->GetNumberSentToRendererRenderables(); n > 0; --n) {
        VideoRenderable* r = pools->RemoveSentToRendererRenderable();
        VY_ASSERT_MSG(r != NULL, "MovieDecoder::~MovieDecoder: Unable to get sent VideoRenderable\n");
        DestroyPool(r);
    }
    VY_ASSERT_MSG(pools->GetNumberEmptyRenderables() + pools->GetNumberFilledRenderables() +
                          pools->GetNumberSentToDecoderRenderables() + pools->GetNumberSentToRendererRenderables() ==
                      0,
                  "MovieDecoder::~MovieDecoder: lost some renderables\n");
    pools->~VideoRenderableManager();
    mAllocator->Free(pools, 0);
}

// Takes a renderable already removed from its list. Release comes first because it is given the
// renderable while that is still a live object, and the operations object must itself still exist
// when the MovieDecoder is destroyed.
void MovieDecoder::DestroyPool(VideoRenderable* renderable) {
    if (renderable == nullptr) return;
    if (mVideoRenderableOperations != nullptr) mVideoRenderableOperations->Release(renderable);
    renderable->~VideoRenderable();
    mAllocator->Free(renderable, 0);
}

int MovieDecoder::GetEmptySemaphoreCount() const {
    return mEmptyVideoRenderablesSemaphore != nullptr ? mEmptyVideoRenderablesSemaphore->GetCount() : 0;
}

// ---------------------------------------------------------------- setters

bool MovieDecoder::StoreAllowed([[maybe_unused]] const char* setter) const {
    // Settings are frozen once PrepareDecoder has handed them on, because the decode thread reads
    // them without a lock; a late value is dropped and the old one stays.
    const uint32_t state = mState.load();
    if (state == STATE_CREATED) return true;
    if (state == STATE_PREPARED)
        VY_ASSERT_MSG(false, "MovieDecoder::%s: MovieDecoder already prepared\n", setter);
    else
        VY_ASSERT_MSG(false, "MovieDecoder::%s: MovieDecoder is shutdown\n", setter);
    return false;
}

void MovieDecoder::SetVideoDecoder(IVideoDecoder* decoder) {
    if (StoreAllowed("SetVideoDecoder")) mVideoDecoder = decoder;
}
void MovieDecoder::SetAudioDecoder(IAudioDecoder* decoder) {
    if (StoreAllowed("SetAudioDecoder")) mAudioDecoder = decoder;
}
void MovieDecoder::SetSubtitleDecoder(ISubtitleDecoder* decoder) {
    if (StoreAllowed("SetSubtitleDecoder")) mSubtitleDecoder = decoder;
}
void MovieDecoder::SetVideoRenderableOperations(IVideoRenderableOperations* operations) {
    if (StoreAllowed("SetVideoRenderableOperations")) mVideoRenderableOperations = operations;
}
void MovieDecoder::SetVideoStreamTapHandle(StreamTap* tap) {
    if (StoreAllowed("SetVideoStreamTapHandle")) mVideoStreamTap = tap;
}
void MovieDecoder::SetAudioStreamTapHandle(StreamTap* tap, int requestId) {
    // Returning early keeps tap and request id a matching pair: either both change or neither
    // does.
    if (!StoreAllowed("SetAudioStreamTapHandle")) return;
    mAudioStreamTap = tap;
    mAudioRequestId = requestId;
}
void MovieDecoder::SetSubtitleStreamTapHandle(StreamTap* tap) {
    if (StoreAllowed("SetSubtitleStreamTapHandle")) mSubtitleStreamTap = tap;
}

// ------------------------------------------------------------ preparation

void MovieDecoder::PostEmpty(VideoRenderable* renderable) {
    // The renderable goes on the list before the count is raised, because the decode thread may
    // wake at once and expects to find it there. In the other order RemoveEmptyRenderable could
    // return null.
    mVideoRenderableManager->AddEmptyRenderable(renderable);
    mEmptyVideoRenderablesSemaphore->Post(1);
}

void MovieDecoder::PrepareDecoder(unsigned width, unsigned height, unsigned totalFrames, unsigned sampleRate,
                                  unsigned channels, unsigned bitsPerSample, int processor, unsigned numRenderables,
                                  unsigned numBuffers) {
    const uint32_t state = mState.load();
    if (state == STATE_PREPARED) {
        VY_ASSERT_MSG(false, "MovieDecoder::PrepareDecoder: MovieDecoder already prepared\n");
        return;
    }
    if (state == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieDecoder::PrepareDecoder: MovieDecoder is shutdown\n");
        return;
    }
    VY_ASSERT_MSG(width != 0, "MovieDecoder::PrepareDecoder: width is 0\n");
    VY_ASSERT_MSG(height != 0, "MovieDecoder::PrepareDecoder: height is 0\n");
    VY_ASSERT_MSG(totalFrames != 0, "MovieDecoder::PrepareDecoder: totalFrames is 0\n");
    if (mVideoRenderableManager == nullptr || mEmptyVideoRenderablesSemaphore == nullptr) return;

    if (mVideoRenderableOperations != nullptr) mVideoRenderableOperations->Init(mAllocator);

    if (mVideoDecoder != nullptr) {
        mVideoDecoder->Init(mAllocator, width, height);
        mTotalFrames = static_cast<int32_t>(totalFrames);
        mVideoDecoder->SetStreamTapHandle(mVideoStreamTap);
        const VideoFormat format = mVideoDecoder->GetVideoFormat();
        unsigned bufferWidth = width, bufferHeight = height;
        // A 640 by 480 movie in this format gets buffers of 736 by 576, while the video decoder
        // was given the plain picture size.
        if (format == VideoRenderable::VIDEOFORMAT_YV12_BORDER48) {
            bufferWidth += kBorder48Growth;
            bufferHeight += kBorder48Growth;
        }
        VY_ASSERT_MSG(mVideoRenderableOperations != NULL,
                      "MovieDecoder::PrepareDecoder: mVideoRenderableOperations is NULL\n");
        for (unsigned i = 0; i < numRenderables && mVideoRenderableOperations != nullptr; ++i) {
            void* memory = mAllocator->Alloc(sizeof(VideoRenderable), "VideoRenderable object", 1,
                                             alignof(VideoRenderable));
            if (memory == nullptr) {
                VY_ASSERT_MSG(memory != NULL, "MovieDecoder::PrepareDecoder: Unable to create VideoRenderable\n");
                break;
            }
            auto* renderable = new (memory) VideoRenderable();
            mVideoRenderableOperations->Prepare(renderable, bufferWidth, bufferHeight, format, numBuffers);
            VY_ASSERT_MSG(renderable->GetUseCount() == 0,
                          "MovieDecoder::PrepareDecoder: renderable is still being used -- shouldn't be added to EMPTY\n");
            ++mNumVideoRenderables;
            PostEmpty(renderable);
        }
    }
    if (mAudioDecoder != nullptr) {
        mAudioDecoder->Init(mAllocator, sampleRate, channels, bitsPerSample);
        mAudioDecoder->SetStreamTapHandle(mAudioStreamTap, mAudioRequestId);
    }
    if (mSubtitleDecoder != nullptr) {
        mSubtitleDecoder->Init(mAllocator);
        mSubtitleDecoder->SetStreamTapHandle(mSubtitleStreamTap);
    }
    // Stored before the thread starts, because the thread function asserts that the state has
    // reached STATE_PREPARED.
    mState.store(STATE_PREPARED);

    if (mVideoDecoder == nullptr || mVideoDecodeThread == nullptr) return;
    Vy::Thread::ThreadParameters parameters;
    parameters.mpName = "VideoDecodeThread";
    mVideoDecodeThread->Start(&MovieDecoder::VideoDecodeThreadFcn, this, &parameters, Vy::Thread::GetThreadRunWrapper());
    mVideoDecodeThread->SetProcessor(processor);

    // Priming: wait until every buffer is in use and one picture is ready,
    // or until a short movie's thread has decoded all it has and ended.
    for (;;) {
        if (mVideoDecodeThread->GetStatus() != Vy::Thread::Thread::kStatusRunning) break;
        if (mVideoRenderableManager->GetNumberEmptyRenderables() == 0) {
            if (mVideoRenderableManager->GetNumberFilledRenderables() > 0) break;
            // Only Decode moves a late picture to the filled list, so during priming a finished
            // one has to be looked for on the sent-to-decoder list. The walk ends at the first
            // index that gives null.
            bool decoded = false;
            for (unsigned i = 0;; ++i) {
                VideoRenderable* r = mVideoRenderableManager->RetrieveSentToDecoderRenderable(i);
                if (r == nullptr) break;
                if (r->IsDecoded()) decoded = true;
            }
            if (decoded) break;
        }
        Vy::Thread::Sleep(0);
    }
}

// ----------------------------------------------------------- decode thread

int32_t MovieDecoder::VideoDecodeThreadFcn(void* context) {
    VY_ASSERT_MSG(context != NULL, "MovieDecoder::VideoDecodeThreadFcn: pContext is NULL!\n");
    if (context == nullptr) return 0;
    auto* decoder = static_cast<MovieDecoder*>(context);
    VY_ASSERT_MSG(decoder->mVideoDecoder != NULL,
                  "MovieDecoder::VideoDecodeThreadFcn: mVideoDecoder is NULL -- why was the VideoDecodeThread started?\n");
    VY_ASSERT_MSG(decoder->mState.load() >= STATE_PREPARED,
                  "MovieDecoder::VideoDecodeThreadFcn: MovieDecoder not prepared, decode thread shouldn't be running\n");
    if (decoder->mVideoDecoder != nullptr) decoder->DecodeLoop();
    return 0;
}

void MovieDecoder::DecodeLoop() {
    VideoRenderableManager* pools = mVideoRenderableManager;
    // mNextFrame advances only after a successful decode, so a frame is retried until it succeeds,
    // and the thread ends by itself after the last one.
    while (mNextFrame < mTotalFrames) {
        // Each count taken stands for one renderable on the empty list, so with all buffers in use
        // the thread sleeps here until one is returned.
        mEmptyVideoRenderablesSemaphore->Wait(Vy::Thread::kTimeoutNone);
        // Tested after the wait because Shutdown wakes a blocked thread by posting a renderable.
        if (mState.load() == STATE_SHUTDOWN) {
            // No renderable was taken, so without this the semaphore would stay one below the list
            // length and the destructor's check would fail.
            mEmptyVideoRenderablesSemaphore->Post(1);  // hand the count back
            break;
        }
        VideoRenderable* renderable = pools->RemoveEmptyRenderable();
        if (renderable == nullptr) {
            VY_ASSERT_MSG(renderable != NULL,
                          "MovieDecoder::VideoDecodeThreadFcn: got NULL empty video renderable -- this shouldn't happen "
                          "as the semaphore shouldn't unblock until there is one empty!\n");
            continue;
        }
        // Clears the mark left by the buffer's previous picture; otherwise the test after Decode
        // could take an unfinished picture for a finished one.
        renderable->SetDecoded(false);
        VY_ASSERT_MSG(renderable->CheckValidity(), "MovieDecoder::VideoDecodeThreadFcn: videoRenderable is invalid\n");
        if (mVideoRenderableOperations == nullptr) {
            VY_ASSERT_MSG(mVideoRenderableOperations != NULL,
                          "MovieDecoder::VideoDecodeThreadFcn: mVideoRenderableOperations is NULL!\n");
            PostEmpty(renderable);
            break;
        }
        // The matching EndDecode follows below when the decode fails or completes at once; for a
        // picture completed later, the game thread calls it in Decode.
        mVideoRenderableOperations->BeginDecode(renderable);
        if (!mVideoDecoder->Decode(mNextFrame, renderable)) {
            // No data yet: give the buffer back and ask for the same frame
            // again, yielding first so that the stream's reader gets its turn.
            mVideoRenderableOperations->EndDecode(renderable);
            PostEmpty(renderable);
            Vy::Thread::Sleep(0);
            continue;
        }
        // A repeat frame is ready even if not marked decoded, since what Decode needs from it is
        // its frame number, lent to the picture before it. The insertion is sorted because Decode
        // looks from the oldest entry.
        if (renderable->IsRepeatFrame() || renderable->IsDecoded()) {
            mVideoRenderableOperations->EndDecode(renderable);
            pools->AddFilledRenderableSorted(renderable);
        } else {
            renderable->SetFrameNumber(-1);  // the video decoder completes it later
            pools->AddSentToDecoderRenderable(renderable);
        }
        ++mNextFrame;
    }
}

// ------------------------------------------------------------- game thread

void MovieDecoder::Decode(int frameNumber, VideoRenderable** videoRenderable, SubtitleRenderable* subtitleRenderable) {
    // In the wrong state both output arguments are left as they were, so a caller that reads them
    // after such a call has to set them beforehand.
    const uint32_t state = mState.load();
    if (state == STATE_CREATED) {
        VY_ASSERT_MSG(false, "MovieDecoder::Decode: MovieDecoder in wrong state\n");
        return;
    }
    if (state == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieDecoder::Decode: MovieDecoder has finished\n");
        return;
    }
    if (mVideoDecoder == nullptr || mVideoRenderableManager == nullptr) {
        *videoRenderable = nullptr;
        return;
    }
    VideoRenderableManager* pools = mVideoRenderableManager;

    // Pictures that the video decoder completed after its Decode returned.
    for (unsigned i = 0; i < pools->GetNumberSentToDecoderRenderables();) {
        VideoRenderable* r = pools->RetrieveSentToDecoderRenderable(i);
        if (r == nullptr) {
            VY_ASSERT_MSG(r != NULL,
                          " MovieDecoder::Decode:  Could not retrieve the renderable from the SENT TO DECODER list.\n");
            break;
        }
        if (!r->IsDecoded()) {
            ++i;
            continue;
        }
        // The index stays put after a removal because the next entry moves into its place: from
        // pending, done, pending, the entry at 1 is removed and the last one is then looked at as
        // 1.
        pools->RemoveSentToDecoderRenderable(i);
        if (mVideoRenderableOperations != nullptr) mVideoRenderableOperations->EndDecode(r);
        pools->AddFilledRenderableSorted(r);
    }

    const unsigned filled = pools->GetNumberFilledRenderables();
    VY_ASSERT_MSG(filled != 0 || pools->GetNumberSentToDecoderRenderables() != 0,
                  " MovieDecoder::Decode:  No video renderable to return! Make sure decoding thread has been started and "
                  "that it is returning properly filled renderable objects.\n");

    // A renderable followed by a repeat frame also stands for the repeat's time.
    for (unsigned i = filled; i-- > 1;) {
        // Works from the newest pair to the oldest so that a run of repeats passes its last number
        // all the way down. Frames 5, 6 and 7, with 6 and 7 repeats, become 7, 7 and 7, and a
        // request for 6 then gets the real picture at the front. With one picture or none the loop
        // body does not run.
        VideoRenderable* later = pools->RetrieveFilledRenderable(i);
        VideoRenderable* earlier = pools->RetrieveFilledRenderable(i - 1);
        if (later != nullptr && earlier != nullptr && later->IsRepeatFrame())
            earlier->SetFrameNumber(later->GetFrameNumber());
    }

    // Drop what is older than the frame asked for; the last counted stays on screen.
    VideoRenderable* answer = filled > 0 ? pools->RetrieveFilledRenderable() : nullptr;
    for (unsigned looked = 1; answer != nullptr; ++looked) {
        // Of frames 4, 5 and 6, a request for 6 drops 4 and 5; a request for 9 also stops at 6,
        // because looked has reached 3. The answer stays on the filled list, so the next call can
        // return it again.
        if (answer->GetFrameNumber() >= frameNumber || looked >= filled) break;
        pools->RemoveFilledRenderable();
        // A picture still in use must not be decoded over, so it waits on the sent-to-renderer
        // list until its use count is 0.
        if (answer->GetUseCount() == 0)
            PostEmpty(answer);
        else
            pools->AddSentToRendererRenderable(answer);
        answer = pools->RetrieveFilledRenderable();
    }
    // Every non-null answer adds one use, even when the same picture is returned again, so each
    // needs its own ReleaseVideoRenderable.
    if (answer != nullptr) answer->IncrementUseCount();
    *videoRenderable = answer;
    // Subtitles follow the picture returned, whose number may differ from the frame asked for and
    // may have been raised by a repeat.
    if (mSubtitleDecoder != nullptr && answer != nullptr)
        mSubtitleDecoder->Decode(answer->GetFrameNumber(), subtitleRenderable);
}

void MovieDecoder::ReleaseVideoRenderable(VideoRenderable* videoRenderable, void* context) {
    if (videoRenderable == nullptr) {
        VY_ASSERT_MSG(videoRenderable != NULL, "MovieDecoder::ReleaseVideoRenderable: renderable NULL\n");
        return;
    }
    if (context == nullptr) {
        VY_ASSERT_MSG(context != NULL, "MovieDecoder::ReleaseVideoRenderable: context NULL\n");
        return;
    }
    auto* decoder = static_cast<MovieDecoder*>(context);
    videoRenderable->DecrementUseCount();
    VY_ASSERT_MSG(videoRenderable->GetUseCount() >= 0, "MovieDecoder::ReleaseVideoRenderable: reference count negative\n");
    // A released picture may still be on the filled list; it stays there, and Decode recycles it
    // once it is too old.
    if (videoRenderable->GetUseCount() != 0 || decoder->mVideoRenderableManager == nullptr) return;
    // Recycle at most one renderable that the renderer no longer holds.
    VideoRenderableManager* pools = decoder->mVideoRenderableManager;
    // Entries still in use are put back, so the starting count limits the search to one pass;
    // looping until the list is empty might never end.
    for (unsigned n = pools->GetNumberSentToRendererRenderables(); n > 0; --n) {
        VideoRenderable* r = pools->RemoveSentToRendererRenderable();
        if (r == nullptr) break;
        if (r->GetUseCount() == 0) {
            decoder->PostEmpty(r);
            break;
        }
        pools->AddSentToRendererRenderable(r);
    }
}

// The audio decoder itself serves as the callback's context, so no MovieDecoder is involved. With
// a null one, audioRenderable is left unwritten.
void MovieDecoder::AudioDecodeCallback(AudioRenderable** audioRenderable, IAudioDecoder* decoder) {
    if (decoder == nullptr) {
        VY_ASSERT_MSG(decoder != NULL, "MovieDecoder::AudioDecodeCallback: context NULL\n");
        return;
    }
    decoder->Decode(audioRenderable);
}

void MovieDecoder::Shutdown() {
    const uint32_t state = mState.load();
    if (state == STATE_SHUTDOWN) return;
    // Stored before the wake-up below, so that a thread woken by it sees the new state and leaves
    // instead of decoding on.
    mState.store(STATE_SHUTDOWN);
    if (state != STATE_CREATED && mVideoDecodeThread != nullptr) {
        VideoRenderableManager* pools = mVideoRenderableManager;
        // One wake-up is enough: a thread that gets past its wait sees the state, gives the count
        // back and leaves the loop.
        bool wakeUp = true;
        while (mVideoDecodeThread->GetStatus() == Vy::Thread::Thread::kStatusRunning) {
            if (wakeUp) {
                // One renderable into the empty pool wakes a thread blocked on the semaphore.
                wakeUp = false;
                VideoRenderable* r = pools->RemoveFilledRenderable();
                if (r == nullptr) r = pools->RemoveSentToRendererRenderable();
                if (r == nullptr) r = pools->RemoveSentToDecoderRenderable(0);
                if (r != nullptr)
                    PostEmpty(r);
                else
                    VY_ASSERT_MSG(false,
                                  "MovieDecoder::Shutdown: Decode thread is blocked but there are no FILLED or SENT "
                                  "renderables?!\n");
            }
            Vy::Thread::Sleep(0);
        }
    }
    // The decode loop has ended by now, so it can no longer call the video decoder or the
    // operations object while they shut down.
    if (mVideoDecoder != nullptr) mVideoDecoder->Shutdown();
    if (mAudioDecoder != nullptr) mAudioDecoder->Shutdown();
    if (mVideoRenderableOperations != nullptr) mVideoRenderableOperations->Shutdown();
}

}  // namespace qv::movie
