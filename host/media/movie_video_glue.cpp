/*
 * Carries a movie frame from compressed chunk to screen. Decode takes a chunk from the stream tap,
 * has the VP6 kit decode it, and TransferFrame copies the planes into a renderable whose buffers
 * Prepare allocates. The renderer's Render converts a renderable into a texture, hands it back
 * through the release function and draws a textured quad. Decoder and renderer share two
 * conventions: planes in a single buffer lie Y, U, V one after another, with or without a border,
 * and a bottom-up mark makes the quad swap its texture coordinates.
 */
#include "host/media/movie_video_glue.h"

#include <cstring>
#include <memory>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/filesys/stream.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/raster.h"
#include "engine/movie/vychunk/vychunk_parse.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/media/yuv_convert.h"

namespace qv::movie {
namespace {

using qv::core::filesys::Stream;
constexpr int kBorder = platform::vp6::kBorder;

// The context is the allocator that Init registers with the kit; KitFree has to get the same one
// back, so it must outlive the decoder instance.
void* KitAlloc(size_t size, void* context) {
  return static_cast<Vy::Allocator::ICoreAllocator*>(context)->Alloc(size, "VP6 decoder", 0, 16, 0);
}
void KitFree(void* block, void* context) { static_cast<Vy::Allocator::ICoreAllocator*>(context)->Free(block); }

void CopyRows(const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
              uint32_t rowBytes, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(destination + size_t(row) * destinationStride, source + size_t(row) * sourceStride, rowBytes);
}

}  // namespace

VideoDecoder_Vp6::VideoDecoder_Vp6(uint32_t format)
    : mVideoFormat(format == VideoRenderable::VIDEOFORMAT_YV12_BORDER48 ? VideoRenderable::VIDEOFORMAT_YV12_BORDER48
                                                                       : VideoRenderable::VIDEOFORMAT_YV12) {}

VideoDecoder_Vp6::~VideoDecoder_Vp6() { Shutdown(); }

// The allocator goes in before the kit starts, so that the decoder instance can be allocated from
// it; a null one leaves the kit's allocator as it was.
void VideoDecoder_Vp6::Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) {
  QV_ASSERT_MSG(allocator != nullptr, "allocator is NULL\n");
  QV_ASSERT_MSG(width != 0, "VideoDecoder_Vp6::Init: width is 0!\n");
  QV_ASSERT_MSG(height != 0, "VideoDecoder_Vp6::Init: height is 0!\n");
  mpAllocator = allocator;
  mWidth = width;
  mHeight = height;
  if (allocator != nullptr) platform::vp6::SetAllocator({KitAlloc, KitFree, allocator});
  platform::vp6::Init();
  mpInstance = platform::vp6::StartDecoder(int(width), int(height));
  QV_ASSERT_MSG(mpInstance != nullptr, "VideoDecoder_Vp6::Init: VP6_StartDecoder() failed");
}

// The destructor calls this too; the cleared instance makes a second call do nothing. The instance
// is stopped before the kit itself is shut down.
void VideoDecoder_Vp6::Shutdown() {
  if (mpInstance == nullptr) return;
  [[maybe_unused]] const bool stopped = platform::vp6::StopDecoder(mpInstance);
  QV_ASSERT_MSG(stopped, "VideoDecoder_Vp6::~VideoDecoder_Vp6: VP6_StopDecoder() failed");
  mpInstance = nullptr;
  platform::vp6::Shutdown();
}

