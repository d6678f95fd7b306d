/*
 * Feeds compressed frames one at a time to libavcodec and keeps the latest picture as three planes
 * in one block, rows bottom first, with repeated edges around them. StartDecoder fixes the codec
 * and size, DecodeFrame fills the block, and GetFrame lends it out without a copy, so the next
 * successful decode overwrites it and StopDecoder frees it. The allocator and codec choice are
 * shared by all decoders. The allocator has to stay the same while a decoder lives, because its
 * memory is returned through whichever one is set at that time.
 */
#include "platform/vp6/vp6_kit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace platform::vp6 {

struct Decoder {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  uint8_t* block = nullptr;
  int width = 0;
  int height = 0;
  // Set by the first good decode and never cleared, so after a later failure GetFrame still gives
  // the last good picture.
  bool hasFrame = false;
};

namespace {

Allocator gAllocator;
std::atomic<Codec> gCodec{Codec::kVp6};

void* Alloc(size_t size) {
  return gAllocator.alloc != nullptr ? gAllocator.alloc(size, gAllocator.context) : std::malloc(size);
}

void Free(void* block) {
  if (block == nullptr) return;
  // Alloc and Free each test their own pointer, so a custom allocator must supply both functions
  // or neither.
  if (gAllocator.free != nullptr)
    gAllocator.free(block, gAllocator.context);
  else
    std::free(block);
}

// One plane into its bordered place, bottom row first, edges repeated into
// the border.
void PutPlane(const uint8_t* source, int sourcePitch, int width, int height, uint8_t* plane, int border) {
  const int stride = width + 2 * border;
  for (int y = 0; y < height; ++y) {
    // With width 4, height 2 and border 1 the stride is 6: source row 0 lands in plane row 2,
    // source row 1 in plane row 1.
    uint8_t* row = plane + size_t(border + (height - 1 - y)) * size_t(stride);
    const uint8_t* in = source + size_t(y) * size_t(sourcePitch);
    std::memset(row, in[0], size_t(border));
    std::memcpy(row + border, in, size_t(width));
    std::memset(row + border + width, in[width - 1], size_t(border));
  }
  // Runs after the side borders are filled: whole strides are copied, which also gives the corners
  // their values.
  for (int y = 0; y < border; ++y) {
    std::memcpy(plane + size_t(y) * size_t(stride), plane + size_t(border) * size_t(stride), size_t(stride));
    std::memcpy(plane + size_t(border + height + y) * size_t(stride),
                plane + size_t(border + height - 1) * size_t(stride), size_t(stride));
  }
}

}  // namespace

void SetAllocator(const Allocator& allocator) { gAllocator = allocator; }
void SetCodec(Codec codec) { gCodec = codec; }
bool Init() { return true; }
void Shutdown() {}

size_t BorderedSize(int width, int height) {
  const size_t luma = size_t(width + 2 * kBorder) * size_t(height + 2 * kBorder);
  // Each chroma plane halves width, height and border, so for even values it takes a quarter of
  // the luma size, and the two together take half.
  return luma + luma / 2;
}

Decoder* StartDecoder(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(gCodec == Codec::kFfv1 ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_VP6);
  if (codec == nullptr) return nullptr;
  auto* decoder = static_cast<Decoder*>(Alloc(sizeof(Decoder)));
  if (decoder == nullptr) return nullptr;
  // Sets every pointer to null, so StopDecoder can clean up a decoder that was only partly built.
  new (decoder) Decoder();
  decoder->context = avcodec_alloc_context3(codec);
  decoder->frame = av_frame_alloc();
  decoder->packet = av_packet_alloc();
  decoder->block = static_cast<uint8_t*>(Alloc(BorderedSize(width, height)));
  if (decoder->context != nullptr) {
    decoder->context->width = width;
    decoder->context->height = height;
    // Frame threading would hold pictures back, while DecodeFrame expects one from the packet it
    // has just sent.
    decoder->context->thread_count = 1;
  }
  if (decoder->context == nullptr || decoder->frame == nullptr || decoder->packet == nullptr ||
      decoder->block == nullptr || avcodec_open2(decoder->context, codec, nullptr) != 0) {
    StopDecoder(decoder);
    return nullptr;
  }
  decoder->width = width;
  decoder->height = height;
  return decoder;
}

int DecodeFrame(Decoder* decoder, const uint8_t* data, int size, int width, int height) {
  if (decoder == nullptr || data == nullptr || size <= 0) return -1;
  if (width != decoder->width || height != decoder->height) return -2;
  // libavcodec may read past the end of the data, so the copy carries zeroed padding.
  std::vector<uint8_t> packet(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(packet.data(), data, size_t(size));
  decoder->packet->data = packet.data();
  decoder->packet->size = size;
  const bool decoded =
      avcodec_send_packet(decoder->context, decoder->packet) == 0 &&
      avcodec_receive_frame(decoder->context, decoder->frame) == 0;
  // The packet must not keep a pointer into the local vector, which is gone on return.
  decoder->packet->data = nullptr;
  decoder->packet->size = 0;
  if (!decoded) return -3;
  const AVFrame* f = decoder->frame;
  // The stream can carry its own size; checking it before the copy keeps PutPlane within a block
  // sized at start.
  if (f->width != width || f->height != height || f->format != AV_PIX_FMT_YUV420P) {
    av_frame_unref(decoder->frame);
    return -4;
  }
  const size_t luma = size_t(width + 2 * kBorder) * size_t(height + 2 * kBorder);
  PutPlane(f->data[0], f->linesize[0], width, height, decoder->block, kBorder);
  PutPlane(f->data[1], f->linesize[1], width / 2, height / 2, decoder->block + luma, kBorder / 2);
  PutPlane(f->data[2], f->linesize[2], width / 2, height / 2, decoder->block + luma + luma / 4, kBorder / 2);
  av_frame_unref(decoder->frame);
  decoder->hasFrame = true;
  return 0;
}

bool GetFrame(Decoder* decoder, Frame* frame) {
  if (decoder == nullptr || !decoder->hasFrame || frame == nullptr) return false;
  frame->block = decoder->block;
  frame->width = decoder->width;
  frame->height = decoder->height;
  return true;
}

bool StopDecoder(Decoder* decoder) {
  if (decoder == nullptr) return false;
  if (decoder->packet != nullptr) av_packet_free(&decoder->packet);
  if (decoder->frame != nullptr) av_frame_free(&decoder->frame);
  if (decoder->context != nullptr) avcodec_free_context(&decoder->context);
  Free(decoder->block);
  // The object was built by placement new in memory from Alloc, so it is destroyed by hand before
  // that memory is freed.
  decoder->~Decoder();
  Free(decoder);
  return true;
}

}  // namespace platform::vp6
