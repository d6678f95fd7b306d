// Test helpers for the render side: a state manager and a batch submitter
// that record what reaches them, and a builder of geometry asset buffers in
// the converter's layout.
#pragma once

#include <cstring>
#include <vector>

#include "kivaux/qv45/qv_render_manager.h"

namespace zqtest {

struct RecordedBatch {
    Vy::kivaux::runtime::QvVertexPrimitive primitive;
    std::vector<Vy::kivaux::runtime::QvVertexXYZUVRGBA> vertices;
    Vy::kivaux::runtime::ITexture* texture0;
    float material[4];
    int32_t maskOp, maskLevel;
};

class RecordingStateManager final : public Vy::kivaux::runtime::IStateManager {
  public:
    void Begin(bool, const float*) override { ++begins; }
    void End() override { ++ends; }
    void SetMaskState(int32_t op, int32_t level) override {
        maskOp = op;
        maskLevel = level;
        masks.push_back({op, level});
    }
    bool SupportsMaskRemoval() const override { return removal; }
    int begins = 0, ends = 0;
    int32_t maskOp = 0, maskLevel = 0;
    std::vector<std::pair<int32_t, int32_t>> masks;
    bool removal = true;
};

class RecordingSubmitter final : public Vy::kivaux::runtime::IBatchVertexSubmitter {
  public:
    explicit RecordingSubmitter(RecordingStateManager* states) : mStates(states) {}
    void Dispatch(Vy::kivaux::runtime::QvVertexPrimitive primitive,
                  const Vy::kivaux::runtime::QvVertexXYZUVRGBA* vertices, uint32_t count,
                  const Vy::kivaux::runtime::TextureSet* textures, const Vy::kivaux::runtime::QvgShaderParams& params,
                  void*) override {
        RecordedBatch b{primitive, {vertices, vertices + count}, textures != nullptr ? textures->Get(0) : nullptr,
                        {}, mStates->maskOp, mStates->maskLevel};
        std::memcpy(b.material, params.material, sizeof b.material);
        batches.push_back(b);
    }
    std::vector<RecordedBatch> batches;

  private:
    RecordingStateManager* mStates;
};

// Geometry buffers: one group of styles.
class GeometryBuilder {
  public:
    struct StyleSpec {
        uint32_t kind;       // 2 solid, 3 line, other bitmap
        uint32_t primitive;  // 0 list, 1 strip, 2 sprite
        uint8_t argb[4];
        int32_t textureId;
        float matrix[6];
        uint32_t count;
        std::vector<float> points;  // x, y (and u, v for fills: 4 per vertex; lines: x0 y0 x1 y1)
    };
    void Add(const StyleSpec& style) { mStyles.push_back(style); }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> b(16, 0);
        Put(b, 4, 1);
        Put(b, 12, 16);  // the group right after the header
        const size_t group = b.size();
        b.resize(group + 12 + 4 * mStyles.size(), 0);
        Put(b, group + 4, static_cast<uint32_t>(mStyles.size()));
        for (size_t i = 0; i < mStyles.size(); ++i) {
            const StyleSpec& s = mStyles[i];
            const size_t at = (b.size() + 15) & ~size_t(15);
            b.resize(at + 64, 0);
            Put(b, group + 12 + 4 * i, static_cast<uint32_t>(at - group));
            Put(b, at + 4, s.kind);
            Put(b, at + 8, s.primitive);
            std::memcpy(&b[at + 16], s.argb, 4);
            Put(b, at + 20, static_cast<uint32_t>(s.textureId));
            std::memcpy(&b[at + 32], s.matrix, 24);
            Put(b, at + 56, s.count);
            Put(b, at + 60, 64);
            const size_t vertices = b.size();
            const size_t per = 4;
            const size_t n = s.points.size() / per;
            b.resize(vertices + n * 32, 0);
            for (size_t v = 0; v < n; ++v) {
                std::memcpy(&b[vertices + v * 32], &s.points[v * per], 8);
                std::memcpy(&b[vertices + v * 32 + 16], &s.points[v * per + 2], 8);
            }
        }
        return b;
    }

  private:
    static void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
    std::vector<StyleSpec> mStyles;
};

}  // namespace zqtest
