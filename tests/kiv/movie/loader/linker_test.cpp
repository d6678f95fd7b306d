/*
 * Tests the linker, which ties movies to target clips: Load names a movie and a clip path, and
 * Update requests the data and places each movie once it has resolved. The clips are plain script
 * objects, and the target ops write what is done to them into Clips::log. Requests wait in
 * Clips::requests until the test answers them with DeliverRequest, so a new movie needs one Update
 * to be requested and a later one to be placed.
 */
#include "kiv/movie/loader/kiv_linker.h"

#include <map>
#include <memory>

#include "kiv/script/value/kiv_object.h"
#include "tests/kiv/movie/data/movie_fixture.h"

namespace {

using Host = RecordingMovieHost;

// Static because the callbacks capture nothing and can reach only global state. SetUp empties it,
// so no entry carries over from one test to the next.
struct Clips {
    static inline std::map<std::string, KivObject*> byPath;
    static inline std::map<KivValue*, std::string> names;
    static inline std::vector<std::string> log;
    static inline int actionRuns = 0;
    static inline std::vector<std::pair<std::string, KivFilePtr>> requests;
};

KivLinkTargetOps Ops() {
    KivLinkTargetOps ops = {};
    // A path that isn't in the map gives null, which is how a test gets an undefined target.
    ops.resolveTarget = [](const char* path) -> KivValue* {
        auto found = Clips::byPath.find(path);
        return found != Clips::byPath.end() ? found->second : nullptr;
    };
    ops.isZombie = [](KivValue*) { return false; };
    ops.isLevelInst = [](KivValue*) { return false; };
    ops.prepareForLoad = [](KivValue* t) { Clips::log.push_back("prepare " + Clips::names[t]); };
    ops.unloadToEmpty = [](KivValue* t) { Clips::log.push_back("empty " + Clips::names[t]); };
    ops.placeMovie = [](KivValue* t, KivFile* f) {
        Clips::log.push_back("place " + std::string(f->GetName().c_str()) + " in " + Clips::names[t]);
    };
    ops.instanceName = [](KivValue* t, VyStringC& out) { out = VyStringC(Clips::names[t].c_str()); };
    return ops;
}

class LinkerTest : public MovieTest {
  protected:
    void SetUp() override {
        MovieTest::SetUp();
        Clips::byPath.clear();
        Clips::names.clear();
        Clips::log.clear();
        Clips::requests.clear();
        Clips::actionRuns = 0;
        gKivFuncs.pfnLoadAnimation = [](const char* name, const KivFilePtr& file) {
            Clips::requests.emplace_back(name, file);
        };
        for (const char* name : {"a", "b"}) {
            KivObject* clip = new KivObject(KivVFT_Object, 2);
            // The maps store bare pointers, so this count is what keeps the clip alive. TearDown
            // gives it back.
            clip->AddRef();
            Clips::byPath[std::string("_level0.") + name] = clip;
            Clips::names[clip] = name;
        }
        linker = std::make_unique<KivLinker>(loader, Ops(), [] { ++Clips::actionRuns; });
    }
    void TearDown() override {
        // The requests hold counted file pointers, so they go first. The linker goes before the
        // loader it was built on is emptied, and the clips are released last because links refer
        // to them.
        Clips::requests.clear();
        linker.reset();
        loader.UnloadAll();
        for (auto& [path, clip] : Clips::byPath) clip->Release();
        Clips::byPath.clear();
        MovieTest::TearDown();
    }
    void DeliverRequest(size_t i, const KivBuiltMovie& movie) {
        // The loader is given bare pointers into the movie, so a copy is kept in `built`, where
        // the bytes outlive a temporary passed by the caller.
        built.push_back(std::make_unique<KivBuiltMovie>(movie));
        const KivBuiltMovie& m = *built.back();
        loader.SetAnimationData(Clips::requests[i].second, m.data.data(), static_cast<uint32_t>(m.data.size()),
                                m.constants.data(), static_cast<uint32_t>(m.constants.size()),
                                reinterpret_cast<void*>(uintptr_t{7}));
    }
    static KivBuiltMovie Exporting(const std::string& name) {
        KivMovieBuilder b;
        b.AddExport(name, b.AddShape());
        return b.Build();
    }

