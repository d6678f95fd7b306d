// A video decoder component over libavcodec's FFV1 (the codec that both
// encodes and decodes here), and an encoder that makes its chunks in the
// test. Pictures are YUV 4:2:0; the decoder writes them into one block
// (planes back to back) or three plane buffers at the renderable's pitches.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/filesys/stream.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "engine/movie/vychunk/vychunk_parse.h"

namespace movietest {

using qv::movie::VideoRenderable;

// Encodes flat test pictures: every Y byte is `value`, chroma 128.
class Ffv1Encoder {
  public:
    // The parameters must be set before avcodec_open2, which fixes them for the encoder. The frame
    // likewise needs its format and size before its buffers can be allocated.
    Ffv1Encoder(int width, int height) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        mContext = avcodec_alloc_context3(codec);
        mContext->width = width;
        mContext->height = height;
        mContext->pix_fmt = AV_PIX_FMT_YUV420P;
        mContext->time_base = AVRational{1, 25};
        // Makes each picture a keyframe, so a chunk can be decoded without the ones before it.
        mContext->gop_size = 1;
        // A single thread adds no frame delay, so Encode can expect the packet right after sending
        // its frame.
        mContext->thread_count = 1;
        // Reports only whether the encoder opened; a test should check it before using the chunks.
        ok = avcodec_open2(mContext, codec, nullptr) == 0;
        mFrame = av_frame_alloc();
        mFrame->format = AV_PIX_FMT_YUV420P;
        mFrame->width = width;
        mFrame->height = height;
        av_frame_get_buffer(mFrame, 0);
        mPacket = av_packet_alloc();
    }
    ~Ffv1Encoder() {
        av_packet_free(&mPacket);
        av_frame_free(&mFrame);
        avcodec_free_context(&mContext);
    }
    // Returns the packet of one flat picture, or an empty vector when the encoder takes no frame
    // or gives no packet.
    std::vector<uint8_t> Encode(uint8_t value) {
        // The encoder may still hold a reference to the last picture's buffers; this gives the
        // frame its own copy before it is overwritten.
        av_frame_make_writable(mFrame);
        // Goes row by row, because linesize can be larger than the width.
        for (int y = 0; y < mFrame->height; ++y) std::memset(mFrame->data[0] + y * mFrame->linesize[0], value, mFrame->width);
        // The chroma planes are half size rounded up: a height of 5 has 3 chroma rows.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < (mFrame->height + 1) / 2; ++y)
                std::memset(mFrame->data[p] + y * mFrame->linesize[p], 128, (mFrame->width + 1) / 2);
        mFrame->pts = mPts++;
        std::vector<uint8_t> out;
        if (avcodec_send_frame(mContext, mFrame) != 0) return out;
        if (avcodec_receive_packet(mContext, mPacket) == 0) {
            // The bytes are copied out before the unref, which gives up the packet's data.
            out.assign(mPacket->data, mPacket->data + mPacket->size);
            av_packet_unref(mPacket);
        }
        return out;
    }
    // Filled in when the encoder is opened; meant for the constructor of Ffv1VideoDecoder, which
    // hands it to its own codec context.
    std::vector<uint8_t> Extradata() const {
        return std::vector<uint8_t>(mContext->extradata, mContext->extradata + mContext->extradata_size);
    }
    bool ok = false;

  private:
    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    int64_t mPts = 0;
};

// The video decoder component: one chunk of the video tap per frame.
class Ffv1VideoDecoder : public qv::movie::IVideoDecoder {
  public:
    explicit Ffv1VideoDecoder(std::vector<uint8_t> extradata = {}) : mExtradata(std::move(extradata)) {}
    // Shutdown may already have run. The libav free functions null the pointers they are given, so
    // a second run frees nothing, though it still adds to shutdowns.
    ~Ffv1VideoDecoder() override { Shutdown(); }