// Takes at most one chunk per call. Without a chunk it returns false and keeps mFrameNumber, so
// the same frame can be asked for again; once a chunk is taken the count moves on even when
// decoding fails, which keeps frame numbers level with the stream.
bool VideoDecoder_Vp6::Decode(int frameNumber, VideoRenderable* renderable) {
  QV_ASSERT_MSG(renderable != nullptr, "VideoDecoder_Vp6::Decode: videoRenderable is NULL\n");
  if (renderable == nullptr) return false;
  QV_ASSERT_MSG(renderable->CheckValidity(), "VideoDecoder_Vp6::Decode: videoRenderable is invalid\n");
  QV_ASSERT_MSG(frameNumber == mFrameNumber, "frameNumber == mFrameNumber");
  QV_ASSERT_MSG(mpTap != nullptr, "mpTap");
  if (mpTap == nullptr) return false;
  Stream::ChunkInfo* chunk = Stream::GetChunk(mpTap);
  if (chunk == nullptr) return false;
  // The kit's frames are stored bottom-up.
  renderable->SetStoredBottomUp(true);
  // An empty chunk stands for a frame equal to the one before. It is marked as a repeat and as
  // decoded with no pixels written, and still counts as a frame.
  if (VyChunkIsEmptyVideoChunk(chunk->pData, chunk->size)) {
    Stream::ReleaseChunk(mpTap, chunk);
    renderable->SetRepeatFrame(true);
    renderable->SetFrameNumber(mFrameNumber);
    renderable->SetDecoded(true);
    ++mFrameNumber;
    return true;
  }
  renderable->SetRepeatFrame(false);
  // The kit needs no floating-point mode of its own on this platform: SSE
  // arithmetic has one precision.
  QV_ASSERT_MSG(mpInstance != nullptr, "mpInstance");
  // The chunk is released only after DecodeFrame has read its data, and on failure as well. The
  // picture is then fetched from the instance, not from the chunk.
  const int ret = platform::vp6::DecodeFrame(mpInstance, chunk->pData, int(chunk->size), int(mWidth), int(mHeight));
  QV_ASSERT_MSG(ret == 0, "ret==0");
  Stream::ReleaseChunk(mpTap, chunk);
  platform::vp6::Frame frame;
  const bool decoded = ret == 0 && platform::vp6::GetFrame(mpInstance, &frame);
  if (decoded) {
    TransferFrame(frame, renderable);
    renderable->SetFrameNumber(mFrameNumber);
    renderable->SetDecoded(true);
  }
  ++mFrameNumber;
  return decoded;
}

// The kit's block holds the Y, U and V planes in turn, each with its border. For 640 x 480 and a
// border of 48, Y is 736 x 576 = 423936 bytes, so U starts at 423936 and V a quarter of that
// further, at 529920.
void VideoDecoder_Vp6::TransferFrame(const platform::vp6::Frame& frame, VideoRenderable* renderable) const {
  const uint32_t W = uint32_t(frame.width), H = uint32_t(frame.height);
  const uint32_t borderedWidth = W + 2 * kBorder, borderedHeight = H + 2 * kBorder;
  const uint8_t* srcY = frame.block;
  const uint8_t* srcU = srcY + size_t(borderedWidth) * borderedHeight;
  const uint8_t* srcV = srcU + size_t(borderedWidth) * borderedHeight / 4;
  const bool oneBuffer = renderable->GetNumDataBufs() == 1;
  uint8_t* y = static_cast<uint8_t*>(renderable->GetDataBuf(0));
  const uint32_t strideY = renderable->GetPitch(0);
  const uint32_t strideU = oneBuffer ? strideY / 2 : renderable->GetPitch(1);
  const uint32_t strideV = oneBuffer ? strideY / 2 : renderable->GetPitch(2);

  if (renderable->GetFormat() != VideoRenderable::VIDEOFORMAT_YV12) {
    // When the frame has the size given to Init and goes into one buffer, the kit's block is
    // copied as it stands, planes and borders together. The pitch plays no part here; rows stay
    // packed at the bordered width.
    if (oneBuffer && mWidth == W && mHeight == H && y != nullptr) {
      const uint32_t whole = uint32_t(platform::vp6::BorderedSize(int(W), int(H)));
      std::memcpy(y, frame.block, whole);
      renderable->SetDataBufSize(whole, 0);
    } else {
      const uint32_t rowsY = borderedHeight;
      uint8_t* u = oneBuffer ? (y != nullptr ? y + size_t(strideY) * rowsY : nullptr)
                             : static_cast<uint8_t*>(renderable->GetDataBuf(1));
      uint8_t* v = oneBuffer ? (u != nullptr ? u + size_t(strideU) * (rowsY / 2) : nullptr)
                             : static_cast<uint8_t*>(renderable->GetDataBuf(2));
      QV_ASSERT_MSG((y != nullptr) && (u != nullptr) && (v != nullptr),
                    "Error in copying YUV frame buffers to videorenderables");
      if (y == nullptr || u == nullptr || v == nullptr) return;
      CopyRows(srcY, borderedWidth, y, strideY, borderedWidth, rowsY);
      CopyRows(srcU, borderedWidth / 2, u, strideU, W / 2 + kBorder, rowsY / 2);
      CopyRows(srcV, borderedWidth / 2, v, strideV, W / 2 + kBorder, rowsY / 2);
    }
    renderable->SetFormat(VideoRenderable::VIDEOFORMAT_YV12_BORDER48);
  } else {
    uint8_t* u = oneBuffer ? (y != nullptr ? y + size_t(strideY) * H : nullptr)
                           : static_cast<uint8_t*>(renderable->GetDataBuf(1));
    uint8_t* v = oneBuffer ? (u != nullptr ? u + size_t(strideU) * (H / 2) : nullptr)
                           : static_cast<uint8_t*>(renderable->GetDataBuf(2));
    QV_ASSERT_MSG((y != nullptr) && (u != nullptr) && (v != nullptr),
                  "Error in copying YUV frame buffers to videorenderables");
    if (y == nullptr || u == nullptr || v == nullptr) return;
    // Starts past the border rows above and the border columns on the left, so that only the
    // picture is copied. With 640 wide and a border of 48 that is 48 * 736 + 48 = 35376 bytes in;
    // chroma halves each factor, 24 * 368 + 24 = 8856.
    CopyRows(srcY + size_t(kBorder) * borderedWidth + kBorder, borderedWidth, y, strideY, W, H);
    const uint32_t chromaOffset = (kBorder / 2) * (borderedWidth / 2) + kBorder / 2;
    CopyRows(srcU + chromaOffset, borderedWidth / 2, u, strideU, W / 2, H / 2);
    CopyRows(srcV + chromaOffset, borderedWidth / 2, v, strideV, W / 2, H / 2);
    renderable->SetFormat(VideoRenderable::VIDEOFORMAT_YV12);
    if (oneBuffer) {
      renderable->SetDataBufSize(W * H * 3 / 2, 0);
    } else {
      renderable->SetDataBufSize(W * H, 0);
      renderable->SetDataBufSize(W * H / 4, 1);
      renderable->SetDataBufSize(W * H / 4, 2);
    }
  }
  renderable->SetWidth(W);
  renderable->SetHeight(H);
}

}  // namespace qv::movie

