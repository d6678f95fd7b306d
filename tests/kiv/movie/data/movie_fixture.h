// Test fixture: the value runtime and interpreter, a recording host for the
// movie layer's callbacks, and a file list stand-in that hands out files by
// name. Helpers build a movie, deliver it to a file and resolve it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kiv/movie/data/kiv_free_textures.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/gc/kiv_file_list_lock.h"
#include "tests/kiv/script/interp/interp_fixture.h"
#include "tools/kivasm/kiv_movie_builder.h"

// Records every host call as a line of text; handles are small numbers.
// Each call checks that the runtime does not hold the file-list lock: it
// never calls out under it.
struct RecordingMovieHost {
    static inline std::vector<std::string> calls;
    static inline std::vector<std::string> prints;
    static inline uintptr_t nextHandle = 100;
    static inline KivUserFunctions saved = {};

    static void* Handle() { return reinterpret_cast<void*>(nextHandle++); }
    static std::string H(const void* h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }
    static void Call(const std::string& text) {
        EXPECT_FALSE(KivFileListHeld()) << text << ": called under the file-list lock";
        calls.push_back(text);
    }

    static void Install() {
        calls.clear();
        prints.clear();
        nextHandle = 100;
        saved = gKivFuncs;
        KivUserFunctions f = gKivFuncs;
        f.pfnFreeAnimation = [](void* host) { Call("FreeAnimation " + H(host)); };
        f.pfnFreeConstantTable = [](const void*) { Call("FreeConstantTable"); };
        f.pfnLoadRenderingUnit = [](void* host, int32_t id) {
            void* h = Handle();
            Call("LoadRenderingUnit " + H(host) + " " + std::to_string(id) + " -> " + H(h));
            return h;
        };
        f.pfnFreeRenderingUnit = [](void* g) { Call("FreeRenderingUnit " + H(g)); };
        f.pfnDrawRenderingUnit = [](void* g, int32_t mask, int32_t stencil) {
            Call("Draw " + H(g) + " " + std::to_string(mask) + " " + std::to_string(stencil));
        };
        f.pfnLoadSound = [](void* host, int32_t id, const char* name) {
            void* h = Handle();
            Call("LoadSound " + H(host) + " " + std::to_string(id) + " " + (name ? name : "(null)") + " -> " + H(h));
            return h;
        };
        f.pfnFreeSound = [](void* s) { Call("FreeSound " + H(s)); };
        f.pfnLoadTexture = [](void* host, int32_t id) {
            void* h = Handle();
            Call("LoadTexture " + H(host) + " " + std::to_string(id) + " -> " + H(h));
            return h;
        };
        f.pfnBindTexture = [](void* host, int32_t id, void* t) {
            Call("BindTexture " + H(host) + " " + std::to_string(id) + " " + H(t));
        };
        f.pfnFreeTexture = [](void* t) { Call("FreeTexture " + H(t)); };
        f.pfnDebugPrint = [](const char*, const char* text) { prints.push_back(text); };
        gKivFuncs = f;
    }
    static bool Called(const std::string& prefix) {
        for (const std::string& c : calls) {
            if (c.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    static int Count(const std::string& prefix) {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    static bool Printed(const std::string& text) {
        for (const std::string& p : prints) {
            if (p.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// A file list that only finds and creates by exact name.
class TestFileOwner final : public KivFileOwner {
  public:
    std::map<std::string, KivFile*> files;
    std::vector<KivFile*> removed;

    void RemoveFile(KivFile* file) override {
        removed.push_back(file);
        for (auto i = files.begin(); i != files.end(); ++i) {
            if (i->second == file) {
                files.erase(i);
                return;
            }
        }
    }
    KivFilePtr FindOrCreate(const char* name) override {
        auto found = files.find(name);
        if (found != files.end()) return KivFilePtr(found->second);
        KivFile* file = KivFile::Create(name, this);
        files[name] = file;
        return KivFilePtr(file);
    }
};

class MovieTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        RecordingMovieHost::Install();
        KivCreateFreeTextureQueue();
    }
    void TearDown() override {
        heldFiles.clear();
        KivDestroyFreeTextureQueue();
        gKivFuncs = RecordingMovieHost::saved;
        InterpreterTest::TearDown();
    }

    // Delivers `movie` to the file of `name` (kept referenced by the test)
    // and returns it. The built buffers live in `built` until tear-down.
    KivFile* Deliver(const std::string& name, const KivBuiltMovie& movie, uintptr_t host = 1) {
        built.push_back(std::make_unique<KivBuiltMovie>(movie));
        KivFilePtr file = owner.FindOrCreate(name.c_str());
        file->SetState(KivFile::WaitingForData);
        const KivBuiltMovie& b = *built.back();
        file->SetData(b.data.data(), static_cast<uint32_t>(b.data.size()), b.constants.data(),
                      static_cast<uint32_t>(b.constants.size()), reinterpret_cast<void*>(host));
        file->SetState(KivFile::WaitingForImports);
        heldFiles.push_back(file);
        return file.Get();
    }
    // Assembles `source` for the next Build.
    const KivAssembly* Actions(const std::string& source) {
        assemblies.push_back(std::make_unique<KivAssembly>());
        EXPECT_TRUE(KivAssemble(source, *assemblies.back())) << assemblies.back()->error;
        return assemblies.back().get();
    }

    TestFileOwner owner;
    std::vector<KivFilePtr> heldFiles;  // dropped first in tear-down
    std::vector<std::unique_ptr<KivBuiltMovie>> built;
    std::vector<std::unique_ptr<KivAssembly>> assemblies;
};
