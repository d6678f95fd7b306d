// Test fixture for scripts with functions, objects and clips: the
// interpreter fixture plus a small Array, clips with names, depths and
// parents, and a host that records what the interpreter tells it.
#pragma once

#include <string>
#include <vector>

#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/object/kiv_global_objects.h"
#include "kiv/script/object/kiv_object_classes.h"
#include "tests/kiv/script/interp/interp_fixture.h"

// An Array stand-in: elements in a vector, each holding one reference.
class FakeArray : public KivObject {
  public:
    FakeArray() : KivObject(KivVFT_Array, 8) {}
    ~FakeArray() override = default;
    void DestroyGCPointers() override {
        std::vector<KivValue*> old;
        old.swap(elements);
        for (KivValue* v : old) KivRelease(v);
        KivObject::DestroyGCPointers();
    }
    void TraverseReferences(KivReferenceVisitor& visitor) override {
        KivObject::TraverseReferences(visitor);
        for (KivValue*& v : elements) visitor.Visit(&v, "element");
    }
    std::vector<KivValue*> elements;

    static void Install() {
        KivArrayHooks hooks = {};
        hooks.create = []() -> KivValue* { return new FakeArray(); };
        hooks.length = [](KivValue* a) { return static_cast<int32_t>(static_cast<FakeArray*>(a)->elements.size()); };
        hooks.get = [](KivValue* a, int32_t i) -> KivValue* {
            auto& e = static_cast<FakeArray*>(a)->elements;
            return i >= 0 && i < static_cast<int32_t>(e.size()) ? e[static_cast<size_t>(i)] : nullptr;
        };
        hooks.set = [](KivValue* a, int32_t i, KivValue* v) {
            auto& e = static_cast<FakeArray*>(a)->elements;
            while (static_cast<int32_t>(e.size()) <= i) e.push_back(KivValueStatics::Undefined());
            v->AddRef();
            KivRelease(e[static_cast<size_t>(i)]);
            e[static_cast<size_t>(i)] = v;
        };
        KivSetArrayHooks(hooks);
    }
};

struct RecordingHost {
    static inline std::vector<std::string> prints;
    static inline std::vector<std::string> undefinedNames;
    static inline std::string loaded;

    static void Install() {
        prints.clear();
        undefinedNames.clear();
        loaded.clear();
        gKivFuncs.pfnDebugPrint = [](const char*, const char* text) { prints.emplace_back(text); };
        gKivFuncs.pfnUndefinedVariable = [](const char* name) { undefinedNames.emplace_back(name); };
        gKivFuncs.pfnLoadVariables = [](const char*) -> KivValue* { return KivString::Create(loaded.c_str()); };
    }
};

// x = "outer" on the context, o = {x: "inner"}, and o pushed for a
// with-block: where a with-block ends decides which x a script reads.
inline constexpr const char* kOuterAndInnerX = R"(
    push "x", "outer"
    setvariable
    push "o", "x", "inner", 1
    initobject
    setvariable
    push "o"
    getvariable
)";

class ScriptTest : public InterpreterTest {
  protected:
    void SetUp() override {
        KivSetValueTypeSize(KivVFT_Array, sizeof(FakeArray));
        InterpreterTest::SetUp();
        FakeArray::Install();
        RecordingHost::Install();
        InstallClipHooks();
    }
    void TearDown() override {
        KivSetArrayHooks({});
        gKivFuncs.pfnUndefinedVariable = nullptr;
        gKivFuncs.pfnLoadVariables = nullptr;
        KivSetClipHooks({});
        // Functions hold the clip they were defined in, and scopes their
        // functions: drop the script's variables and collect the cycles.
        context->GetHash().Clear();
        KivDelayedRelease::Flush();
        KivGarbageCollect();
        InterpreterTest::TearDown();
    }

    static void InstallClipHooks() {
        KivClipHooks hooks = {};
        hooks.rootAnimation = [](KivValue* handle) -> KivValue* {
            auto* clip = static_cast<FakeClip*>(handle);
            while (clip->mParent != nullptr) clip = clip->mParent;
            return clip;
        };
        hooks.simulationRoot = []() -> KivValue* { return FakeMovie::levels[0]; };
        hooks.kindOf = [](KivValue* handle) {
            return static_cast<FakeClip*>(handle)->mParent == nullptr ? KivClipKind::kLevelRoot : KivClipKind::kSprite;
        };
        hooks.instanceName = [](KivValue* handle, VyStringC& out) {
            out = VyStringC(static_cast<FakeClip*>(handle)->mName.c_str());
        };
        hooks.depthOf = [](KivValue* handle) { return Depths()[handle]; };
        hooks.setInstanceName = [](KivValue* handle, const VyStringC& name) {
            static_cast<FakeClip*>(handle)->mName = name.c_str();
        };
        hooks.isUnusable = [](KivValue* handle) { return Removed()[handle]; };
        KivSetClipHooks(hooks);
    }
    static std::map<KivValue*, int32_t>& Depths() {
        static std::map<KivValue*, int32_t> depths;
        return depths;
    }
    static std::map<KivValue*, bool>& Removed() {
        static std::map<KivValue*, bool> removed;
        return removed;
    }

    // Runs stream 0 through the execute protocol, as the movie layer does.
    void RunProtocol(const std::string& source, const char* name = "KivFrameActions") {
        if (!Load(source)) return;
        const KivDebugRecord record{name, nullptr, KivDebugKind::kFrameActions};
        const int32_t base = gKivActionInterpreter.BeginExecute(record);
        gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
        gKivActionInterpreter.EndExecute(base, record);
    }

    // The elements of an Array member as "i:1,s:x".
    std::string Elements(const char* name) {
        KivValue* v = Variable(name);
        if (v == nullptr || !v->isArray()) return "not an array";
        std::string out;
        for (KivValue* e : static_cast<FakeArray*>(v)->elements) out += (out.empty() ? "" : ",") + Describe(e);
        return out;
    }
    // A member of an object member: Member("o", "x").
    KivValue* Member(const char* object, const char* name) {
        KivValue* o = Variable(object);
        KivNativeHash* hash = o != nullptr ? o->GetNativeHashVirtual() : nullptr;
        return hash != nullptr ? hash->Lookup(VyStringC(name)) : nullptr;
    }
};