namespace Voro {

using qv::movie::VideoRenderable;

// Gives the smallest power of two not below n: 640 gives 1024, 512 stays 512, and 0 or 1 gives 1.
// n may be at most 2147483648, the largest power a uint32_t can hold.
uint32_t NextPow2(uint32_t n) {
  if (n < 2) return 1;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Truncates the corner to whole pixels first and measures the far edge from there: x 10.7 with
// width 640 and scale 0.5 spans 10 to 330. Texture coordinates stop where the picture ends, so 640
// in a 1024 wide texture gives u1 0.625. flip swaps top and bottom v to turn a bottom-up picture
// upright. The corners run top left, bottom left, top right, bottom right, the order a triangle
// strip needs.
void ComputeVideoQuad(float x, float y, float scaleX, float scaleY, uint32_t width, uint32_t height,
                      uint32_t textureWidth, uint32_t textureHeight, bool flip, VideoQuadVertex quad[4]) {
  const int32_t x0 = int32_t(x), y0 = int32_t(y);
  const int32_t x1 = int32_t(float(x0) + float(width) * scaleX);
  const int32_t y1 = int32_t(float(y0) + float(height) * scaleY);
  const float u1 = float(width) / float(textureWidth), v1 = float(height) / float(textureHeight);
  const float top = flip ? v1 : 0.0f, bottom = flip ? 0.0f : v1;
  quad[0] = {x0, y0, 0.0f, top};
  quad[1] = {x0, y1, 0.0f, bottom};
  quad[2] = {x1, y0, u1, top};
  quad[3] = {x1, y1, u1, bottom};
}

// ---- Renderable operations ----

void VideoRenderableOperations_Qv4::Init(Vy::Allocator::ICoreAllocator* allocator) {
  // Prepare and Release both work on mpAllocator, so Init has to come before them and the
  // allocator must not change while buffers are out.
  mpGivenAllocator = allocator;
  mpAllocator = GetEngineDefaultAllocator();
}

// Allocates the buffers a renderable keeps until Release. The count is cut to kMaxDataBufs, and a
// failed allocation is stored as null with size 0, so the size never claims memory that is not
// there.
void VideoRenderableOperations_Qv4::Prepare(VideoRenderable* renderable, unsigned width, unsigned height,
                                            qv::movie::VideoFormat format, unsigned numBuffers) {
  if (renderable == nullptr) return;
  if (numBuffers > VideoRenderable::kMaxDataBufs) numBuffers = VideoRenderable::kMaxDataBufs;
  mNumBuffers = numBuffers;
  renderable->SetNumDataBufs(numBuffers);
  [[maybe_unused]] const bool known = format == VideoRenderable::VIDEOFORMAT_YV12 ||
                     format == VideoRenderable::VIDEOFORMAT_YV12_BORDER48 ||
                     format == VideoRenderable::VIDEOFORMAT_ARGB32;
  QV_ASSERT_MSG(known,
                "VideoRenderableOperations_Qv4::Prepare: This code is not yet capable of handling non-YV12 decoded "
                "data!\n");
  unsigned sizes[3] = {0, 0, 0};
  VideoRenderable::GetDataBufSizes(width, height, format, numBuffers, sizes);
  for (unsigned i = 0; i < numBuffers; ++i) {
    void* buffer = mpAllocator != nullptr ? mpAllocator->Alloc(sizes[i], "VideoRenderable data buffer", 0, 4, 0)
                                          : nullptr;
    QV_ASSERT_MSG(buffer != nullptr,
                  "VideoRenderableOperations_Qv4::Prepare: Unable to allocate memory for VideoRenderable buffer\n");
    renderable->SetDataBuf(buffer, i);
    renderable->SetDataBufSize(buffer != nullptr ? sizes[i] : 0, i);
  }
  // Pitch is bytes per row: for 640 pixels 1920 packed, 2560 as ARGB32, and 640 for Y with 320 for
  // each chroma plane.
  if (format == VideoRenderable::VIDEOFORMAT_PACKED24) {
    renderable->SetPitch(3 * width, 0);
  } else if (format == VideoRenderable::VIDEOFORMAT_ARGB32) {
    renderable->SetPitch(4 * width, 0);
  } else {
    renderable->SetPitch(width, 0);
    renderable->SetPitch(width / 2, 1);
    renderable->SetPitch(width / 2, 2);
  }
  renderable->SetWidth(width);
  renderable->SetHeight(height);
  renderable->SetFormat(format);
}

// Frees to the allocator Prepare used. Pointers, sizes and format are cleared so nothing stale is
// left, while the buffer count stays until Prepare sets it again.
void VideoRenderableOperations_Qv4::Release(VideoRenderable* renderable) {
  if (renderable == nullptr) return;
  for (unsigned i = 0; i < renderable->GetNumDataBufs(); ++i) {
    void* buffer = renderable->GetDataBuf(i);
    QV_ASSERT_MSG(buffer != nullptr, "VideoRenderableOperations_Qv4::Release: buf is NULL!\n");
    if (buffer != nullptr && mpAllocator != nullptr) mpAllocator->Free(buffer);
    renderable->SetDataBuf(nullptr, i);
    renderable->SetDataBufSize(0, i);
  }
  renderable->SetWidth(0);
  renderable->SetHeight(0);
  renderable->SetFormat(VideoRenderable::VIDEOFORMAT_NONE);
}

// ---- Renderer ----

VideoRenderer_Qv4::VideoRenderer_Qv4(Vy::Allocator::ICoreAllocator* allocator,
                                     qv::graphics::CompiledState* compiledState)
    : mpAllocator(allocator),
      mpCompiledState(compiledState),
      mbPow2((qv::graphics::DevCapsManager::GetDeviceInfo().devCaps.TextureCaps & d3d9::D3DPTEXTURECAPS_POW2) != 0) {}

VideoRenderer_Qv4::~VideoRenderer_Qv4() { ReleaseRaster(); }

// The raster object lives in mRasterMemory, so its destructor is called by hand and the memory
// freed last. Init stores raster and memory together, so a null raster means there is no memory to
// free.
void VideoRenderer_Qv4::ReleaseRaster() {
  if (mpRaster == nullptr) return;
  mpRaster->Destroy();
  mpRaster->~Raster();
  mpRaster = nullptr;
  if (qv::IResourceAllocator* memory = qv::GetDefaultAllocator()) memory->Free(mRasterMemory);
  mRasterMemory = qv::Resource();
}

void VideoRenderer_Qv4::SetPositionX(float x) {
  QV_ASSERT_MSG(x >= 0.0f, "current implementation of VideoRenderer_Qv4::SetPositionX requires non-negative values of x");
  mX = x;
}

void VideoRenderer_Qv4::SetPositionY(float y) {
  QV_ASSERT_MSG(y >= 0.0f, "current implementation of VideoRenderer_Qv4::SetPositionY requires non-negative values of y");
  mY = y;
}

// Frees any raster from an earlier Init, then tries the formats in order and keeps the first that
// works; mRasterFormat then picks the conversion. On a device limited to powers of two, 640 x 480
// gets a 1024 x 512 texture. If none works, mpRaster stays null and Render draws nothing.
void VideoRenderer_Qv4::Init(Vy::Allocator::ICoreAllocator*, unsigned width, unsigned height) {
  ReleaseRaster();
  mWidth = width;
  mHeight = height;
  mTextureWidth = static_cast<uint16_t>(mbPow2 ? NextPow2(width) : width);
  mTextureHeight = static_cast<uint16_t>(mbPow2 ? NextPow2(height) : height);
  qv::IResourceAllocator* memory = qv::GetDefaultAllocator();
  if (memory == nullptr) return;
  const uint32_t formats[] = {d3d9::D3DFMT_A8R8G8B8, d3d9::D3DFMT_YUY2, d3d9::D3DFMT_UYVY};
  for (uint32_t format : formats) {
    const qv::ResourceDescriptor descriptor = qv::graphics::Raster::GetResourceDescriptor(
        mTextureWidth, mTextureHeight, 1, qv::graphics::Raster::TYPE_TEXTURE, format);
    qv::Resource resource = memory->Allocate(descriptor, "VideoRenderer_Qv4 raster");
    qv::graphics::Raster* raster =
        resource.GetMainMemory() != nullptr
            ? qv::graphics::Raster::Initialize(resource, mTextureWidth, mTextureHeight, 1,
                                               qv::graphics::Raster::TYPE_TEXTURE, format)
            : nullptr;
    if (raster != nullptr) {
      mpRaster = raster;
      mRasterMemory = resource;
      mRasterFormat = format;
      return;
    }
    if (resource.GetMainMemory() != nullptr) memory->Free(resource);
  }
}

// The caller has checked mpRaster. Returns whether the quad must be turned over, which only the
// YUV path can answer with true; a failed lock, ARGB32 and unsupported formats give false.
bool VideoRenderer_Qv4::ConvertIntoRaster(const VideoRenderable& renderable) {
  qv::graphics::LockedRaster locked;
  if (mpRaster->Lock(qv::graphics::QVGRASTERLOCK_WRITE, 0, locked) == nullptr || locked.pixels == nullptr) {
    QV_FAIL_MSG("VideoRenderer_Qv4::Render: Unable to lock texture raster\n");
    return false;
  }
  auto* destination = static_cast<uint8_t*>(locked.pixels);
  const uint32_t width = renderable.GetWidth(), height = renderable.GetHeight();
  const auto* block = static_cast<const uint8_t*>(renderable.GetDataBuf(0));
  bool flip = false;
  // The planes one after another in buffer 0, plain or with their border.
  auto convert = [&](int32_t type, int32_t pitch) {
    // Finds the planes as TransferFrame lays them out: offsets come from the full bordered size
    // first, and only then is each pointer moved inside its border.
    const bool bordered = renderable.GetFormat() == VideoRenderable::VIDEOFORMAT_YV12_BORDER48;
    const uint32_t strideY = bordered ? width + 2 * platform::vp6::kBorder : width;
    const uint32_t rowsY = bordered ? height + 2 * platform::vp6::kBorder : height;
    const uint8_t* u = block + size_t(strideY) * rowsY;
    const uint8_t* v = u + size_t(strideY / 2) * (rowsY / 2);
    const uint8_t* y = block;
    if (bordered) {
      const uint32_t b = platform::vp6::kBorder;
      y += size_t(b) * strideY + b;
      u += size_t(b / 2) * (strideY / 2) + b / 2;
      v += size_t(b / 2) * (strideY / 2) + b / 2;
    }
    [[maybe_unused]] const int32_t res = Voro::YUV_convert(y, u, v, int32_t(strideY), int32_t(width),
                                                           int32_t(height), destination, pitch, type);
    QV_ASSERT_MSG(res == 0, "VideoRenderer_Qv4::Render: YUV_convert() failed\n");
    // Turning the picture over is left to the texture coordinates that Render computes, so no rows
    // need to be swapped here.
    flip = renderable.IsStoredBottomUp();
  };
  const auto format = renderable.GetFormat();
  if (mRasterFormat == d3d9::D3DFMT_A8R8G8B8) {
    if (format == VideoRenderable::VIDEOFORMAT_YV12 || format == VideoRenderable::VIDEOFORMAT_YV12_BORDER48) {
      convert(YUVCONVERT_ARGB32, int32_t(mTextureWidth) * 4);
    } else if (format == VideoRenderable::VIDEOFORMAT_ARGB32) {
      for (uint32_t row = 0; row < height; ++row)
        std::memcpy(destination + size_t(row) * locked.rowPitch, block + size_t(row) * width * 4, size_t(width) * 4);
    } else {
      QV_FAIL_MSG("VideoRenderer_Qv4::Render: Video renderable format not yet supported\n");
    }
  } else if (mRasterFormat == d3d9::D3DFMT_YUY2) {
    if (format == VideoRenderable::VIDEOFORMAT_YV12_BORDER48)
      convert(YUVCONVERT_YUY2, int32_t(mTextureWidth) * 2);
    else
      QV_FAIL_MSG("VideoRenderer_Qv4::Render: Video renderable format not yet supported\n");
  } else if (mRasterFormat == d3d9::D3DFMT_UYVY) {
    QV_FAIL_MSG("VideoRenderer_Qv4::Render: UYVY texture format not yet supported\n");
  } else {
    QV_FAIL_MSG("VideoRenderer_Qv4::Render: Unknown texture format\n");
  }
  // Unsupported formats come through here too, so they unlock the raster as well.
  if (mpRaster->Unlock(locked) == nullptr) QV_FAIL_MSG("VideoRenderer_Qv4::Render: Unable to unlock texture raster\n");
  return flip;
}

void VideoRenderer_Qv4::Render(VideoRenderable* renderable) {
  QV_ASSERT_MSG(renderable != nullptr, "VideoRenderer_Qv4::Render: videoRenderable is NULL\n");
  if (renderable == nullptr || mpRaster == nullptr) return;
  QV_ASSERT_MSG(mTextureWidth >= renderable->GetWidth(),
                "VideoRenderer_Qv4::Render: texture width smaller than renderable width!\n");
  QV_ASSERT_MSG(mTextureHeight >= renderable->GetHeight(),
                "VideoRenderer_Qv4::Render: texture height smaller than renderable height!\n");
  // Size and flip are taken before the release function runs, because the renderable must not be
  // read once it has been handed back.
  const uint32_t width = renderable->GetWidth(), height = renderable->GetHeight();
  const bool flip = ConvertIntoRaster(*renderable);
  if (mReleaseFunc != nullptr) {
    QV_ASSERT_MSG(mReleaseFuncContext != nullptr, "VideoRenderer_Qv4::Render: mReleaseFuncContext is NULL\n");
    mReleaseFunc(renderable, mReleaseFuncContext);
  }
  if (mpCompiledState == nullptr) return;
  // The texture goes into the state before it is dispatched, and pending state is flushed before
  // Begin2D, so the quad is drawn with this frame.
  static_cast<qv::graphics::EmbeddedState*>(mpCompiledState)->SetRaster(mpRaster);
  mpCompiledState->Dispatch();
  qv::graphics::GlobalState::D3D9FlushPendingAfterCompiledState();
  if (!qv::graphics::ImmediateMode::Begin2D(qv::graphics::PRIMITIVETYPE_TRIANGLESTRIPS, 4,
                                            qv::graphics::ImmediateMode::VA_CLR | qv::graphics::ImmediateMode::VA_TEX))
    return;
  VideoQuadVertex corners[4];
  ComputeVideoQuad(mX, mY, mScaleX, mScaleY, width, height, mTextureWidth, mTextureHeight, flip, corners);
  // Each vertex fills 20 bytes: position at 0, colour at 8, texture coordinates at 12, so the
  // stride constant must cover at least that. End2D closes only a batch that Begin2D opened.
  uint8_t* cursor = qv::graphics::ImmediateMode::Get2DWritePointer();
  for (const auto& c : corners) {
    // Positions on pixel centres; colour opaque white in the device's order.
    const float xy[2] = {float(c.x) - 0.5f, float(c.y) - 0.5f};
    const uint8_t bgra[4] = {255, 255, 255, 255};
    const float uv[2] = {c.u, c.v};
    std::memcpy(cursor, xy, sizeof xy);
    std::memcpy(cursor + 8, bgra, sizeof bgra);
    std::memcpy(cursor + 12, uv, sizeof uv);
    cursor += qv::graphics::ImmediateMode::k2DStrideColourTexture;
  }
  qv::graphics::ImmediateMode::End2D();
}

}  // namespace Voro
