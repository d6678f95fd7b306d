/*
 * Tests the loader, which takes a file from request through delivery and imports to resolution,
 * and finally to unloading. The fixture plays the host and the listener at once: the host function
 * answers from Requests::immediate or stores the request for Deliver, and the listener notes the
 * files that resolve. Process sends out requests and resolves a movie after the movies it imports.
 * Files live by counted pointers, held by the tests in `keep` and by stored requests, so both must
 * be emptied before a file can be destroyed.
 */
#include <map>
#include <set>
#include <memory>

#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/script/gc/kiv_file_list_lock.h"
#include "tests/kiv/movie/data/movie_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Host = RecordingMovieHost;

// Static because the host function captures nothing and has to find the current test's loader and
// movies from here. SetUp fills it again for each test.
struct Requests {
    static inline std::vector<std::pair<std::string, KivFilePtr>> pending;
    // Movies the host delivers from inside pfnLoadAnimation.
    static inline std::map<std::string, const KivBuiltMovie*> immediate;
    static inline KivLoader* loader = nullptr;
};

class LoaderTest : public MovieTest, public KivLoadListener {
  protected:
    void SetUp() override {
        MovieTest::SetUp();
        Requests::pending.clear();
        Requests::immediate.clear();
        Requests::loader = &loader;
        gKivFuncs.pfnLoadAnimation = [](const char* name, const KivFilePtr& file) {
            Host::Call(std::string("LoadAnimation ") + name);
            auto found = Requests::immediate.find(name);
            if (found != Requests::immediate.end()) {
                const KivBuiltMovie* m = found->second;
                // Calls back into the loader while the loader is still making its request. Movies
                // delivered this way share host handle 50, which is the number to expect in their
                // FreeAnimation calls.
                Requests::loader->SetAnimationData(file, m->data.data(), static_cast<uint32_t>(m->data.size()),
                                                   m->constants.data(), static_cast<uint32_t>(m->constants.size()),
                                                   reinterpret_cast<void*>(uintptr_t{50}));
                return;
            }
            Requests::pending.emplace_back(name, file);
        };
        loader.SetListener(this);
    }
    void TearDown() override {
        // The test's own references go first, so that UnloadAll isn't left with files that are
        // still held from outside.
        Requests::pending.clear();
        keep.clear();
        loader.UnloadAll();
        MovieTest::TearDown();
    }
    // The listener, like the host, is never called under the file-list lock.
    void AddPending(KivFile* file) override {
        EXPECT_FALSE(KivFileListHeld());
        resolved.push_back(file->GetName().c_str());
    }
    bool IsImportedByLinkedFile(const KivFile* file) override {
        EXPECT_FALSE(KivFileListHeld());
        asked.push_back(file->GetName().c_str());
        // While this set is empty the answer is no, which leaves Unload free to let the import go.
        return linkedImports.count(file->GetName().c_str());
    }

    // Each movie has its own allocation, so the pointer returned stays good when `built` grows.
    const KivBuiltMovie* Movie(const KivBuiltMovie& m) {
        built.push_back(std::make_unique<KivBuiltMovie>(m));
        return built.back().get();
    }
    void Deliver(size_t request, const KivBuiltMovie* m, uintptr_t host) {
        loader.SetAnimationData(Requests::pending[request].second, m->data.data(), static_cast<uint32_t>(m->data.size()),
                                m->constants.data(), static_cast<uint32_t>(m->constants.size()),
                                reinterpret_cast<void*>(host));
    }
    static const KivBuiltMovie Importer(const std::string& from, const std::string& name) {
        KivMovieBuilder b;
        b.AddImport(from, name, b.AddImportSlot());
        return b.Build();
    }
    static const KivBuiltMovie Exporter(const std::string& name) {
        KivMovieBuilder b;
        b.AddExport(name, b.AddShape());
        return b.Build();
    }

    KivLoader loader;
    std::vector<std::string> resolved;
    std::vector<std::string> asked;  // IsImportedByLinkedFile
    std::set<std::string> linkedImports;
    std::vector<KivFilePtr> keep;
};

