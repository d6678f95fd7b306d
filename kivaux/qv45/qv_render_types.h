// What the render manager batches: 32-byte vertices (position, texture
// coordinates, engine colour with red in the low byte), the primitive kinds,
// and the set of up to 16 textures a batch draws with.
#pragma once

#include <cstdint>

#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

struct alignas(16) QvVertexXYZUVRGBA {
    float x, y, z, w;
    float u, v;
    uint32_t colour;
    uint32_t pad;
};
static_assert(sizeof(QvVertexXYZUVRGBA) == 32, "Vertex Buffer should be 32 bytes!");

enum QvVertexPrimitive : int32_t {
    QvPrimitive_LineList = 0,
    QvPrimitive_TriangleStrip = 1,
    QvPrimitive_TriangleList = 2,
    QvPrimitive_None = 4,  // no batch open
};

class TextureSet {
  public:
    static constexpr int kSlots = 16;
    ITexture* Get(int slot) const { return slot >= 0 && slot < kSlots ? mSlots[slot] : nullptr; }
    void Set(int slot, ITexture* texture) {
        if (slot >= 0 && slot < kSlots) mSlots[slot] = texture;
    }
    // Slot by slot; a null set differs from any non-null one.
    static bool Same(const TextureSet* a, const TextureSet* b) {
        if (a == nullptr || b == nullptr) return a == b;
        for (int i = 0; i < kSlots; ++i)
            if (a->mSlots[i] != b->mSlots[i]) return false;
        return true;
    }

  private:
    ITexture* mSlots[kSlots] = {};
};

// The colours of a batch, each red, green, blue, alpha scaled to 0..1.
struct QvgShaderParams {
    float material[4];
    float multiply[4];
    float add[4];
};

}  // namespace Vy::kivaux::runtime
