// A decoded picture: 32-bit pixels made from an encoded buffer, header first
// (the size), then the pixels. Failures are remembered, so a broken picture
// is not decoded again every frame.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"

namespace Quib {

class MemoryStrategy;

class Image : public Base {
  public:
    using ReleaseHook = void (*)(Image* image);

    ~Image() override = default;
    virtual bool Decode() = 0;
    virtual bool DecodeFromBuffer(const void* buffer, uint32_t length) = 0;
    virtual bool DecodeHeader() = 0;
    virtual bool DecodeHeaderFromBuffer(const void* buffer, uint32_t length) = 0;
    // The encoded bytes (not owned; they must outlive the decoding).
    virtual void SetBuffer(const void* buffer, uint32_t length) = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    virtual int16_t GetHeight() = 0;
    virtual int16_t GetWidth() = 0;
    // Width x height pixels of 4 bytes (blue, green, red, alpha), rows top
    // first; null until decoded.
    virtual void* GetPixels() = 0;
    // Two words for the image's user; the image never reads them.
    virtual void SetUserValue(uint32_t value) = 0;
    virtual uint32_t GetUserValue() = 0;
    virtual void SetUserValue2(uint32_t value) = 0;
    virtual uint32_t GetUserValue2() = 0;
    virtual void ReleaseData() = 0;
    virtual void Release() = 0;
    virtual void Initialize(MemoryStrategy* memory) = 0;
    virtual void SetReleaseHook(ReleaseHook hook) = 0;
};

}  // namespace Quib