TEST_F(LoaderTest, AMovieResolvesAfterTheMovieItImports) {
    keep.push_back(loader.FindOrCreate("app.swf"));
    loader.Process();
    ASSERT_EQ(Requests::pending.size(), 1u);
    EXPECT_EQ(keep[0]->GetState(), KivFile::WaitingForData);
    loader.Process();
    EXPECT_EQ(Requests::pending.size(), 1u);  // asked once

    Deliver(0, Movie(Importer("lib.swf", "Thing")), 11);
    // The constant table goes back to the host right after fix-up, while the movie's data stays in
    // use until the file goes.
    EXPECT_TRUE(Host::Called("FreeConstantTable"));
    EXPECT_EQ(keep[0]->GetState(), KivFile::WaitingForImports);
    EXPECT_NE(loader.FindByName("LIB.SWF"), nullptr);  // the import was listed, any case
    // Delivery only listed lib.swf; it takes another Process to ask the host for it.
    loader.Process();
    ASSERT_EQ(Requests::pending.size(), 2u);
    EXPECT_EQ(Requests::pending[1].first, "lib.swf");
    EXPECT_TRUE(resolved.empty());

    Deliver(1, Movie(Exporter("Thing")), 12);
    loader.Process();
    // One Process resolves both: lib.swf has no imports, and once it is done app.swf has nothing
    // left to wait for.
    EXPECT_EQ(resolved, (std::vector<std::string>{"lib.swf", "app.swf"}));
    EXPECT_EQ(keep[0]->GetState(), KivFile::Resolved);
    // Character 1 is the import slot, which was the first character added, so a pointer there
    // shows that the import was filled.
    EXPECT_NE(keep[0]->GetImage()->GetCharacter(1), nullptr);
    EXPECT_EQ(loader.FindResolved("app.swf"), keep[0].Get());
}

TEST_F(LoaderTest, MoviesThatImportEachOtherNeverResolve) {
    Requests::immediate["a.swf"] = Movie(Importer("b.swf", "B"));
    Requests::immediate["b.swf"] = Movie(Importer("a.swf", "A"));
    keep.push_back(loader.FindOrCreate("a.swf"));
    loader.Process();  // delivers both from inside the requests
    // Another pass changes nothing: each movie waits for the other to resolve first, so neither
    // ever does.
    loader.Process();
    EXPECT_EQ(keep[0]->GetState(), KivFile::WaitingForImports);
    EXPECT_EQ(loader.FindByName("b.swf")->GetState(), KivFile::WaitingForImports);
    EXPECT_TRUE(resolved.empty());
    EXPECT_EQ(loader.FindResolved("a.swf"), nullptr);
    loader.Unload("a.swf");  // the import chain leads back to a.swf and ends there
    keep.clear();
}

