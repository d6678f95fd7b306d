// Hand-written components for the decoder and player tests: a video decoder
// fed picture by picture from the test (thread-safe: the decode thread
// pulls), and renderable operations that allocate real buffers.
#pragma once

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/movie/moviedecoder/movie_interfaces.h"

namespace movietest {

using qv::movie::VideoFormat;
using qv::movie::VideoRenderable;

// Each "picture" is one byte value written over the whole first buffer;
// an empty picture is a repeat of the previous one.
class FakeVideoDecoder : public qv::movie::IVideoDecoder {
  public:
    // Lies outside the byte values 0 to 255, so it can't be taken for a picture.
    static constexpr int kRepeat = -1;
    explicit FakeVideoDecoder(VideoRenderable::VideoFormat format = VideoRenderable::VIDEOFORMAT_YV12)
        : mFormat(format) {}

    // May be called from the test's thread while another thread decodes; the lock guards the queue
    // they share.
    void Feed(int value) {
        std::lock_guard<std::mutex> lock(mMutex);
        mPictures.push_back(value);
    }
    void Init(Vy::Allocator::ICoreAllocator*, unsigned width, unsigned height) override {
        mWidth = width;
        mHeight = height;
        ++inits;
    }
    void Shutdown() override { ++shutdowns; }
    VideoFormat GetVideoFormat() override { return mFormat; }
    void SetStreamTapHandle(qv::movie::StreamTap* tap) override { this->tap = tap; }
    // Takes the next fed picture and fills the renderable. With nothing queued it returns false,
    // leaves the renderable alone and keeps the next frame number, so the same frame can be asked
    // for again.
    bool Decode(int frameNumber, VideoRenderable* renderable) override {
        int value;
        {
            // Held for the queue access only; filling the buffer needs no lock.
            std::lock_guard<std::mutex> lock(mMutex);
            if (mPictures.empty()) {
                ++misses;
                return false;
            }
            value = mPictures.front();
            mPictures.pop_front();
        }
        // A wrong number is counted but still decoded. mNext moves on by one in any case, so after
        // 0, a request for 2 and then 3 counts both as out of order.
        if (frameNumber != mNext) ++outOfOrder;
        ++mNext;
        renderable->SetFrameNumber(frameNumber);
        if (value == kRepeat) {
            // The buffer and the size are left untouched; the flag alone says that the previous
            // picture stays up.
            renderable->SetRepeatFrame(true);
        } else {
            renderable->SetRepeatFrame(false);
            // Fills the first buffer to its full size; further plane buffers are not written.
            std::memset(renderable->GetDataBuf(0), value, renderable->GetDataBufSize(0));
            renderable->SetWidth(mWidth);
            renderable->SetHeight(mHeight);
        }
        renderable->SetDecoded(true);
        return true;
    }
    int GetNextFrameNumber() override { return mNext; }

    // Atomic, so that a test can read the counts while the decode thread is still running.
    std::atomic<int> inits{0}, shutdowns{0}, misses{0}, outOfOrder{0};
    qv::movie::StreamTap* tap = nullptr;

