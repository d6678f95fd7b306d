// Test fixture: a complete host callback table over the counting test host
// (every required member present, debug output captured), for tests that
// start and stop the whole runtime themselves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "tests/support/kiv_host.h"

class RuntimeTest : public ::testing::Test {
  protected:
    static inline std::vector<std::string> prints;
    static inline std::vector<void*> freedTextures;

    void SetUp() override {
        prints.clear();
        freedTextures.clear();
        gKivFuncs = FullTable();
    }
    void TearDown() override {
        if (KivGetGeneralPool() != nullptr) {
            if (KivRuntime::IsUpdateInitialized() || KivRuntime::IsRenderInitialized()) KivShutdown();
            KivShutdownAllocator();
        }
        KivClearRuntimeThreads();
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0) << "host blocks left";
        if (expectNoReports) {
            EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
                << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        }
    }

    static KivUserFunctions FullTable() {
        KivUserFunctions f = zqtest::KivHost::Functions();
        f.pfnSetBackgroundColour = [](uint32_t) {};
        f.pfnDebugPrint = [](const char*, const char* text) { prints.push_back(text); };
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
        f.pfnFreeTexture = [](void* texture) { freedTextures.push_back(texture); };
        f.pfnBindTexture = [](void*, int32_t, void*) {};
        f.pfnLoadRenderingUnit = [](void*, int32_t) -> void* { return nullptr; };
        f.pfnFreeRenderingUnit = [](void*) {};
        f.pfnSetVertexMatrix = [](const float*) {};
        f.pfnSetColourTransform = [](const KivCXForm&) {};
        f.pfnDrawRenderingUnit = [](void*, int32_t, int32_t) {};
        f.pfnCustomControlRender = [](const char*, const char*, void*, const char*, int32_t, int32_t) {};
        f.pfnGetStageHeight = [] { return 480.0f; };
        f.pfnGetStageWidth = [] { return 640.0f; };
        return f;
    }
    static bool Printed(const std::string& text) {
        for (const std::string& p : prints) {
            if (p.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void StartAllocator() { ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr); }

    zqtest::KivHost host;
    bool expectNoReports = true;
};
