// Fuzz and test helper: a host table for the whole UI runtime over the C
// heap. Every member start-up requires is present and does nothing visible
// (no drawing, sound, loading or output); failed checks are dropped. A
// target replaces the members it watches (loads, reports) before it starts
// the runtime; a test fixture with its own memory and reports takes only
// the silent members.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kiv/script/core/kiv_user_functions.h"

namespace zqfuzz {

// Every member but memory and reports, each doing nothing; a 640 x 480 stage.
inline void KivSilentMembers(KivUserFunctions& f) {
    f.pfnSetBackgroundColour = [](uint32_t) {};
    f.pfnDebugPrint = [](const char*, const char*) {};
    f.pfnDebugAddSavedInput = [](const void*, int32_t) {};
    f.pfnDebugSetScreenGrabPending = [](const char*) {};
    f.pfnLoadAnimation = [](const char*, const KivFilePtr&) {};
    f.pfnFreeAnimation = [](void*) {};
    f.pfnFreeConstantTable = [](const void*) {};
    f.pfnCommand = [](const char*, const char*) {};
    f.pfnLoadVariables = [](const char*) -> KivValue* { return nullptr; };
    f.pfnSetExternVariable = [](const char*, const char*) {};
    f.pfnGetExternVariable = [](const char*) -> KivValue* { return nullptr; };
    f.pfnAllocateString = [](void*) -> void* { return nullptr; };
    f.pfnDeallocateString = [](void*, int32_t) {};
    f.pfnDrawString = [](void*, int32_t, int32_t) {};
    f.pfnLoadSound = [](void*, int32_t, const char*) -> void* { return nullptr; };
    f.pfnFreeSound = [](void*) {};
    f.pfnStartSound = [](void*, const char*) {};
    f.pfnStartSoundStream = [](void*) {};
    f.pfnLoadTexture = [](void*, int32_t) -> void* { return nullptr; };
    f.pfnFreeTexture = [](void*) {};
    f.pfnBindTexture = [](void*, int32_t, void*) {};
    f.pfnLoadRenderingUnit = [](void*, int32_t) -> void* { return nullptr; };
    f.pfnFreeRenderingUnit = [](void*) {};
    f.pfnSetVertexMatrix = [](const float*) {};
    f.pfnSetColourTransform = [](const KivCXForm&) {};
    f.pfnDrawRenderingUnit = [](void*, int32_t, int32_t) {};
    f.pfnCustomControlRender = [](const char*, const char*, void*, const char*, int32_t, int32_t) {};
    f.pfnGetStageHeight = [] { return 480.0f; };
    f.pfnGetStageWidth = [] { return 640.0f; };
    f.pfnCustomSavedInputHandler = [](const void*, int32_t) {};
    f.pfnPushRenderFlags = [](const char*) {};
    f.pfnPopRenderFlags = [](const char*) {};
}

inline KivUserFunctions KivQuietHost() {
    KivUserFunctions f = {};
    f.pfnMemAlloc = [](size_t size) { return std::malloc(size); };
    f.pfnMemFree = [](void* block) { std::free(block); };
    f.pfnAssertFailed = [](const char*, const char*, int) {};
    KivSilentMembers(f);
    return f;
}

}  // namespace zqfuzz
