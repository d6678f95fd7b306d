// The services and timing an animation target runs with. Copied by value;
// the factories are shared, never owned.
#pragma once

#include <cstdint>

#include "kivaux/core/kivaux_object.h"

namespace Vy::kivaux::runtime {

class IAssetPackageFactory;
class ITextureFactory;
class IGeometryFactory;
class StringFactory;
class IFontFactory;
class SavedInputHandler;
class RenderFlagFactory;

class AnimationPolicy : public IObject {
  public:
    const char* GetTypeName() const override { return "AnimationPolicy"; }

    IAssetPackageFactory* mpPackageFactory = nullptr;
    ITextureFactory* mpTextureFactory = nullptr;
    IGeometryFactory* mpGeometryFactory = nullptr;
    void* mpUnused0 = nullptr;
    StringFactory* mpStringFactory = nullptr;
    IFontFactory* mpFontFactory = nullptr;
    void* mpUnused1 = nullptr;
    SavedInputHandler* mpSavedInputHandler = nullptr;
    RenderFlagFactory* mpRenderFlagFactory = nullptr;
    // 1: steps come from the processor clock; 0: the fixed steps below.
    uint8_t mbRealTime = 1;
    uint8_t mbReserved = 0;
    int32_t mSimulationStepMs = 16;
    int32_t mRenderStepMs = 16;
    int32_t mUpdateMode = 1;
    // The runtime's per-target sizes: timers, queued inputs, listeners,
    // input set, button set, action queue.
    int32_t mTargetSizes[6] = {64, 64, 64, 512, 512, 256};
    int32_t mReserved = 0;
};

}  // namespace Vy::kivaux::runtime
