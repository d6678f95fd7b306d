// The VP6 video decoder kit, over libavcodec: a decoder started for a frame
// size decodes one compressed frame at a time and hands it out the way the
// kit always has: one block of YV12 planes, each with a 48-pixel border on
// every side (Y, then U at Y + (W+96)(H+96), then V a quarter of that
// further on), rows stored bottom-up. The border holds the picture's edge
// pixels repeated.
//
// libavcodec decodes VP6 itself; the codec can be switched to FFV1, which
// libavcodec also encodes, so that tests can make frames. Memory for the
// frame blocks comes from the allocation hooks the caller sets. A decoder is
// used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::vp6 {

constexpr int kBorder = 48;

enum class Codec { kVp6, kFfv1 };

struct Allocator {
  void* (*alloc)(size_t size, void* context) = nullptr;
  void (*free)(void* block, void* context) = nullptr;
  void* context = nullptr;
};

struct Decoder;

// The decoded frame: the bordered block and the picture's size.
struct Frame {
  uint8_t* block = nullptr;
  int width = 0;
  int height = 0;
};

// Null hooks fall back to the C heap.
void SetAllocator(const Allocator& allocator);
// The codec of decoders started from now on.
void SetCodec(Codec codec);
bool Init();
void Shutdown();

// Null when the codec cannot be opened or the size is not positive.
Decoder* StartDecoder(int width, int height);
// 0 when the frame decoded; the decoder's last frame stays otherwise.
int DecodeFrame(Decoder* decoder, const uint8_t* data, int size, int width, int height);
// False before the first decoded frame.
bool GetFrame(Decoder* decoder, Frame* frame);
bool StopDecoder(Decoder* decoder);

// Bytes of the bordered block of a w x h picture.
size_t BorderedSize(int width, int height);

}  // namespace platform::vp6
