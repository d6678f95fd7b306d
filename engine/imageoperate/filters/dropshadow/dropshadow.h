// DropShadow: puts a soft shadow behind an A8R8G8B8 image: the alpha shape,
// widened by a spread, moved by a distance in the direction of an angle,
// blurred with a cone of the size, tinted, and the image composited on top.
// The output grows by the size and the offset so that the shadow fits. Two
// float buffers of the output size come from the caller's pool.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {

class DropShadow {
  public:
    DropShadow() : mColor(255, 255, 255, 255) {}
    DropShadow(const DropShadow&) = default;
    DropShadow& operator=(const DropShadow&) = default;
    ~DropShadow() = default;

    void SetColor(const ARGB8& color) { mColor = color; }
    void SetOpacity(float opacity);  // kept in [0, 1]
    void SetAngle(float degrees) { mAngle = degrees; }
    void SetDistance(float pixels) { mDistance = pixels; }
    void SetSpread(float spread);  // kept in [0, 1]
    void SetSize(int32_t size) { mSize = size > 0 ? size : 0; }
    const ARGB8& GetColor() const { return mColor; }
    float GetOpacity() const { return mOpacity; }
    float GetAngle() const { return mAngle; }
    float GetDistance() const { return mDistance; }
    float GetSpread() const { return mSpread; }
    int32_t GetSize() const { return mSize; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& source) const;
    int GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image& source) const;
    int Apply(Image& destination, const Image& source, const Resource& memoryPool) const;

  private:
    struct Bounds {
        int32_t left, top, width, height, offsetX, offsetY;
    };
    Bounds ComputeShadowBounds(uint32_t width, uint32_t height) const;

    ARGB8 mColor;
    float mOpacity = 1.0f;
    float mAngle = 0.0f;
    float mDistance = 0.0f;
    float mSpread = 0.0f;
    int32_t mSize = 1;
};

}  // namespace qv::graphics::imageoperate