TEST_F(LoaderTest, FailedLoadKeepsWaitingAndIsReportedWhenDropped) {
    keep.push_back(loader.FindOrCreate("gone.swf"));
    loader.Process();
    // Null data tells the loader that the host's load failed. The file stays listed and keeps its
    // state.
    loader.SetAnimationData(Requests::pending[0].second, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(keep[0]->GetState(), KivFile::WaitingForData);
    keep.clear();
    // The stored request holds the second counted pointer. The file is destroyed, and the line
    // printed, only when this goes too.
    Requests::pending.clear();
    EXPECT_TRUE(Host::Printed("TODO: should have cancelled load of 'gone.swf'\n"));
    EXPECT_EQ(loader.FindByName("gone.swf"), nullptr);
    EXPECT_TRUE(loader.Empty());
}

TEST_F(LoaderTest, SecondDeliveryIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    Requests::immediate["one.swf"] = Movie(Exporter("X"));
    keep.push_back(loader.FindOrCreate("one.swf"));
    loader.Process();
    const KivMovieImage* image = keep[0]->GetImage();
    const KivBuiltMovie* again = Movie(Exporter("Y"));
    // The first delivery took the file out of WaitingForData, so this one is reported and ignored.
    // The image pointer must be the same as before.
    loader.SetAnimationData(keep[0], again->data.data(), static_cast<uint32_t>(again->data.size()),
                            again->constants.data(), static_cast<uint32_t>(again->constants.size()), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("f->GetState() == KivFile::WaitingForData"));
    EXPECT_EQ(keep[0]->GetImage(), image);
}

TEST_F(LoaderTest, DroppingTheLastReferenceUnfixesAndGivesTheDataBack) {
    Requests::immediate["app.swf"] = Movie(Importer("lib.swf", "Thing"));
    Requests::immediate["lib.swf"] = Movie(Exporter("Thing"));
    keep.push_back(loader.FindOrCreate("app.swf"));
    loader.Process();
    // A single Process was enough, because both movies are delivered from inside their requests.
    ASSERT_EQ(keep[0]->GetState(), KivFile::Resolved);
    Host::calls.clear();
    keep.clear();
    // The app goes, then the library it alone held.
    EXPECT_EQ(Host::Count("FreeAnimation"), 2);
    EXPECT_TRUE(loader.Empty());
}

TEST_F(LoaderTest, UnloadLetsGoOfImportsNoLinkedFileNeeds) {
    Requests::immediate["app.swf"] = Movie(Importer("lib.swf", "Thing"));
    Requests::immediate["lib.swf"] = Movie(Exporter("Thing"));
    keep.push_back(loader.FindOrCreate("app.swf"));
    loader.Process();
    // A pending host load is given back on unload.
    keep.push_back(loader.FindOrCreate("other.swf"));
    // Unload drops the loader's interest but can't destroy a file that `keep` still holds. The
    // file can be found by name until that reference goes.
    loader.Unload("app.swf");
    EXPECT_EQ(loader.FindByName("app.swf"), keep[0].Get());  // alive while held
    keep.clear();
    EXPECT_TRUE(loader.Empty());
}

// The host and the listener may take locks of their own, so every call out
// of the loader finds the file-list lock free (the fixture checks each):
// requests, fix-ups that load shapes and sounds, resolutions, unloading and
// the destruction of files.
TEST_F(LoaderTest, EveryCallOutFindsTheFileListLockFree) {
    expectNoReports = false;  // the fix-up reports the data it refuses
    KivMovieBuilder app;
    app.AddShape();
    app.AddSound();
    app.AddImport("lib.swf", "Thing", app.AddImportSlot());
    Requests::immediate["app.swf"] = Movie(app.Build());
    Requests::immediate["lib.swf"] = Movie(Exporter("Thing"));
    keep.push_back(loader.FindOrCreate("app.swf"));
    // This name is not in Requests::immediate, so its request is stored and answered by hand
    // below.
    keep.push_back(loader.FindOrCreate("junk.swf"));
    loader.Process();
    ASSERT_EQ(keep[0]->GetState(), KivFile::Resolved);
    ASSERT_EQ(Requests::pending.size(), 1u);  // junk.swf
    const KivBuiltMovie* whole = Movie(Exporter("X"));
    // Announces only 8 bytes of the data, so fix-up refuses the movie. Handle 60 sets its
    // FreeAnimation apart from the 50 of the others.
    loader.SetAnimationData(Requests::pending[0].second, whole->data.data(), 8, whole->constants.data(),
                            static_cast<uint32_t>(whole->constants.size()), reinterpret_cast<void*>(uintptr_t{60}));
    loader.Unload("app.swf");   // asks whether a linked file imports lib.swf
    loader.Unload("junk.swf");  // gives the refused data back
    keep.clear();
    Requests::pending.clear();  // the last references: the files are destroyed
    for (const char* call : {"LoadAnimation", "LoadRenderingUnit", "LoadSound", "FreeConstantTable",
                             "FreeAnimation 60", "FreeRenderingUnit", "FreeSound", "FreeAnimation 50"}) {
        EXPECT_TRUE(Host::Called(call)) << call;
    }
    EXPECT_EQ(resolved, (std::vector<std::string>{"lib.swf", "app.swf"}));
    // app.swf is the only unloaded file with an import, so the listener is asked once, about
    // lib.swf.
    EXPECT_EQ(asked, (std::vector<std::string>{"lib.swf"}));
    EXPECT_TRUE(loader.Empty());
}

// A file whose last reference goes while the thread holds the file-list
// lock leaves the list at once and is destroyed (its movie given back to
// the host) when the thread lets the lock go.
TEST_F(LoaderTest, AFileReleasedUnderTheLockIsDestroyedOnceTheLockIsLetGo) {
    Requests::immediate["app.swf"] = Movie(Exporter("X"));
    keep.push_back(loader.FindOrCreate("app.swf"));
    loader.Process();
    ASSERT_EQ(keep[0]->GetState(), KivFile::Resolved);
    {
        // The lock nests: the end of the inner scope doesn't free it, so the file released there
        // has to wait for the outer scope to end.
        KivFileListScopedLock outer;
        {
            KivFileListScopedLock inner;
            keep.clear();
        }
        // Leaving the list and being destroyed are separate steps. No lookup can find the file
        // now, though its movie hasn't gone back to the host.
        EXPECT_TRUE(loader.Empty()) << "out of the list at once";
        EXPECT_FALSE(Host::Called("FreeAnimation"));
    }
    EXPECT_TRUE(Host::Called("FreeAnimation 50"));
}

TEST_F(LoaderTest, GetFilesCopiesCountedPointersNewestFirst) {
    expectNoReports = false;
    keep.push_back(loader.FindOrCreate("a.swf"));
    keep.push_back(loader.FindOrCreate("b.swf"));
    // Room for one of the two files, so the newest, b.swf, is copied and the one that doesn't fit
    // is reported in builds with debug checks.
    KivFilePtr files[1];
    EXPECT_EQ(loader.GetFiles(files, 1), 1);
    EXPECT_EQ(files[0].Get(), keep[1].Get());
    // One count belongs to `keep` and one to the copy in `files`; the list itself adds none.
    EXPECT_EQ(keep[1]->GetRefCount(), 2);
    EXPECT_EQ(zqtest::KivHost::Reported("j < nMaxSize"), zqtest::kDebugChecksCompiled);
}

}  // namespace
