// VideoRenderable: one frame buffer set. It circulates between the movie
// decoder's pools, the decode thread, the host's renderable operations and
// the video renderer. Written by the decode thread between BeginDecode and
// EndDecode, read by the game thread only once it is in the filled pool;
// its fields carry no lock of their own.
#pragma once

#include <atomic>
#include <cstdint>

namespace qv::movie {

class VideoRenderable {
  public:
    enum VideoFormat : uint32_t {
        VIDEOFORMAT_YV12 = 0,           // Y plane, then two quarter-size chroma planes
        VIDEOFORMAT_YV12_BORDER48 = 1,  // as YV12, 48 extra pixels on every side
        VIDEOFORMAT_PACKED24 = 2,       // 3 bytes per pixel
        VIDEOFORMAT_ARGB32 = 3,         // 4 bytes per pixel
        VIDEOFORMAT_NONE = 4,
    };
    static constexpr uint32_t kValidTag = 0x37047734;
    static constexpr unsigned kMaxDataBufs = 3;

    VideoRenderable();
    ~VideoRenderable();
    VideoRenderable(const VideoRenderable&) = delete;
    VideoRenderable& operator=(const VideoRenderable&) = delete;

    bool CheckValidity() const { return mValidTag == kValidTag; }

    void* GetDataBuf(unsigned index) const { return mDataBufs[index]; }
    void SetDataBuf(void* buffer, unsigned index) { mDataBufs[index] = buffer; }
    uint32_t GetDataBufSize(unsigned index) const { return mDataBufSizes[index]; }
    void SetDataBufSize(uint32_t size, unsigned index) { mDataBufSizes[index] = size; }
    uint32_t GetPitch(unsigned index) const { return mPitches[index]; }
    void SetPitch(uint32_t pitch, unsigned index) { mPitches[index] = pitch; }
    uint32_t GetNumDataBufs() const { return mNumDataBufs; }
    void SetNumDataBufs(uint32_t count) { mNumDataBufs = count; }
    uint32_t GetWidth() const { return mWidth; }
    void SetWidth(uint32_t width) { mWidth = width; }
    uint32_t GetHeight() const { return mHeight; }
    void SetHeight(uint32_t height) { mHeight = height; }
    VideoFormat GetFormat() const { return mFormat; }
    void SetFormat(VideoFormat format) { mFormat = format; }
    int32_t GetFrameNumber() const { return mFrameNumber.load(std::memory_order_relaxed); }
    void SetFrameNumber(int32_t frame) { mFrameNumber.store(frame, std::memory_order_relaxed); }
    bool IsDecoded() const { return mDecoded.load(std::memory_order_acquire); }
    void SetDecoded(bool decoded) { mDecoded.store(decoded, std::memory_order_release); }
    bool IsRepeatFrame() const { return mRepeatFrame; }
    void SetRepeatFrame(bool repeat) { mRepeatFrame = repeat; }
    // The rows are stored bottom row first; the renderer draws them upright.
    bool IsStoredBottomUp() const { return mStoredBottomUp; }
    void SetStoredBottomUp(bool bottomUp) { mStoredBottomUp = bottomUp; }
    bool IsDecodeStarted() const { return mDecodeStarted; }
    void SetDecodeStarted(bool started) { mDecodeStarted = started; }

    int32_t GetUseCount() const { return mUseCount; }
    void IncrementUseCount() { ++mUseCount; }
    void DecrementUseCount();

    // Buffer sizes for frames of `format` in 1 or 3 buffers; writes nothing
    // for a format above 3 or a count the format cannot use.
    static void GetDataBufSizes(unsigned width, unsigned height, VideoFormat format, unsigned numBuffers,
                                unsigned sizes[3]);
    // The whole frame in one buffer; 0 for other formats.
    static unsigned GetFrameDataSize(unsigned width, unsigned height, VideoFormat format);

  private:
    uint32_t mValidTag = kValidTag;  // cleared by the destructor
    void* mDataBufs[kMaxDataBufs] = {};
    uint32_t mDataBufSizes[kMaxDataBufs] = {};
    uint32_t mPitches[kMaxDataBufs] = {};
    uint32_t mWidth = 0;   // buffers' width at prepare, the picture's once decoded
    uint32_t mHeight = 0;
    VideoFormat mFormat = VIDEOFORMAT_NONE;
    // The game thread renumbers filled renderables while the decode thread
    // inserts by frame number, and a video decoder may complete a picture
    // after its Decode returned: these two fields are atomic.
    std::atomic<int32_t> mFrameNumber{0};  // -1 while a decode is in progress
    uint32_t mNumDataBufs = 0;
    int32_t mUseCount = 0;  // holders outside the pools (the renderer)
    std::atomic<bool> mDecoded{false};
    bool mRepeatFrame = false;  // the chunk had no picture: the previous one stands
    bool mDecodeStarted = false;
    bool mStoredBottomUp = false;
};

// One decoded audio block. No component fills it: the audio path plays the
// host's legacy stream directly; only the five words' start values are fixed.
class AudioRenderable {
  public:
    AudioRenderable() = default;
    uint32_t mWords[5] = {0, 0, 0, 0, 1};
};

// The player's subtitle record, passed to the subtitle decoder and renderer;
// the words past the first five and before the last belong to them.
class SubtitleRenderable {
  public:
    SubtitleRenderable() = default;
    int32_t mWords[14] = {0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace qv::movie