    KivLoader loader;
    std::unique_ptr<KivLinker> linker;
};

TEST_F(LinkerTest, OneMovieInTwoClipsIsOneFileWithTwoLinks) {
    linker->Load("menu.swf", "_level0.a");
    // Movie names match without regard to case, so this adds a second link to the file already
    // listed.
    linker->Load("MENU.SWF", "_level0.b");
    EXPECT_EQ(linker->GetLinkCount(), 2);
    linker->Update();
    ASSERT_EQ(Clips::requests.size(), 1u);  // one file, asked for once
    DeliverRequest(0, Exporting("Item"));
    linker->Update();
    // The clips are prepared in the order they were loaded, but placing goes from the newest link
    // to the oldest: b, then a.
    EXPECT_EQ(Clips::log, (std::vector<std::string>{"prepare a", "prepare b", "place menu.swf in b",
                                                    "place menu.swf in a"}));
    // Actions run once for the whole Update, not once for each movie placed.
    EXPECT_EQ(Clips::actionRuns, 1);
    EXPECT_EQ(linker->GetPendingCount(), 0u);
    linker->Update();
    EXPECT_EQ(Clips::log.size(), 4u);  // placed once
}

TEST_F(LinkerTest, AResolvedMovieIsPlacedWithoutAskingTheHostAgain) {
    linker->Load("menu.swf", "_level0.a");
    linker->Update();
    DeliverRequest(0, Exporting("Item"));
    linker->Update();
    Clips::log.clear();
    linker->Load("menu.swf", "_level0.b");
    // The file has resolved already, so a single Update is enough to place it.
    linker->Update();
    EXPECT_EQ(Clips::requests.size(), 1u);
    EXPECT_EQ(Clips::log, (std::vector<std::string>{"prepare b", "place menu.swf in b"}));
}

TEST_F(LinkerTest, AnEmptyNameGivesTheClipAnEmptyInstance) {
    linker->Load("", "_level0.a");
    EXPECT_EQ(linker->GetLinkCount(), 1);
    // The link counts until this Update empties the clip, and is then dropped.
    linker->Update();
    EXPECT_EQ(Clips::log, (std::vector<std::string>{"prepare a", "empty a"}));
    EXPECT_EQ(linker->GetLinkCount(), 0);
}

TEST_F(LinkerTest, AnUnknownTargetLoadsNothing) {
    // The target is looked up before the movie is listed, so a bad path leaves neither a link nor
    // a file behind.
    linker->Load("menu.swf", "_level0.nowhere");
    EXPECT_TRUE(Host::Printed("target ('_level0.nowhere') for 'menu.swf' is undefined; not loading\n"));
    EXPECT_EQ(linker->GetLinkCount(), 0);
    EXPECT_TRUE(loader.Empty());
}

TEST_F(LinkerTest, DumpListsLinksWithTheirImportsAndExports) {
    KivMovieBuilder importer;
    importer.AddImport("lib.swf", "Item", importer.AddImportSlot());
    linker->Load("app.swf", "_level0.a");
    linker->Load("lone.swf", "_level0.b");
    linker->Update();
    ASSERT_EQ(Clips::requests.size(), 2u);
    DeliverRequest(0, Exporting("Other"));  // lone.swf, newest first
    DeliverRequest(1, importer.Build());
    // app.swf can't resolve yet, because it waits for lib.swf. This Update asks for the library,
    // which becomes request 2.
    linker->Update();
    DeliverRequest(2, Exporting("Item"));
    linker->Update();
    Host::prints.clear();
    linker->Dump();
    std::string all;
    for (const std::string& p : Host::prints) all += p;
    // Links are listed newest first. lib.swf has no entry of its own, since it is only imported
    // and no clip links to it, so the total is 2.
    EXPECT_EQ(all,
              "<SWFFile name=\"lone.swf\" state=\"4\" target=\"b\" imports=\"0\" exports=\"1\"  >\n"
              "\t<exports name=\"Other\"/>\n"
              "</SWFFile>\n"
              "<SWFFile name=\"app.swf\" state=\"4\" target=\"a\" imports=\"1\" exports=\"0\"  >\n"
              "\t<imports name=\"lib.swf\"/>\n"
              "</SWFFile>\n"
              "<total SWF_files=\"2\"/>\n");
}

}  // namespace
