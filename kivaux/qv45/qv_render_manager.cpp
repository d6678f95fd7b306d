/*
 * Gathers vertices from many draws into one array and dispatches them together for as long as
 * their kind stays the same. GetVertexBuffer decides whether a request can join the open batch,
 * flushes if it cannot, and returns the place to write to. Flush applies the batch's mask state
 * before dispatching, and EndFrame sends whatever is still pending.
 */
#include "kivaux/qv45/qv_render_manager.h"

#include <cstring>

#include "kiv/script/core/kiv_options.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {

// A transform's colours as floats, red, green, blue, alpha (channels 1, 2,
// 3 and 0 of the runtime's packing).
void CXFormFloats(const KivTransformEntry* entry, float* multiply, float* add) {
    static constexpr int kChannel[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        multiply[i] = entry != nullptr ? static_cast<float>(entry->colour.mMultiply.GetChannel(kChannel[i])) / 255.0f
                                       : 1.0f;
        add[i] = entry != nullptr ? static_cast<float>(entry->colour.mAdd.GetChannel(kChannel[i])) / 255.0f : 0.0f;
    }
}

// Both sides are scaled back to 0..255 and rounded the same way, so values made from equal
// channels compare equal despite the division in CXFormFloats.
bool SameColourTransform(const QvgShaderParams& params, const KivTransformEntry* entry) {
    float multiply[4];
    float add[4];
    CXFormFloats(entry, multiply, add);
    for (int i = 0; i < 4; ++i) {
        if (static_cast<int>(params.multiply[i] * 255.0f + 0.5f) != static_cast<int>(multiply[i] * 255.0f + 0.5f))
            return false;
        if (static_cast<int>(params.add[i] * 255.0f + 0.5f) != static_cast<int>(add[i] * 255.0f + 0.5f))
            return false;
    }
    return true;
}

}  // namespace

QvRenderManager::QvRenderManager(IStateManager* stateManager, IBatchVertexSubmitter* submitter, uint32_t vertexCount)
    : mpStateManager(stateManager), mpSubmitter(submitter), muVertexArrayCount(vertexCount) {
    mpVertices = static_cast<QvVertexXYZUVRGBA*>(
        CoreAlloc(sizeof(QvVertexXYZUVRGBA) * vertexCount, "KivAuxVertexBuffer", 16));
    // A count of 0 makes the drawing code's chunks empty and GetVertexBuffer refuse larger
    // requests, so the null array is not written.
    if (mpVertices == nullptr) muVertexArrayCount = 0;
    mpShaderParams = CoreNew<QvgShaderParams>("QvgShaderParams");
    if (mpShaderParams != nullptr) std::memset(mpShaderParams, 0, sizeof(QvgShaderParams));
    KivSetOptions(KIV_OPT_TRANSFORMSTACK);
}

QvRenderManager::~QvRenderManager() {
    CoreDelete(mpShaderParams);
    CoreFree(mpVertices);
}

QvVertexXYZUVRGBA* QvRenderManager::GetVertexBuffer(QvVertexPrimitive primitive, const TextureSet* textures,
                                                    const BaseRenderParams& params, uint32_t count,
                                                    uint32_t material) {
    QVAUX_CHECK(count <= muVertexArrayCount, "count <= muVertexArrayCount",
                "Attempting to Render More Vertexes then the buffer holds!");
    if (count > muVertexArrayCount || mpShaderParams == nullptr) return nullptr;
    if (params.GetMaskOp() == -1 && !mpStateManager->SupportsMaskRemoval()) return nullptr;

    // A colour transform change splits textured batches only. Lines, solid fills and text boxes
    // already have the transform in their vertex colours.
    const bool textured = textures != nullptr && textures->Get(0) != nullptr;
    const bool flush = mPending + count > muVertexArrayCount || primitive != mBatchPrimitive ||
                       !TextureSet::Same(textures, mpBatchTextures) || params.GetMaskOp() != mBatchMaskOp ||
                       params.GetMaskLevel() != mBatchMaskLevel ||
                       (textured && !SameColourTransform(*mpShaderParams, params.GetTransform()));
    // With room for 128 and 120 pending, a request for 12 flushes first and then starts at vertex
    // 0.
    if (flush) {
        Flush();
        mBatchPrimitive = primitive;
        mpBatchTextures = textures;
        mBatchMaskOp = params.GetMaskOp();
        mBatchMaskLevel = params.GetMaskLevel();
        CXFormFloats(params.GetTransform(), mpShaderParams->multiply, mpShaderParams->add);
    }
    // Written after the flush, because Flush passes these same parameters along with the older
    // vertices.
    mpShaderParams->material[0] = static_cast<float>((material >> 16) & 0xFF) / 255.0f;
    mpShaderParams->material[1] = static_cast<float>((material >> 8) & 0xFF) / 255.0f;
    mpShaderParams->material[2] = static_cast<float>(material & 0xFF) / 255.0f;
    mpShaderParams->material[3] = static_cast<float>(material >> 24) / 255.0f;
    // The vertices count as pending before they are written, so the caller must fill all of them
    // before its next call here.
    QvVertexXYZUVRGBA* result = mpVertices + mPending;
    mPending += count;
    return result;
}

void QvRenderManager::Flush() {
    if (mPending == 0) return;
    mpStateManager->SetMaskState(mBatchMaskOp, mBatchMaskLevel);
    mAppliedMaskOp = mBatchMaskOp;
    mAppliedMaskLevel = mBatchMaskLevel;
    mpSubmitter->Dispatch(mBatchPrimitive, mpVertices, mPending, mpBatchTextures, *mpShaderParams, mpUserData);
    // None makes the next request open a new batch. The primitive test also comes before the
    // texture comparison there, so the old texture set, which is not owned, is not read again.
    mBatchPrimitive = QvPrimitive_None;
    mPending = 0;
}

bool QvRenderManager::BeginImmediate(const BaseRenderParams& params) {
    // Tested before the flush, so a refused draw leaves the pending batch as it was.
    if (params.GetMaskOp() == -1 && !mpStateManager->SupportsMaskRemoval()) return false;
    Flush();
    mpStateManager->SetMaskState(params.GetMaskOp(), params.GetMaskLevel());
    mAppliedMaskOp = params.GetMaskOp();
    mAppliedMaskLevel = params.GetMaskLevel();
    return true;
}

void QvRenderManager::BeginFrame(bool clear, const float* colour) {
    mpStateManager->Begin(clear, colour);
    mpSubmitter->FrameBegin();
}

void QvRenderManager::EndFrame() {
    // Pending vertices must go out while the submitter's frame is open and before the state
    // manager ends.
    Flush();
    mpSubmitter->FrameEnd();
    mpStateManager->End();
}

}  // namespace Vy::kivaux::runtime
