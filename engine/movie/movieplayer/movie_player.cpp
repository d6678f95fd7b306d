// MoviePlayer.
#include "engine/movie/movieplayer/movie_player.h"

#include <cmath>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "engine/movie/vychunk/vychunk_parse.h"
#include "engine/thread/thread.h"

namespace qv::movie {

namespace {

using qv::core::filesys::AsyncOp;
using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

// 0x20000 is 131072 bytes, and the subtitle buffer below is 16384. The video buffer has no
// constant because its size is passed to OpenFiles.
constexpr uint32_t kAudioStreamBufferSize = 0x20000;
constexpr uint32_t kSubtitleStreamBufferSize = 0x4000;
constexpr uint32_t kStreamRequests = 2;

// The state's number is the bit position, so a set of allowed states is one mask. The masks below
// depend on the order of the state values, and renumbering the states changes what each mask
// permits.
constexpr uint32_t Bit(uint32_t state) { return 1u << state; }
constexpr uint32_t kCreatedOnly = Bit(0);
constexpr uint32_t kBeforePrepare = Bit(0) | Bit(1);
constexpr uint32_t kBeforeFinish = Bit(0) | Bit(1) | Bit(2) | Bit(3) | Bit(4);
constexpr uint32_t kPlaying = Bit(2) | Bit(3) | Bit(4);

// Returns null when the allocation fails, and the caller must check. T needs a constructor that
// takes the allocator.
template <typename T>
T* Create(Vy::Allocator::ICoreAllocator* allocator, const char* name) {
    void* memory = allocator->Alloc(sizeof(T), name, 0, alignof(T));
    return memory != nullptr ? new (memory) T(allocator) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing. A null object
// returns before the allocator is touched.
template <typename T>
void Destroy(Vy::Allocator::ICoreAllocator* allocator, T*& object) {
    if (object == nullptr) return;
    object->~T();
    allocator->Free(object, 0);
    object = nullptr;
}

// Compares the last four characters exactly, so "intro.avi" matches at offset 5 while "intro.AVI"
// does not. A path of three characters or fewer is refused first, which keeps the pointer from
// landing before the string.
bool EndsInAvi(const char* path) {
    size_t length = 0;
    while (path[length] != '\0') ++length;
    if (length <= 3) return false;
    const char* end = path + length - 4;
    return end[0] == '.' && end[1] == 'a' && end[2] == 'v' && end[3] == 'i';
}

}  // namespace

// Calls follow a fixed path: files and filters are set, OpenFiles builds the streams,
// PreparePlayer reads the headers and connects decoder and renderer, then Decode and Render run
// for each frame, and Shutdown takes the streams down. mState records the position on that path
// and the two Allowed checks enforce it.
MoviePlayer::MoviePlayer(Vy::Allocator::ICoreAllocator* allocator)
    : mAllocator(allocator), mDataFilter(DataTagFilter), mState(STATE_CREATED) {
    // The three chunk states point to one shared record, so header data parsed from any of the
    // streams ends up where PreparePlayer reads it.
    mVideoChunkState.parseData = &mParseData;
    mAudioChunkState.parseData = &mParseData;
    mSubtitleChunkState.parseData = &mParseData;
    if (allocator == nullptr) {
        VY_ASSERT_MSG(allocator != NULL, "MoviePlayer::MoviePlayer: allocator is NULL\n");
        mState = STATE_ERROR;
        return;
    }
    mMovieDecoder = Create<MovieDecoder>(allocator, "MovieDecoder object");
    VY_ASSERT_MSG(mMovieDecoder != NULL, "MoviePlayer::MoviePlayer: Unable to create MovieDecoder\n");
    mMovieRenderer = Create<MovieRenderer>(allocator, "MovieRenderer object");
    VY_ASSERT_MSG(mMovieRenderer != NULL, "MoviePlayer::MoviePlayer: Unable to create MovieRenderer\n");
    mMovieTimer = Create<MovieTimer>(allocator, "MovieTimer object");
    VY_ASSERT_MSG(mMovieTimer != NULL, "MoviePlayer::MoviePlayer: Unable to create MovieTimer\n");
    // The player cannot work without its parts: a failed one leaves it in error.
    if (mMovieDecoder == nullptr || mMovieRenderer == nullptr || mMovieTimer == nullptr) mState = STATE_ERROR;
}

MoviePlayer::~MoviePlayer() {
    if (mEventLogger != nullptr) {
        // The log must be written out before the logger is destroyed, as its entries go with it.
        mEventLogger->Dump();
        Destroy(mAllocator, mEventLogger);
    }
    Destroy(mAllocator, mMovieTimer);
    // The renderer goes before the decoder because PreparePlayer gave it a callback that points at
    // the decoder.
    Destroy(mAllocator, mMovieRenderer);
    Destroy(mAllocator, mMovieDecoder);
}

// Tests the current state against the mask and, on refusal, asserts with a text chosen by state.
// Callers use the part pointers without a null check after a true result, so no mask may include
// the error state, where a part can be missing.
bool MoviePlayer::Allowed([[maybe_unused]] const char* operation, uint32_t allowedMask,
                          [[maybe_unused]] const char* blockedText) const {
    // The bound comes first because shifting a 32-bit value by 32 or more is undefined.
    if (mState < 32 && (allowedMask & Bit(mState)) != 0) return true;
    if (mState == STATE_SHUTDOWN)
        VY_ASSERT_MSG(false, "%s: MoviePlayer is shutdown\n", operation);
    else if (mState == STATE_ERROR)
        VY_ASSERT_MSG(false, "%s: MoviePlayer error\n", operation);
    else if (mState > STATE_ERROR)
        VY_ASSERT_MSG(false, "%s: default case error\n", operation);
    else
        VY_ASSERT_MSG(false, "%s: %s", operation, blockedText);
    return false;
}

// The check for the per-frame calls. It differs from Allowed in its messages: a shut down player
// is reported as being in the wrong state.
bool MoviePlayer::AllowedPlaying([[maybe_unused]] const char* operation) const {
    if (mState < 32 && (kPlaying & Bit(mState)) != 0) return true;
    if (mState == STATE_ERROR)
        VY_ASSERT_MSG(false, "%s: MoviePlayer error\n", operation);
    else if (mState > STATE_ERROR)
        VY_ASSERT_MSG(false, "%s: default case error\n", operation);
    else
        VY_ASSERT_MSG(false, "%s: MoviePlayer in wrong state\n", operation);
    return false;
}

// ---------------------------------------------------------- configuration

void MoviePlayer::SetStreamerParseFunc(StreamParseFunc parse) {
    // Parse and filter functions are put into the streams by OpenFiles, so a later change would
    // have no effect and is refused.
    if (Allowed("MoviePlayer::SetStreamerParseFunc", kCreatedOnly, "files already opened\n")) mStreamParseFunc = parse;
}

void MoviePlayer::SetStreamerVideoFilterFunc(StreamFilterFunc filter) {
    if (Allowed("MoviePlayer::SetStreamerVideoFilterFunc", kCreatedOnly, "files already opened\n")) mVideoFilter = filter;
}

void MoviePlayer::SetStreamerAudioFilterFunc(StreamFilterFunc filter) {
    if (Allowed("MoviePlayer::SetStreamerAudioFilterFunc", kCreatedOnly, "files already opened\n")) mAudioFilter = filter;
}

void MoviePlayer::SetStreamerSubtitleFilterFunc(StreamFilterFunc filter, void* tag) {
    if (!Allowed("MoviePlayer::SetStreamerSubtitleFilterFunc", kCreatedOnly, "files already opened\n")) return;
    mSubtitleFilter = filter;
    // The tag is kept as a pointer in the shared parse record and its bytes are not copied, so the
    // caller must keep them alive while subtitles are parsed.
    mParseData.subtitleTag = static_cast<const uint8_t*>(tag);
}

void MoviePlayer::SetDataCallback(DataCallbackFunc callback, void* userData, StreamFilterFunc filter) {
    VY_ASSERT_MSG(callback != NULL, "MoviePlayer::SetDataCallback: Data callback function is NULL\n");
    if (!Allowed("MoviePlayer::SetDataCallback", kCreatedOnly, "MoviePlayer already opened\n")) return;
    mDataCallbackFunc = callback;
    mDataCallbackUserData = userData;
    // A null filter selects the default one. The data tap is still created only if the callback is
    // set as well, so a null callback leaves the data chunks without a tap.
    mDataFilter = filter != nullptr ? filter : DataTagFilter;
}

void MoviePlayer::EnablePreloadVideoFile() {
    // The preload switches take effect in OpenFiles, where QueueFile reads the file into memory
    // before streaming it.
    if (Allowed("MoviePlayer::EnablePreloadVideoFile", kCreatedOnly, "files already opened\n")) mPreloadVideo = true;
}

void MoviePlayer::EnablePreloadAudioFile() {
    if (Allowed("MoviePlayer::EnablePreloadAudioFile", kCreatedOnly, "files already opened\n")) mPreloadAudio = true;
}

void MoviePlayer::EnablePreloadSubtitleFile() {
    if (Allowed("MoviePlayer::EnablePreloadSubtitleFile", kCreatedOnly, "files already opened\n"))
        mPreloadSubtitle = true;
}

// A missing file clears any path set earlier, so after -1 from this cause no video is opened. The
// path is stored as a pointer and must stay valid until OpenFiles has run.
int MoviePlayer::SetVideoFile(const char* path, int64_t offset, int64_t size) {
    if (!Allowed("MoviePlayer::SetVideoFile", kCreatedOnly, "files already opened\n")) return -1;
    if (path == nullptr || !qv::core::filesys::Exists(path)) {
        mVideoPath = nullptr;
        mVideoOffset = 0;
        mVideoSize = 0;
        return -1;
    }
    mVideoPath = path;
    mVideoOffset = offset;
    // A size of zero stands for the size of the whole file; any other value is taken as given, for
    // a movie embedded in a larger file.
    mVideoSize = size != 0 ? size : static_cast<int64_t>(qv::core::filesys::GetSize(path));
    // Decides which parser state and header filter OpenFiles installs and which header
    // PreparePlayer reads.
    mIsAvi = EndsInAvi(path);
    return 0;
}

// Shared by the audio and subtitle setters. A refusal by state leaves the stored values alone,
// while a missing file resets them, so OpenFiles skips that stream.
int MoviePlayer::RegisterFile(const char* operation, const char* path, const char** storedPath, uint32_t* storedSize) {
    if (!Allowed(operation, kCreatedOnly, "files already opened\n")) return -1;
    if (path == nullptr || !qv::core::filesys::Exists(path)) {
        *storedPath = nullptr;
        *storedSize = 0;
        return -1;
    }
    *storedPath = path;
    *storedSize = static_cast<uint32_t>(qv::core::filesys::GetSize(path));
    return 0;
}

int MoviePlayer::SetAudioFile(const char* path) {
    return RegisterFile("MoviePlayer::SetAudioFile", path, &mAudioPath, &mAudioSize);
}

int MoviePlayer::SetSubtitleFile(const char* path) {
    return RegisterFile("MoviePlayer::SetSubtitleFile", path, &mSubtitlePath, &mSubtitleSize);
}

// -------------------------------------------------------------- components

void MoviePlayer::SetVideoDecoder(IVideoDecoder* decoder) {
    // The pointer is just stored; PreparePlayer passes it to the movie decoder once a header has
    // arrived. That is why a change is accepted up to that point.
    if (Allowed("MoviePlayer::SetVideoDecoder", kBeforePrepare, "MoviePlayer already prepared\n")) mVideoDecoder = decoder;
}

void MoviePlayer::SetAudioDecoder(IAudioDecoder* decoder) {
    if (Allowed("MoviePlayer::SetAudioDecoder", kBeforePrepare, "MoviePlayer already prepared\n")) mAudioDecoder = decoder;
}

void MoviePlayer::SetSubtitleDecoder(ISubtitleDecoder* decoder) {
    if (!Allowed("MoviePlayer::SetSubtitleDecoder", kBeforePrepare, "MoviePlayer already prepared\n")) return;
    mSubtitleDecoder = decoder;
    mMovieDecoder->SetSubtitleDecoder(decoder);
}

void MoviePlayer::SetVideoRenderer(IVideoRenderer* renderer) {
    if (Allowed("MoviePlayer::SetVideoRenderer", kBeforePrepare, "MoviePlayer already prepared\n"))
        mVideoRenderer = renderer;
}

void MoviePlayer::SetAudioRenderer(IAudioRenderer* renderer) {
    if (!Allowed("MoviePlayer::SetAudioRenderer", kBeforePrepare, "MoviePlayer already prepared\n")) return;
    mAudioRenderer = renderer;
    // The timer gets the audio renderer at once, whereas the movie renderer receives it in
    // PreparePlayer and only if the movie has audio.
    mMovieTimer->SetAudioRenderer(renderer);
}

void MoviePlayer::SetSubtitleRenderer(ISubtitleRenderer* renderer) {
    if (!Allowed("MoviePlayer::SetSubtitleRenderer", kBeforePrepare, "MoviePlayer already prepared\n")) return;
    mSubtitleRenderer = renderer;
    mMovieRenderer->SetSubtitleRenderer(renderer);
}

void MoviePlayer::SetVideoRenderableOperations(IVideoRenderableOperations* operations) {
    if (!Allowed("MoviePlayer::SetVideoRenderableOperations", kBeforePrepare, "MoviePlayer already prepared\n"))
        return;
    mVideoRenderableOperations = operations;
    mMovieDecoder->SetVideoRenderableOperations(operations);
}

void MoviePlayer::SetVideoDecodeThreadProcessor(int processor) {
    // This value and the renderable count below are read once, by PrepareDecoder, so they can't be
    // changed after preparation.
    if (Allowed("MoviePlayer::SetVideoDecodeThreadProcessor", kBeforePrepare, "MoviePlayer already prepared\n"))
        mVideoDecodeThreadProcessor = processor;
}

void MoviePlayer::SetNumVideoRenderables(unsigned count) {
    if (Allowed("MoviePlayer::SetNumVideoRenderables", kBeforePrepare, "MoviePlayer already prepared\n"))
        mNumVideoRenderables = count;
}

// ------------------------------------------------------------ presentation

void MoviePlayer::SetVolume(float volume) {
    // Volume, position and scale may be set from creation until the movie finishes. Each setter
    // keeps a copy and forwards the value at once, relying on the state check for a renderer that
    // exists.
    if (!Allowed("MoviePlayer::SetVolume", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mVolume = volume;
    mMovieRenderer->SetVolume(volume);
}

void MoviePlayer::SetVideoPositionX(float x) {
    if (!Allowed("MoviePlayer::SetVideoPositionX", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mPositionX = x;
    mMovieRenderer->SetVideoPositionX(x);
}

void MoviePlayer::SetVideoPositionY(float y) {
    if (!Allowed("MoviePlayer::SetVideoPositionY", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mPositionY = y;
    mMovieRenderer->SetVideoPositionY(y);
}

void MoviePlayer::SetVideoPositionZ(float z) {
    if (!Allowed("MoviePlayer::SetVideoPositionZ", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mPositionZ = z;
    mMovieRenderer->SetVideoPositionZ(z);
}

void MoviePlayer::SetVideoScaleX(float x) {
    if (!Allowed("MoviePlayer::SetVideoScaleX", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mScaleX = x;
    mMovieRenderer->SetVideoScaleX(x);
}

void MoviePlayer::SetVideoScaleY(float y) {
    if (!Allowed("MoviePlayer::SetVideoScaleY", kBeforeFinish, "MoviePlayer is finished\n")) return;
    mScaleY = y;
    mMovieRenderer->SetVideoScaleY(y);
}

// The count is set in PreparePlayer, which finds at most one track. Zero is also the answer when
// the player is shut down, without an assertion.
int MoviePlayer::GetNumberAudioTracks() {
    if (mState == STATE_CREATED) {
        VY_ASSERT_MSG(false, "MoviePlayer::GetNumberAudioTracks: need to call MoviePlayer::OpenFiles\n");
        return 0;
    }
    if (mState >= STATE_SHUTDOWN) return 0;
    return mNumAudioTracks;
}

int MoviePlayer::SetAudioTrack(int track) {
    if (mState == STATE_FILES_OPENED) {
        if (track < mNumAudioTracks) {
            mAudioTrack = track;
            return 0;
        }
        VY_ASSERT_MSG(false, "MoviePlayer::SetAudioTrack: specified audio track out of range\n");
        return -1;
    }
    // Called for its assertion text alone; the state is already known not to match, so the result
    // is ignored.
    Allowed("MoviePlayer::SetAudioTrack", Bit(STATE_FILES_OPENED),
            mState == STATE_CREATED ? "need to call MoviePlayer::OpenFiles\n"
                                    : "must be called prior to MoviePlayer::PreparePlayer()\n");
    return -1;
}

// -------------------------------------------------------------- open files

void MoviePlayer::FreeBlock(void** block) {
    if (*block == nullptr) return;
    mAllocator->Free(*block, 0);
    *block = nullptr;
}

// Returns the request id, or 0 when a preload cannot be started, and OpenFiles treats 0 as no
// request. Without preload the stream reads the file itself. With preload the file is read here in
// full and the stream is fed from that memory, which must therefore live until Shutdown has
// destroyed the stream.
uint32_t MoviePlayer::QueueFile(FileStream& stream, const char* path, uint64_t offset, uint64_t size, bool preload,
                                void* request, const char* preloadName, [[maybe_unused]] const char* allocFailure,
                                [[maybe_unused]] const char* readFailure, bool checkRead) {
    const StreamParseFunc parse = mStreamParseFunc != nullptr ? mStreamParseFunc : &Stream::DefaultParse;
    if (!preload) return Stream::QueueFile(stream.firstTap, path, offset, parse, request);

    AsyncOp op;
    op.Open(path, 0);
    op.GetStatus(Vy::Thread::kTimeoutNone);
    qv::core::filesys::Handle* handle = op.GetResultHandle();
    // QueueMem takes a 32-bit length, so a larger size is refused here instead of being cut by the
    // cast further down.
    if (handle == nullptr || size == 0 || size > UINT32_MAX) return 0;
    stream.preload = mAllocator->Alloc(static_cast<size_t>(size), preloadName, 0, 4);
    if (stream.preload == nullptr) {
        VY_ASSERT_MSG(false, "%s", allocFailure);
        op.Close(handle);
        op.GetStatus(Vy::Thread::kTimeoutNone);
        return 0;
    }
    op.Read(handle, stream.preload, offset, size);
    op.GetStatus(Vy::Thread::kTimeoutNone);
    const uint64_t read = op.GetResultSize();
    // A short read asserts only for the side files. The video call turns this off, and in both
    // cases the stream is given just the bytes that arrived.
    VY_ASSERT_MSG(!checkRead || read == size, "%s", readFailure);
    op.Close(handle);
    op.GetStatus(Vy::Thread::kTimeoutNone);
    // Only the bytes actually read are streamed.
    if (read == 0) return 0;
    return Stream::QueueMem(stream.firstTap, stream.preload, static_cast<uint32_t>(read), parse, request);
}

// Builds the stream for a separate audio or subtitle file with three taps: the content tap, a
// header tap, and one that accepts everything else. On failure it returns early and leaves
// requestId untouched, with firstTap null when no stream exists.
void MoviePlayer::OpenSideFile(FileStream& stream, const char* path, uint32_t size, uint32_t bufferSize,
                               const char* bufferName, StreamFilterFunc firstFilter, StreamFilterFunc headerFilter,
                               VyChunkState* state, VyChunkRequest* request, bool preload, const char* preloadName,
                               const char* allocFailure, const char* readFailure, uint32_t* requestId) {
    stream.buffer = mAllocator->Alloc(bufferSize, bufferName, 0, Stream::BUFFERALIGN);
    VY_ASSERT_MSG(stream.buffer != NULL, "MoviePlayer::OpenFiles: unable to allocate %s\n", bufferName);
    if (stream.buffer == nullptr) return;
    stream.firstTap = Stream::Create(kStreamRequests, stream.buffer, bufferSize, 0);
    if (stream.firstTap == nullptr) return;
    Stream::SetPriorityThreshold(stream.firstTap, 0);
    if (firstFilter != nullptr) Stream::SetFilter(stream.firstTap, firstFilter, state);
    stream.headerTap = Stream::AddTap(stream.firstTap);
    Stream::SetFilter(stream.headerTap, headerFilter, state);
    // The accept-all tap is added after the ones with narrower filters. Decode releases what
    // collects in it.
    stream.restTap = Stream::AddTap(stream.firstTap);
    Stream::SetFilter(stream.restTap, AcceptAllFilter, state);
    *request = VyChunkRequest{nullptr, size, 0};
    *requestId = QueueFile(stream, path, 0, size, preload, request, preloadName, allocFailure, readFailure, true);
}

// Audio comes before video on purpose: the video part looks at mAudioRequestId to decide whether
// the sound must be taken from the movie file. A file that fails to open does not stop the others.
void MoviePlayer::OpenFiles(int videoBufferSize, int videoPriorityThreshold) {
    if (!Allowed("MoviePlayer::OpenFiles", kCreatedOnly, "files already opened\n")) return;

    if (mAudioPath != nullptr) {
        OpenSideFile(mAudioStream, mAudioPath, mAudioSize, kAudioStreamBufferSize, "Audio Stream Buffer", mAudioFilter,
                     VyChunkHeaderFilter, &mAudioChunkState, &mAudioRequest, mPreloadAudio, "Audio Preload Buffer",
                     "Failed to allocate memory to preload the Audio file!",
                     " Failed to load the Audio file during the preload!", &mAudioFileRequestId);
        mAudioTap = mAudioStream.firstTap;
        mAudioRequestId = static_cast<int32_t>(mAudioFileRequestId);
    }

    if (mVideoPath != nullptr && videoBufferSize > 0) {
        const uint32_t bufferSize = static_cast<uint32_t>(videoBufferSize);
        mVideoStream.buffer = mAllocator->Alloc(bufferSize, "Video Stream Buffer", 0, Stream::BUFFERALIGN);
        VY_ASSERT_MSG(mVideoStream.buffer != NULL, "MoviePlayer::OpenFiles: unable to allocate Video Stream Buffer\n");
        if (mVideoStream.buffer != nullptr)
            mVideoStream.firstTap = Stream::Create(kStreamRequests, mVideoStream.buffer, bufferSize, 0);
        if (mVideoStream.firstTap != nullptr) {
            TapStruct* video = mVideoStream.firstTap;
            Stream::SetPriorityThreshold(video, static_cast<uint32_t>(videoPriorityThreshold));
            // Every filter on the video stream gets the same parser state, so the header filter
            // and the content filters must all belong to the same container format.
            void* filterData = mIsAvi ? static_cast<void*>(&mAviState) : static_cast<void*>(&mVideoChunkState);
            // A tap without a filter receives nothing.
            if (mVideoFilter != nullptr) Stream::SetFilter(video, mVideoFilter, filterData);
            // An id of zero means no separate audio file was queued, so an extra tap on the video
            // stream collects the sound.
            if (mAudioRequestId == 0 && mAudioFilter != nullptr) {
                mAudioTap = Stream::AddTap(video);  // interleaved audio
                Stream::SetFilter(mAudioTap, mAudioFilter, filterData);
            }
            if (mDataCallbackFunc != nullptr && mDataFilter != nullptr) {
                mVideoDataTap = Stream::AddTap(video);
                Stream::SetFilter(mVideoDataTap, mDataFilter, filterData);
            }
            mVideoStream.headerTap = Stream::AddTap(video);
            Stream::SetFilter(mVideoStream.headerTap, mIsAvi ? AviHeaderFilter : VyChunkHeaderFilter, filterData);
            mVideoStream.restTap = Stream::AddTap(video);
            Stream::SetFilter(mVideoStream.restTap, AcceptAllFilter, filterData);
            mVideoRequest = VyChunkRequest{nullptr, static_cast<uint32_t>(mVideoSize), 0};
            mVideoRequestId = QueueFile(mVideoStream, mVideoPath, static_cast<uint64_t>(mVideoOffset),
                                        static_cast<uint64_t>(mVideoSize), mPreloadVideo, &mVideoRequest,
                                        "Video Preload Buffer", "Failed to allocate memory to preload the Video file!",
                                        "", false);
            // With interleaved audio the decoder is given the video's request, since that is the
            // one that brings the sound.
            if (mAudioRequestId == 0) mAudioRequestId = static_cast<int32_t>(mVideoRequestId);
        }
    }

    if (mSubtitlePath != nullptr) {
        OpenSideFile(mSubtitleStream, mSubtitlePath, mSubtitleSize, kSubtitleStreamBufferSize, "Subtitle Stream Buffer",
                     mSubtitleFilter, VyChunkSubtitleHeaderFilter, &mSubtitleChunkState, &mSubtitleRequest, mPreloadSubtitle,
                     "Subtitle Preload Buffer", "Failed to allocate memory to preload the subtitle file!",
                     " Failed to load the subtitle file during the preload!", &mSubtitleRequestId);
    }
    // The state advances even if no stream could be opened. Later steps test the tap pointers to
    // learn which streams exist.
    mState = STATE_FILES_OPENED;
}

// ---------------------------------------------------------------- prepare

bool MoviePlayer::WaitForChunk(TapStruct* tap, uint32_t requestId, bool wait) const {
    // Polls until the tap has bytes, and returns whether it has. With wait false it looks once and
    // returns. Every way out of the loop below the sleep asks for the bytes again, because data
    // may have arrived after the first look.
    for (;;) {
        if (Stream::GetGettableBytes(tap) != 0) return true;
        if (!wait) return false;
        Vy::Thread::Sleep(0);
        const int state = Stream::GetState(tap);
        if (state == Stream::STATE_STALLED) return Stream::GetGettableBytes(tap) != 0;
        // A request that has ended (or never started) brings nothing more.
        const int request = Stream::GetRequestStatus(tap, requestId);
        // An idle stream alone does not end the wait, since its request may still be queued and
        // about to start.
        if (state == Stream::STATE_IDLE && request != Stream::REQUESTSTATE_QUEUED &&
            request != Stream::REQUESTSTATE_ACTIVE)
            return Stream::GetGettableBytes(tap) != 0;
    }
}

// Returns false in one case: wait is false and the video header has not arrived. Nothing has
// changed by then, so the caller can simply try again. A call in the wrong state asserts and
// returns true, so true does not prove that this call prepared anything.
bool MoviePlayer::PreparePlayer(bool wait) {
    if (!Allowed("MoviePlayer::PreparePlayer", Bit(STATE_FILES_OPENED),
                 mState == STATE_CREATED ? "need to call MoviePlayer::OpenFiles\n" : "MoviePlayer already prepared\n"))
        return true;

    if (mVideoStream.firstTap != nullptr) {
        TapStruct* headerTap = mVideoStream.headerTap;
        if (!wait && Stream::GetGettableBytes(headerTap) == 0) return false;
        // A null header means the stream ended without one. The video is then not connected to the
        // decoder, but preparation continues.
        Stream::ChunkInfo* header = WaitForChunk(headerTap, mVideoRequestId, wait) ? Stream::GetChunk(headerTap) : nullptr;
        if (header != nullptr) {
            Stream::ReleaseChunk(headerTap, header);  // the parse has filled the header record
            // The frame rate is rate divided by scale: 30000 over 1001 gives about 29.97 frames
            // per second.
            float rate = 0.0f, scale = 0.0f;
            if (mIsAvi) {
                mWidth = mAviState.mainHeader.GetWidth();
                mHeight = mAviState.mainHeader.GetHeight();
                mFrameCount = mAviState.mainHeader.GetTotalFrames();
                rate = float(mAviState.videoHeader.rate);
                scale = float(mAviState.videoHeader.scale);
                mSampleRate = mAviState.audioFormat.samplesPerSec;
                mChannels = mAviState.audioFormat.channels;
                mBitsPerSample = mAviState.audioFormat.bitsPerSample;
                mHasVideo = mAviState.hasVideo;
                mHasAudio = mAviState.hasAudio;
            } else {
                mWidth = mParseData.header.GetWidth();
                mHeight = mParseData.header.GetHeight();
                mFrameCount = mParseData.header.GetNumFrames();
                rate = float(mParseData.header.GetRate());
                scale = float(mParseData.header.GetScale());
                mHasVideo = mParseData.headerSeen;
                // Audio from a separate file counts even if the movie itself has none.
                mHasAudio = mParseData.audioSeen || mAudioStream.firstTap != nullptr;
            }
            // A zero scale would make every frame number infinite.
            mFrameRate = scale != 0.0f ? rate / scale : 0.0f;
            mMovieDecoder->SetVideoDecoder(mVideoDecoder);
            // Remembers who reads the video tap. While this is false, Decode has to release the
            // chunks itself.
            mVideoHandedOver = mVideoDecoder != nullptr;
            mMovieRenderer->SetVideoRenderer(mVideoRenderer);
            // The decoder receives the first tap only; the header and rest taps of the stream
            // remain for Decode to drain.
            mMovieDecoder->SetVideoStreamTapHandle(mVideoStream.firstTap);
        }
    } else {
        // Without a video stream, a separate audio file is the only possible source of sound.
        mHasAudio = mAudioStream.firstTap != nullptr;
    }

    if (mHasAudio && mAudioTap != nullptr) {
        // The wait for audio, like the one for subtitles below, always blocks, even when the
        // caller passed wait as false.
        WaitForChunk(mAudioTap, mAudioStream.firstTap != nullptr ? mAudioFileRequestId : mVideoRequestId, true);
        mNumAudioTracks = 1;
        mMovieDecoder->SetAudioDecoder(mAudioDecoder);
        mMovieDecoder->SetAudioStreamTapHandle(mAudioTap, mAudioRequestId);
        mMovieRenderer->SetAudioRenderer(mAudioRenderer);
        // The audio decoder is the callback's context, so it must stay alive for as long as the
        // renderer can ask for sound.
        mMovieRenderer->SetAudioDecodeCallback(&MovieDecoder::AudioDecodeCallback, mAudioDecoder);
    }

    if (mSubtitleStream.firstTap != nullptr) {
        if (WaitForChunk(mSubtitleStream.firstTap, mSubtitleRequestId, true)) {
            mMovieDecoder->SetSubtitleDecoder(mSubtitleDecoder);
            mMovieDecoder->SetSubtitleStreamTapHandle(mSubtitleStream.firstTap);
        }
    }

    VY_ASSERT_MSG(mVideoDecoder != NULL, "MoviePlayer::PreparePlayer: no video decoder set\n");
    VY_ASSERT_MSG(mVideoRenderer != NULL, "MoviePlayer::PreparePlayer: no video renderer set\n");
    // The format has to be known first, because the renderer's buffer count depends on it. Without
    // a decoder or renderer the fallbacks are no format and one buffer.
    const VideoFormat format = mVideoDecoder != nullptr ? mVideoDecoder->GetVideoFormat() : VideoRenderable::VIDEOFORMAT_NONE;
    const unsigned numBuffers = mVideoRenderer != nullptr ? mVideoRenderer->GetNumDataBuffers(format) : 1;

    // Runs after the taps and decoders have been handed over.
    mMovieDecoder->PrepareDecoder(mWidth, mHeight, mFrameCount, mSampleRate, mChannels, mBitsPerSample,
                                  mVideoDecodeThreadProcessor, mNumVideoRenderables, numBuffers);
    // Lets the renderer give finished renderables back to the decoder. This link is why the
    // renderer is shut down and destroyed first.
    mMovieRenderer->SetReleaseVideoRenderableCallback(&MovieDecoder::ReleaseVideoRenderable, mMovieDecoder);
    mMovieRenderer->PrepareRenderer(mWidth, mHeight, mSampleRate, mChannels);
    // ComputeFrameNumber adds this delay to the clock, so it is fetched as soon as the renderer is
    // prepared.
    mVideoAudioDelay = mMovieRenderer->GetVideoAudioDelay();
    mState = STATE_PREPARED;
    return true;
}

// ------------------------------------------------------------------ play

int MoviePlayer::ComputeFrameNumber() {
    const float time = mMovieTimer->GetTime() + mVideoAudioDelay;
    // The clock is in milliseconds: 2000 ms at 30 frames per second gives frame 60. The float
    // constant lies slightly above one thousandth, so such exact products do not fall just below
    // the whole number and lose a frame in the cast.
    const double frame = double(time) * (double(mFrameRate) * double(0.001f));
    // Out-of-range clock readings must not overflow the conversion.
    if (!(frame > -2147483648.0)) return frame != frame ? 0 : INT32_MIN;
    if (frame >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(frame);
}

// Releases at most one chunk per call, so an unread tap empties gradually, one chunk for each
// Decode.
void MoviePlayer::DrainOne(TapStruct* tap) {
    if (tap == nullptr) return;
    if (Stream::ChunkInfo* chunk = Stream::GetChunk(tap)) Stream::ReleaseChunk(tap, chunk);
}

// Picks the frame for the current time and lets the movie decoder choose the picture and subtitle,
// which stay in members for the next Render. It then empties the taps nobody else reads, so that
// their chunks do not pile up in the stream buffers.
void MoviePlayer::Decode() {
    if (!AllowedPlaying("MoviePlayer::Decode")) return;
    mCurrentFrame = ComputeFrameNumber();
    mMovieDecoder->Decode(mCurrentFrame, &mCurrentVideoRenderable, &mSubtitleRenderable);

    // Nobody else reads the video tap when the movie decoder has no video decoder.
    if (!mVideoHandedOver) DrainOne(mVideoStream.firstTap);
    // As with video, the sound has no other reader when there is no audio decoder.
    if (mAudioDecoder == nullptr) DrainOne(mAudioTap);
    if (mVideoDataTap != nullptr) {
        // One data chunk is delivered per call. It is released right after the callback, which
        // must copy whatever it wants to keep.
        if (Stream::ChunkInfo* chunk = Stream::GetChunk(mVideoDataTap)) {
            if (mDataCallbackFunc != nullptr)
                mDataCallbackFunc(chunk->pData, chunk->size, mDataCallbackUserData);
            else
                VY_ASSERT_MSG(false, "MoviePlayer::Decode: mDataCallbackFunc is NULL\n");
            Stream::ReleaseChunk(mVideoDataTap, chunk);
        }
    }
    DrainOne(mVideoStream.headerTap);
    DrainOne(mVideoStream.restTap);
    DrainOne(mAudioStream.headerTap);
    DrainOne(mAudioStream.restTap);
    DrainOne(mSubtitleStream.headerTap);
    DrainOne(mSubtitleStream.restTap);
}

void MoviePlayer::Render() {
    if (!AllowedPlaying("MoviePlayer::Render")) return;
    // The first Render starts the clock, not PreparePlayer, so time spent between the two does not
    // skip frames.
    if (mState == STATE_PREPARED) {
        mState = STATE_PLAYING;
        mMovieTimer->Start();
        mMovieRenderer->Begin();
    }
    // Without a current picture the previous number is kept, so the end test below still works.
    if (mCurrentVideoRenderable != nullptr) mLastRenderedFrame = mCurrentVideoRenderable->GetFrameNumber();
    mMovieRenderer->Render(mCurrentVideoRenderable, &mSubtitleRenderable);
    Vy::Thread::Sleep(0);

    const bool audioWaiting = mAudioTap != nullptr && Stream::GetGettableBytes(mAudioTap) != 0;
    const bool dataWaiting = mVideoDataTap != nullptr && Stream::GetGettableBytes(mVideoDataTap) != 0;
    // Frames count from zero, so a movie of 300 frames ends after frame 299. Waiting audio or data
    // chunks hold the end back until they are consumed. The sum is done in 64 bits so that adding
    // one cannot overflow.
    if (int64_t(mLastRenderedFrame) + 1 == int64_t(mFrameCount) && !audioWaiting && !dataWaiting)
        mState = STATE_FINISHED;
}

void MoviePlayer::Pause() {
    if (!AllowedPlaying("MoviePlayer::Pause")) return;
    // Pausing leaves mState alone, so Decode and Render are still accepted while the clock stands.
    mMovieRenderer->Pause();
    mMovieTimer->Pause();
}

void MoviePlayer::UnPause() {
    if (!AllowedPlaying("MoviePlayer::UnPause")) return;
    mMovieRenderer->UnPause();
    mMovieTimer->UnPause();
}

// Answers true once for each new highest frame. With the highest frame at 9, readings of 10, 10,
// 12 and 11 give true, false, true and false: skipped frames are not reported later, and a clock
// that steps back reports nothing. It makes no state check, hence the test for a missing timer.
bool MoviePlayer::IsNewFrameDue() {
    if (mMovieTimer == nullptr) return false;
    mCurrentFrame = ComputeFrameNumber();
    if (mCurrentFrame <= mHighestFrame) return false;
    mHighestFrame = mCurrentFrame;
    return true;
}

// The order matters. Renderer and decoder stop first because they use the taps, then the streams
// are destroyed, and only then is the memory freed that the streams were built on or read from.
// The null checks cover a player whose construction failed.
void MoviePlayer::Shutdown() {
    if (mState == STATE_SHUTDOWN) return;  // streams and buffers are gone already
    if (mMovieRenderer != nullptr) mMovieRenderer->Shutdown();
    if (mMovieDecoder != nullptr) mMovieDecoder->Shutdown();
    // Cleared so that GetCurrentFrame does not follow a pointer into a decoder that has been shut
    // down.
    mCurrentVideoRenderable = nullptr;
    for (FileStream* stream : {&mAudioStream, &mVideoStream, &mSubtitleStream}) {
        // Destroying through the first tap ends the whole stream, so the other taps are just set
        // to null.
        if (stream->firstTap != nullptr) Stream::Destroy(stream->firstTap);
        stream->firstTap = stream->headerTap = stream->restTap = nullptr;
    }
    // These two point at taps of the streams destroyed above and must not be destroyed again.
    mAudioTap = nullptr;
    mVideoDataTap = nullptr;
    FreeBlock(&mVideoStream.buffer);
    FreeBlock(&mSubtitleStream.buffer);
    FreeBlock(&mAudioStream.buffer);
    FreeBlock(&mSubtitleStream.preload);
    FreeBlock(&mVideoStream.preload);
    FreeBlock(&mAudioStream.preload);
    mState = STATE_SHUTDOWN;
}

// Returns 0 both for the first frame and when there is no picture yet.
int MoviePlayer::GetCurrentFrame() const {
    return mCurrentVideoRenderable != nullptr ? mCurrentVideoRenderable->GetFrameNumber() : 0;
}

// Returns -1 when no video stream exists, which keeps that case apart from a size of zero.
int MoviePlayer::GetVideoStreamBufferSize() const {
    return mVideoStream.firstTap != nullptr ? int(Stream::GetBufferSize(mVideoStream.firstTap)) : -1;
}

int MoviePlayer::GetVideoStreamBufferedBytes() const {
    return mVideoStream.firstTap != nullptr ? int(Stream::GetBufferedBytes(mVideoStream.firstTap)) : -1;
}

}  // namespace qv::movie
