// Test fixture: the runtime's pools, strings, string pool, delayed-release
// vector and shared values over the counting test host, with the calling
// thread as the simulation thread, plus stand-ins for the interpreter's
// stacks and the movie layer's clips.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "kiv/script/value/kiv_value_vector.h"
#include "tests/support/kiv_host.h"

// The interpreter's stacks as the value layer sees them.
struct FakeInterpreter {
    static inline KivValue* thisTop = nullptr;
    static inline KivValue* withTop = nullptr;
    static inline KivValue* runningClip = nullptr;
    static inline std::vector<KivValue*> params;  // index 0 first
    static inline std::map<std::string, KivValue*> variables;

    static void Install() {
        thisTop = withTop = runningClip = nullptr;
        params.clear();
        variables.clear();
        KivInterpreterHooks hooks = {};
        hooks.thisTop = [] { return thisTop; };
        hooks.withTop = [] { return withTop; };
        hooks.runningClip = [] { return runningClip; };
        hooks.getParam = [](int32_t i) -> KivValue* {
            return i < static_cast<int32_t>(params.size()) ? params[static_cast<size_t>(i)] : nullptr;
        };
        hooks.lookupVariable = [](KivValue*, const VyStringC& path) -> KivValue* {
            auto found = variables.find(path.c_str());
            return found != variables.end() ? found->second : nullptr;
        };
        hooks.assignVariable = [](KivValue*, const VyStringC& path, KivValue* value) {
            variables[path.c_str()] = value;
            return true;
        };
        KivSetInterpreterHooks(hooks);
    }
};

// A character-instance handle stand-in: a collected value of type 12 with a
// member table, a display-list parent, a name, and a button flag.
class FakeClip : public KivObject {
  public:
    explicit FakeClip(const char* name, FakeClip* parent = nullptr)
        : KivObject(KivVFT_Object, 8), mName(name), mParent(parent) {
        setVtblIndex(KivVFT_CharacterInstHandle);
    }
    std::string mName;
    FakeClip* mParent;
    KivNativeHash* mButtonHash = nullptr;
};

struct FakeMovie {
    static inline FakeClip* levels[25] = {};

    static void Install() {
        for (FakeClip*& level : levels) level = nullptr;
        KivMovieHooks hooks = {};
        hooks.displayListParent = [](KivValue* handle) -> KivValue* { return static_cast<FakeClip*>(handle)->mParent; };
        hooks.levelRoot = [](int32_t level) -> KivValue* { return levels[level]; };
        hooks.levelZeroClip = []() -> KivValue* { return levels[0]; };
        hooks.buttonHash = [](KivValue* handle) { return static_cast<FakeClip*>(handle)->mButtonHash; };
        hooks.isInCtor = [](KivValue*) { return false; };
        hooks.toText = [](KivValue* handle, VyStringC& out) {
            out = VyStringC(static_cast<FakeClip*>(handle)->mName.c_str());
        };
        KivSetMovieHooks(hooks);
    }
};

// The value sizes as the program starts, before any layer above the values
// (the runtime's start-up, a fixture of the natives or of the movie layer)
// sets its classes' sizes in the process-wide table.
inline const std::array<uint32_t, KivVFT_NumVFTs> kStartValueSizes = [] {
    std::array<uint32_t, KivVFT_NumVFTs> sizes{};
    std::copy(std::begin(KivGetValueSizeTable()), std::end(KivGetValueSizeTable()), sizes.begin());
    return sizes;
}();

class ValueTest : public ::testing::Test {
  protected:
    static constexpr int32_t kDelayedReleaseSize = 8;

    // Each case starts from the sizes and built-in objects of a program that
    // never ran a later layer; a derived fixture sets its own in SetUp.
    ValueTest() {
        for (int32_t type = KivVFT_xxx + 1; type < KivVFT_NumVFTs; ++type)
            KivSetValueTypeSize(type, kStartValueSizes[static_cast<size_t>(type)]);
        KivValueStatics::SetBuiltinFactory({});
    }

    // The pool's size for handles: the fake clip here, the real handle in
    // the movie layer's tests.
    virtual uint32_t HandleValueSize() const { return sizeof(FakeClip); }

    void SetUp() override {
        KivSetValueTypeSize(KivVFT_CharacterInstHandle, HandleValueSize());
        ASSERT_TRUE(KivCreateRuntimePools(zqtest::KivHost::Functions(), 64 * 1024, 64 * 1024, 64 * 1024, 64 * 1024,
                                          KivGetValueSizeTable(), KivGetSizeOfKivValue));
        VyStringC::MemInitialize(KivGetGeneralPool());
        ASSERT_TRUE(StringPool::Initialize(*KivGetGeneralPool(), 16, KivString::StringPoolOps()));
        KivSetSimulationThread();
        KivSetScriptVersion(6);
        FakeInterpreter::Install();
        FakeMovie::Install();
        ASSERT_TRUE(KivDelayedRelease::Create(kDelayedReleaseSize));
        KivValueStaticsSizes sizes;
        sizes.lookupArraySize = 16;
        sizes.registerArraySize = 8;
        ASSERT_TRUE(KivValue::InitStatics(sizes));
        ASSERT_EQ(zqtest::KivHost::ReportCount(), 0u) << zqtest::KivHost::Reports()[0];
    }
    void TearDown() override {
        KivDelayedRelease::Flush();
        KivValue::ReleaseStatics();
        KivDelayedRelease::Flush();
        KivValue::DestroyStatics();
        KivDelayedRelease::Destroy();
        StringPool::Shutdown();
        EXPECT_EQ(KivGetValuePool()->GetStatistics().itemsAllocated, 0u) << "collected values left";
        if (expectNoReports) {
            EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
                << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        }
        EXPECT_EQ(KivGetGeneralPool()->GetStatistics().itemsAllocated, 0u) << "general blocks left";
        VyStringC::MemUninitialize();
        KivDestroyRuntimePools();
        KivClearRuntimeThreads();
        KivSetInterpreterHooks({});
        KivSetMovieHooks({});
        EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), 0);
    }

    // Makes a value look referenced by a holder for the test's body.
    template <class T>
    T* Hold(T* value) {
        value->AddRef();
        held.push_back(value);
        return value;
    }
    void DropHeld() {
        for (KivValue* value : held) value->Release();
        held.clear();
    }

    zqtest::KivHost host;
    bool expectNoReports = true;
    std::vector<KivValue*> held;
};