  private:
    VideoRenderable::VideoFormat mFormat;
    std::mutex mMutex;
    std::deque<int> mPictures;
    std::atomic<int> mNext{0};
    unsigned mWidth = 0, mHeight = 0;
};

class FakeRenderableOperations : public qv::movie::IVideoRenderableOperations {
  public:
    // Needs Init first, as the buffers come from the allocator stored there, and handles at most
    // three of them.
    void Prepare(VideoRenderable* r, unsigned width, unsigned height, VideoFormat format, unsigned numBuffers) override {
        unsigned sizes[3] = {0, 0, 0};
        VideoRenderable::GetDataBufSizes(width, height, format, numBuffers, sizes);
        for (unsigned i = 0; i < numBuffers; ++i) {
            // A size of 0 still allocates one byte, so the buffer pointer is a real block, while
            // the recorded size stays 0.
            r->SetDataBuf(mAllocator->Alloc(sizes[i] > 0 ? sizes[i] : 1, "frame buffer", 0, 16), i);
            r->SetDataBufSize(sizes[i], i);
        }
        r->SetNumDataBufs(numBuffers);
        // Relies on the order of the enum: the formats up to this one are taken as planar with one
        // byte per luma sample.
        const bool yuv = format <= VideoRenderable::VIDEOFORMAT_YV12_BORDER48;
        // For a width of 64 the pitch is 64 for the planar formats, 192 for PACKED24 and 256 for
        // the others.
        r->SetPitch(yuv ? width : (format == VideoRenderable::VIDEOFORMAT_PACKED24 ? 3 : 4) * width, 0);
        r->SetPitch(width / 2, 1);
        r->SetPitch(width / 2, 2);
        r->SetWidth(width);
        r->SetHeight(height);
        r->SetFormat(format);
        prepared.push_back({width, height});
    }
    void Init(Vy::Allocator::ICoreAllocator* allocator) override { mAllocator = allocator; }
    void Shutdown() override { ++shutdowns; }
    // Frees as many buffers as Prepare recorded. The pointers are cleared so that no freed block
    // stays reachable, and the format goes back to NONE.
    void Release(VideoRenderable* r) override {
        for (unsigned i = 0; i < r->GetNumDataBufs(); ++i) {
            mAllocator->Free(r->GetDataBuf(i), 0);
            r->SetDataBuf(nullptr, i);
        }
        r->SetFormat(VideoRenderable::VIDEOFORMAT_NONE);
        ++releases;
    }
    void BeginDecode(VideoRenderable*) override { ++begins; }
    void EndDecode(VideoRenderable*) override { ++ends; }

    struct Size {
        unsigned width, height;
    };
    std::vector<Size> prepared;
    std::atomic<int> shutdowns{0}, releases{0}, begins{0}, ends{0};

  private:
    Vy::Allocator::ICoreAllocator* mAllocator = nullptr;
};

// Draws nothing; records what it was given and releases it at once.
class RecordingVideoRenderer : public qv::movie::IVideoRenderer {
  public:
    // The buffer count is what GetNumDataBuffers reports, so a test can choose between one block
    // and separate planes.
    explicit RecordingVideoRenderer(unsigned buffers = 1) : mBuffers(buffers) {}
    void Init(Vy::Allocator::ICoreAllocator*, unsigned width, unsigned height) override {
        this->width = width;
        this->height = height;
    }
    unsigned GetNumDataBuffers(VideoFormat) override { return mBuffers; }
    float GetLatency() override { return 0.0f; }
    void SetReleaseVideoRenderableCallback(qv::movie::ReleaseVideoRenderableFunc callback, void* context) override {
        mRelease = callback;
        mContext = context;
    }
    void SetPositionX(float) override {}
    void SetPositionY(float) override {}
    void SetPositionZ(float) override {}
    float GetPositionX() override { return 0; }
    float GetPositionY() override { return 0; }
    float GetPositionZ() override { return 0; }
    void SetScaleX(float) override {}
    void SetScaleY(float) override {}
    float GetScaleX() override { return 1; }
    float GetScaleY() override { return 1; }
    // A null renderable counts as a render but records no frame, so renders can be larger than
    // frames.size(). The release callback must be set before the first frame that is not null.
    void Render(VideoRenderable* r) override {
        ++renders;
        if (r == nullptr) return;
        frames.push_back(r->GetFrameNumber());
        // One byte stands for the picture, since FakeVideoDecoder fills the whole buffer with a
        // single value.
        luma.push_back(*static_cast<const uint8_t*>(r->GetDataBuf(0)));
        // Must come last: after the release the renderable belongs to its owner again and its
        // buffer may be reused or freed.
        mRelease(r, mContext);
    }

    unsigned width = 0, height = 0;
    int renders = 0;
    std::vector<int> frames;
    std::vector<uint8_t> luma;

  private:
    unsigned mBuffers;
    qv::movie::ReleaseVideoRenderableFunc mRelease = nullptr;
    void* mContext = nullptr;
};

}  // namespace movietest