    void Init(Vy::Allocator::ICoreAllocator*, unsigned width, unsigned height) override {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FFV1);
        mContext = avcodec_alloc_context3(codec);
        mContext->width = int(width);
        mContext->height = int(height);
        mContext->pix_fmt = AV_PIX_FMT_YUV420P;
        mContext->thread_count = 1;
        if (!mExtradata.empty()) {
            // Has to come from libav's allocator, since avcodec_free_context frees it, and has to
            // carry zeroed padding, as the library may read past the end. It is set before
            // avcodec_open2, which reads it.
            mContext->extradata = static_cast<uint8_t*>(av_mallocz(mExtradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(mContext->extradata, mExtradata.data(), mExtradata.size());
            mContext->extradata_size = int(mExtradata.size());
        }
        avcodec_open2(mContext, codec, nullptr);
        mFrame = av_frame_alloc();
        mPacket = av_packet_alloc();
    }
    void Shutdown() override {
        if (mPacket != nullptr) av_packet_free(&mPacket);
        if (mFrame != nullptr) av_frame_free(&mFrame);
        if (mContext != nullptr) avcodec_free_context(&mContext);
        ++shutdowns;
    }
    qv::movie::VideoFormat GetVideoFormat() override { return VideoRenderable::VIDEOFORMAT_YV12; }
    void SetStreamTapHandle(qv::movie::StreamTap* tap) override { mTap = tap; }
    // Takes one chunk from the tap per call. False means that no tap is set or no chunk is ready,
    // and the frame number has then not advanced. Once a chunk is taken the result is true, even
    // when it could not be decoded.
    bool Decode(int frameNumber, VideoRenderable* r) override {
        using qv::core::filesys::Stream;
        Stream::ChunkInfo* chunk = mTap != nullptr ? Stream::GetChunk(mTap) : nullptr;
        if (chunk == nullptr) return false;
        // Counted only, not refused; the chunk is decoded under the number that was asked for.
        if (frameNumber != mNext) ++outOfOrder;
        ++mNext;
        // An empty chunk stands for a repeated picture and never reaches the codec. It still has
        // to be released to the tap.
        if (qv::movie::VyChunkIsEmptyVideoChunk(chunk->pData, chunk->size)) {
            Stream::ReleaseChunk(mTap, chunk);
            r->SetRepeatFrame(true);
            r->SetFrameNumber(frameNumber);
            r->SetDecoded(true);
            return true;
        }
        // The codec may read beyond the packet's end, and the chunk promises no padding, so the
        // data is copied into a larger, zeroed buffer.
        std::vector<uint8_t> packet(chunk->size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(packet.data(), chunk->pData, chunk->size);
        // The copy is complete, so the chunk can go back before decoding starts, and no later path
        // has to release it.
        Stream::ReleaseChunk(mTap, chunk);
        mPacket->data = packet.data();
        // The padding is not part of the packet: a chunk of 100 bytes gives a size of 100.
        mPacket->size = int(packet.size() - AV_INPUT_BUFFER_PADDING_SIZE);
        // Expects one frame out for each packet in, which the single thread and the keyframe-only
        // chunks of Ffv1Encoder allow.
        const bool decoded = avcodec_send_packet(mContext, mPacket) == 0 && avcodec_receive_frame(mContext, mFrame) == 0;
        // The packet only borrowed the local vector; without this it would keep a dangling pointer
        // after the return.
        mPacket->data = nullptr;
        mPacket->size = 0;
        if (!decoded) {
            ++errors;
            r->SetRepeatFrame(true);  // an undecodable picture keeps the previous one up
        } else {
            CopyPlanes(r);
            r->SetRepeatFrame(false);
        }
        r->SetFrameNumber(frameNumber);
        r->SetDecoded(true);
        return true;
    }
    int GetNextFrameNumber() override { return mNext; }

    int outOfOrder = 0;
    int errors = 0;
    int shutdowns = 0;

  private:
    // Copies the decoded planes into whichever layout the renderable has. With three buffers each
    // plane uses its own pointer and pitch; otherwise all of them share the first buffer.
    void CopyPlanes(VideoRenderable* r) {
        const int w = mFrame->width, h = mFrame->height;
        uint8_t* block = static_cast<uint8_t*>(r->GetDataBuf(0));
        uint8_t* planes[3];
        uint32_t pitches[3];
        if (r->GetNumDataBufs() == 3) {
            for (int p = 0; p < 3; ++p) {
                planes[p] = static_cast<uint8_t*>(r->GetDataBuf(p));
                pitches[p] = r->GetPitch(p);
            }
        } else {
            const uint32_t pitch = r->GetPitch(0);
            planes[0] = block;
            // Offsets follow the renderable's pitch and height, not the picture's width. With
            // pitch 64 and height 32, the second plane starts at 64 * 32 = 2048 and the third at
            // 2048 + 32 * 16 = 2560.
            planes[1] = block + pitch * r->GetHeight();
            planes[2] = planes[1] + (pitch / 2) * (r->GetHeight() / 2);
            pitches[0] = pitch;
            pitches[1] = pitches[2] = pitch / 2;
        }
        for (int p = 0; p < 3; ++p) {
            // Plane 0 is full size and the other two are half size rounded up, so a width of 5
            // copies 3 chroma bytes per row.
            const int pw = p == 0 ? w : (w + 1) / 2, ph = p == 0 ? h : (h + 1) / 2;
            for (int y = 0; y < ph; ++y)
                std::memcpy(planes[p] + y * pitches[p], mFrame->data[p] + y * mFrame->linesize[p], pw);
        }
        // Set after the copy, because the plane offsets above were worked out from the height the
        // renderable had before.
        r->SetWidth(uint32_t(w));
        r->SetHeight(uint32_t(h));
        r->SetFormat(VideoRenderable::VIDEOFORMAT_YV12);
    }

    // Kept for the life of the decoder, as Init makes a new copy of it for each codec context.
    std::vector<uint8_t> mExtradata;
    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;
    AVPacket* mPacket = nullptr;
    // Not owned: the tap is only used to get and release chunks, and Shutdown leaves it alone.
    qv::movie::StreamTap* mTap = nullptr;
    int mNext = 0;
};

}  // namespace movietest
