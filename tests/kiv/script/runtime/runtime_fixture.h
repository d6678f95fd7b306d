// Test fixture: a complete host callback table over the counting test host
// (every required member present, debug output captured), for tests that
// start and stop the whole runtime themselves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/support/kiv_quiet_host.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "tests/support/kiv_host.h"

// Starts each test with empty captures and a full callback table in gKivFuncs. The test body then
// brings up the allocator and the runtime itself. Whatever is still running afterwards is stopped
// in reverse order, runtime before allocator, and only then are the host's live blocks and reports
// checked.
class RuntimeTest : public ::testing::Test {
  protected:
    // Static because the callbacks that fill them are lambdas without captures and cannot reach a
    // fixture object.
    static inline std::vector<std::string> prints;
    static inline std::vector<void*> freedTextures;

    void SetUp() override {
        prints.clear();
        freedTextures.clear();
        gKivFuncs = FullTable();
    }
    void TearDown() override {
        // A null general pool means the allocator is not up, so a test may shut everything down
        // itself.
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
        zqfuzz::KivSilentMembers(f);
        // Assigned after the calls above, so nothing they put in the table replaces these
        // captures.
        f.pfnDebugPrint = [](const char*, const char* text) { prints.push_back(text); };
        f.pfnFreeTexture = [](void* texture) { freedTextures.push_back(texture); };
        return f;
    }
    static bool Printed(const std::string& text) {
        for (const std::string& p : prints) {
            if (p.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void StartAllocator() { ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr); }

    zqtest::KivHost host;
    bool expectNoReports = true;
};
