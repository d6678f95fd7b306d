// Test helpers for the render side: a state manager and a batch submitter
// that record what reaches them, and a builder of geometry asset buffers in
// the converter's layout.
#pragma once

#include <cstring>
#include <vector>

#include "kivaux/qv45/qv_render_manager.h"
#include "tools/kivasm/kiv_geometry_builder.h"

namespace zqtest {

// Records render output for tests to inspect instead of drawing it. The submitter turns each
// Dispatch into a RecordedBatch, joining the call's vertices, first texture and material with the
// mask state last set on the state manager, so a mask must be set before the batch it applies to.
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
    // Keeps the latest pair for the submitter to read and the full sequence for tests that check
    // order.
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
    // The pointer is kept and read in Dispatch without a null check, so the state manager must
    // exist and outlive its use here.
    explicit RecordingSubmitter(RecordingStateManager* states) : mStates(states) {}
    void Dispatch(Vy::kivaux::runtime::QvVertexPrimitive primitive,
                  const Vy::kivaux::runtime::QvVertexXYZUVRGBA* vertices, uint32_t count,
                  const Vy::kivaux::runtime::TextureSet* textures, const Vy::kivaux::runtime::QvgShaderParams& params,
                  void*) override {
        // Vertices are copied because the caller's array need not last beyond the call. The
        // initialiser follows the field order of RecordedBatch, so the two must change together.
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
using GeometryBuilder = KivGeometryBuilder;

}  // namespace zqtest
