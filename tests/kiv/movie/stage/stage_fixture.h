// Test fixture: the whole runtime with the movie layer installed, started on
// a recording host. The host keeps the files it is asked to load until the
// test delivers a built movie; drawing calls are recorded as text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/movie/stage/kiv_stage_calls.h"
#include "kiv/movie/stage/kiv_stage_dumps.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tools/kivasm/kiv_movie_builder.h"

// The frame duration the stage tests build their movies with.
inline constexpr int32_t kStageFrameMs = 20;

// Script text: `body` run `count` times, counting in the variable `counter`
// (which also names the loop's labels).
inline std::string ScriptLoop(const std::string& counter, int32_t count, const std::string& body) {
    const std::string c = "\"" + counter + "\"";
    return "push " + c + ", 0\nsetvariable\n" + counter + "_more:\npush " + c + "\ngetvariable\npush " +
           std::to_string(count) + "\nless2\nnot\nif " + counter + "_done\n" + body + "\npush " + c + ", " + c +
           "\ngetvariable\nincrement\nsetvariable\njump " + counter + "_more\n" + counter + "_done:\n";
}

class StageTest : public RuntimeTest {
  protected:
    // What the host was asked for and what it drew, in order.
    static inline std::vector<std::string> requests;
    static inline std::vector<std::string> draws;
    static inline std::map<std::string, KivFilePtr>* pending = nullptr;
    static inline std::mutex drawMutex;

    void SetUp() override {
        RuntimeTest::SetUp();
        requests.clear();
        draws.clear();
        pending = new std::map<std::string, KivFilePtr>();
        KivUserFunctions& f = gKivFuncs;
        f.pfnLoadAnimation = [](const char* name, const KivFilePtr& file) {
            requests.push_back(name);
            (*pending)[name] = file;
        };
        // Geometry handles name their character: 1000 + ID.
        f.pfnLoadRenderingUnit = [](void*, int32_t id) -> void* {
            return reinterpret_cast<void*>(static_cast<uintptr_t>(1000 + id));
        };
        f.pfnDrawRenderingUnit = [](void* geometry, int32_t, int32_t) {
            std::lock_guard<std::mutex> lock(drawMutex);
            draws.push_back("shape" + std::to_string(reinterpret_cast<uintptr_t>(geometry) - 1000));
        };
        f.pfnSetVertexMatrix = [](const float* m) {
            std::lock_guard<std::mutex> lock(drawMutex);
            lastX = m[3];
        };
        f.pfnPushRenderFlags = [](const char*) {};
        f.pfnPopRenderFlags = [](const char*) {};
        KivStage::Install();
        StartAllocator();
        KivInitialize(InitParams(), true);
    }
    // The runtime's start-up parameters (null: the defaults).
    virtual const KivInitParmsT* InitParams() const { return nullptr; }
    void TearDown() override {
        pending->clear();
        if (KivRuntime::IsUpdateInitialized()) KivShutdown();
        KivShutdownAllocator();
        KivStage::Uninstall();
        delete pending;
        pending = nullptr;
        RuntimeTest::TearDown();
    }

    // Hands the file the host was asked for its data.
    void Deliver(const std::string& name, KivMovieBuilder& builder) {
        auto found = pending->find(name);
        ASSERT_NE(found, pending->end()) << name << " was not requested";
        movies.push_back(std::make_unique<KivBuiltMovie>(builder.Build()));
        const KivBuiltMovie& m = *movies.back();
        KivSetAnimationData(found->second, m.data.data(), static_cast<uint32_t>(m.data.size()), m.constants.data(),
                            static_cast<uint32_t>(m.constants.size()), reinterpret_cast<void*>(0x77));
        pending->erase(found);
    }
    // Loads and places `builder`'s movie as `name` into `path` while no
    // movie plays (the loader runs once per update then).
    void Load(const std::string& name, const char* path, KivMovieBuilder& builder) {
        KivLoadAnimation(name.c_str(), path);
        KivUpdate(0, ~0u, 1000);  // requests the file
        Deliver(name, builder);
        KivUpdate(0, ~0u, 1000);  // places it
    }
    const KivAssembly* Actions(const std::string& source) {
        assemblies.push_back(std::make_unique<KivAssembly>());
        EXPECT_TRUE(KivAssemble(source, *assemblies.back())) << assemblies.back()->error;
        return assemblies.back().get();
    }
    // Renders and returns what was drawn.
    std::string Render(int32_t elapsed, uint32_t mask = ~0u) {
        {
            std::lock_guard<std::mutex> lock(drawMutex);
            draws.clear();
        }
        KivRender(elapsed, mask);
        std::lock_guard<std::mutex> lock(drawMutex);
        std::string out;
        for (const std::string& d : draws) out += (out.empty() ? "" : " ") + d;
        return out;
    }
    // Script text: `object`.`method`(arguments) with the result dropped. The
    // object is a dotted path read from the running clip ("this._parent");
    // `arguments` is a push list in reverse order, `count` how many.
    static std::string Call(const std::string& object, const std::string& method, const std::string& arguments = "",
                            int count = 0) {
        std::string text = arguments.empty() ? "push " + std::to_string(count) + "\n"
                                             : "push " + arguments + ", " + std::to_string(count) + "\n";
        size_t at = object.find('.');
        text += "push \"" + object.substr(0, at) + "\"\ngetvariable\n";
        while (at != std::string::npos) {
            const size_t next = object.find('.', at + 1);
            text += "push \"" + object.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1) +
                    "\"\ngetmember\n";
            at = next;
        }
        return text + "push \"" + method + "\"\ncallmethod\npop\n";
    }
    // Script text: Object.registerClass(exportName, the constructor on the
    // stack).
    static std::string RegisterClass(const std::string& exportName) {
        return "push \"" + exportName + "\", 2, \"Object\"\ngetvariable\npush \"registerClass\"\ncallmethod\npop\n";
    }
    static std::string Variable(const char* path) {
        char text[64] = {};
        KivGetVariable(path, text, sizeof text);
        return text;
    }

    static inline float lastX = 0;
    std::vector<std::unique_ptr<KivBuiltMovie>> movies;
    std::vector<std::unique_ptr<KivAssembly>> assemblies;
};
