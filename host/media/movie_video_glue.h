// The movie library's video plug-ins of the host: the VP6 decoder over the
// decoder kit, the renderable operations that own the frame buffers, and the
// renderer that turns each frame into a texture raster drawn as one 2D
// immediate-mode quad.
//
// Threads: the movie library calls the decoder from its decode thread and
// the renderer and the renderable operations from the thread that renders.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "platform/vp6/vp6_kit.h"

namespace qv::graphics {
class CompiledState;
class Raster;
}  // namespace qv::graphics

namespace qv::movie {

class VideoDecoder_Vp6 final : public IVideoDecoder {
 public:
  // Format 1 (YV12 with the 48-pixel border) or 0; any other becomes 0.
  explicit VideoDecoder_Vp6(uint32_t format);
  ~VideoDecoder_Vp6() override;

  void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) override;
  void Shutdown() override;
  VideoFormat GetVideoFormat() override { return mVideoFormat; }
  void SetStreamTapHandle(StreamTap* tap) override { mpTap = tap; }
  bool Decode(int frameNumber, VideoRenderable* renderable) override;
  int GetNextFrameNumber() override { return mFrameNumber; }

 private:
  void TransferFrame(const platform::vp6::Frame& frame, VideoRenderable* renderable) const;

  Vy::Allocator::ICoreAllocator* mpAllocator = nullptr;
  StreamTap* mpTap = nullptr;
  int mFrameNumber = 0;
  unsigned mWidth = 0, mHeight = 0;
  platform::vp6::Decoder* mpInstance = nullptr;
  VideoFormat mVideoFormat;
};

}  // namespace qv::movie

namespace Voro {

class VideoRenderableOperations_Qv4 final : public qv::movie::IVideoRenderableOperations {
 public:
  void Prepare(qv::movie::VideoRenderable* renderable, unsigned width, unsigned height,
               qv::movie::VideoFormat format, unsigned numBuffers) override;
  // Keeps the allocator given; the buffers come from the engine's default one.
  void Init(Vy::Allocator::ICoreAllocator* allocator) override;
  void Shutdown() override {}
  void Release(qv::movie::VideoRenderable* renderable) override;
  void BeginDecode(qv::movie::VideoRenderable*) override {}
  void EndDecode(qv::movie::VideoRenderable*) override {}

 private:
  Vy::Allocator::ICoreAllocator* mpGivenAllocator = nullptr;
  Vy::Allocator::ICoreAllocator* mpAllocator = nullptr;
  unsigned mNumBuffers = 0;
};

class VideoRenderer_Qv4 final : public qv::movie::IVideoRenderer {
 public:
  // `compiledState` is borrowed (immediate mode's 2D coloured and textured
  // triangle strips); its texture stage 0 takes the frame's raster.
  VideoRenderer_Qv4(Vy::Allocator::ICoreAllocator* allocator, qv::graphics::CompiledState* compiledState);
  ~VideoRenderer_Qv4() override;
  VideoRenderer_Qv4(const VideoRenderer_Qv4&) = delete;
  VideoRenderer_Qv4& operator=(const VideoRenderer_Qv4&) = delete;

  void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) override;
  unsigned GetNumDataBuffers(qv::movie::VideoFormat format) override { return format <= 3 ? 1u : 0u; }
  float GetLatency() override { return 0.0f; }
  void SetReleaseVideoRenderableCallback(qv::movie::ReleaseVideoRenderableFunc callback, void* context) override {
    mReleaseFunc = callback;
    mReleaseFuncContext = context;
  }
  void SetPositionX(float x) override;
  void SetPositionY(float y) override;
  void SetPositionZ(float z) override { mZ = z; }
  float GetPositionX() override { return mX; }
  float GetPositionY() override { return mY; }
  float GetPositionZ() override { return mZ; }
  void SetScaleX(float x) override { mScaleX = x; }
  void SetScaleY(float y) override { mScaleY = y; }
  float GetScaleX() override { return mScaleX; }
  float GetScaleY() override { return mScaleY; }
  void Render(qv::movie::VideoRenderable* renderable) override;

  qv::graphics::Raster* GetRaster() const { return mpRaster; }
  uint16_t GetTextureWidth() const { return mTextureWidth; }
  uint16_t GetTextureHeight() const { return mTextureHeight; }
  uint32_t GetRasterFormat() const { return mRasterFormat; }

 private:
  // Converts the frame into the raster; true when its rows must be drawn
  // flipped.
  bool ConvertIntoRaster(const qv::movie::VideoRenderable& renderable);
  void ReleaseRaster();

  Vy::Allocator::ICoreAllocator* mpAllocator;
  qv::graphics::CompiledState* mpCompiledState;
  qv::graphics::Raster* mpRaster = nullptr;
  qv::Resource mRasterMemory;
  qv::movie::ReleaseVideoRenderableFunc mReleaseFunc = nullptr;
  void* mReleaseFuncContext = nullptr;
  float mX = 0.0f, mY = 0.0f, mZ = 0.0f;
  float mScaleX = 1.0f, mScaleY = 1.0f;
  uint32_t mWidth = 0, mHeight = 0;
  uint16_t mTextureWidth = 0, mTextureHeight = 0;
  bool mbPow2;
  uint32_t mRasterFormat = 0;
};

// The smallest power of two at least n (1 below 2).
uint32_t NextPow2(uint32_t n);

// The frame's quad as a strip: (x0, y0), (x0, y1), (x1, y0), (x1, y1) with
// the picture's part of the texture; `flip` swaps the vertical texture
// coordinates (frames stored bottom-up are drawn upright).
struct VideoQuadVertex {
  int32_t x, y;
  float u, v;
};
void ComputeVideoQuad(float x, float y, float scaleX, float scaleY, uint32_t width, uint32_t height,
                      uint32_t textureWidth, uint32_t textureHeight, bool flip, VideoQuadVertex quad[4]);

}  // namespace Voro
