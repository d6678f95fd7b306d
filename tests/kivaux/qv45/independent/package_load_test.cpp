#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kivaux/qv45/independent/qv_async_load_manager.h"
#include "kivaux/core/animation_package.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/held_gate.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace Vy::kivaux::runtime;
using zqtest::CoreReports;

// Records what a package factory hands back.
class Opened final : public IAssetPackageLoadedCallback {
  public:
    void OnAssetPacakgeLoadComplete(IAssetPackage* p, int32_t r) override {
        package = p;
        result = r;
        done = true;
    }
    std::atomic<bool> done{false};
    IAssetPackage* package = nullptr;
    int32_t result = 0;
};

class PackageLoadTest : public zqtest::PackageFilesTest {
  protected:
    AnimationTargetImpl* MakeTarget() {
        return static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(&policy));
    }
};

TEST_F(PackageLoadTest, AnArchiveOpensAsAPackageOnTheDeviceThread) {
    WriteArchive("menu.big", {{"m", {1, 2, 3}}, {"c", {9}}, {"4", {4, 4}}});
    Opened opened;
    factory->CreatePackage("menu.swf", &opened);
    ASSERT_TRUE(WaitFor([&] { return opened.done.load(); }));
    ASSERT_NE(opened.package, nullptr);
    EXPECT_EQ(opened.result, 0);
    EXPECT_EQ(opened.package->GetNumAssets(), 3u);
    IAsset* asset = nullptr;
    opened.package->LoadAsset(opened.package->GetAssetIdTable()->GetAssetId(3), &asset);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetSize(), 2u);
    CoreDelete(asset);
    opened.package->Release();

    Opened missing;
    factory->CreatePackage("nothing", &missing);
    ASSERT_TRUE(WaitFor([&] { return missing.done.load(); }));
    EXPECT_EQ(missing.package, nullptr);
    EXPECT_EQ(missing.result, -1);
    // Every operation went back to the pool once its close finished.
    ASSERT_TRUE(WaitFor([] { return QvAsyncLoadManager::GetInstance()->GetPooledCount() >= 3; }));
}

TEST_F(PackageLoadTest, AMovieLoadedThroughItsPackageReachesTheRuntimeAtTheNextUpdate) {
    KivMovieBuilder builder;
    builder.SetStageSize(320, 200);
    builder.AddShape();
    const KivBuiltMovie movie = builder.Build();
    WriteArchive("main.big", {{"main.kiv", movie.data}, {"main.kvc", movie.constants}});

    AnimationTargetImpl* target = MakeTarget();
    {
        KivLoader loader;
        KivFilePtr file = loader.FindOrCreate("main.swf");
        loader.Process();  // asks the host: the core opens the package
        ASSERT_TRUE(WaitFor([&] { return target->HasPendingPackages(); }));
        EXPECT_EQ(file->GetState(), KivFile::WaitingForData);

        target->Update(-1);
        EXPECT_EQ(file->GetState(), KivFile::WaitingForImports);
        auto* package = static_cast<AnimationPackage*>(file->GetHostHandle());
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->GetConstantAsset(), nullptr);  // dropped at the hand-over
        EXPECT_FALSE(package->GetFile());
        loader.Process();
        EXPECT_EQ(file->GetState(), KivFile::Resolved);
        EXPECT_EQ(file->GetImage()->GetStageWidth(), 320);
        file.Reset();
        loader.UnloadAll();  // the runtime frees the movie: the package and its archive go
    }
    // The shape asked for its geometry; this policy has no geometry factory.
    EXPECT_TRUE(CoreReports::Has("KivAux attempting to create a geometry, but no geometry factory was provided."));
    CoreDelete(target);
}

TEST_F(PackageLoadTest, AMissingArchiveLeavesTheFileWaitingWithoutAnyPackage) {
    AnimationTargetImpl* target = MakeTarget();
    {
        KivLoader loader;
        KivFilePtr file = loader.FindOrCreate("absent.swf");
        loader.Process();
        // The failed open finishes on the device thread; nothing is queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(target->HasPendingPackages());
        target->Update(-1);
        EXPECT_EQ(file->GetState(), KivFile::WaitingForData);
        EXPECT_EQ(file->GetHostHandle(), nullptr);
        file.Reset();
        loader.UnloadAll();
    }
    CoreDelete(target);
}

// A load that does not end (its archive is a pipe nobody writes to) holds
// up neither a wait nor the factory going away: both report it and go on,
// and the load, once it ends, calls nobody back.
TEST_F(PackageLoadTest, AFactoryGoingAwayGivesUpOnALoadThatDoesNotEnd) {
    zqtest::DispatchCapture capture;
    const std::string pipe = (mRoot / "stuck.big").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Opened opened;
    factory->CreatePackage("stuck", &opened);  // the device thread waits in the pipe's open
    EXPECT_FALSE(QvPackageFactoryCommon::WaitForLoads(20));
#if defined(ZQ_DEBUG)
    EXPECT_TRUE(capture.Reported("QvPackageFactoryCommon::WaitForLoads: package loads did not end"));
#endif
    // The delete returns while the load is still stuck in the pipe's open:
    // nothing below lets that open return until the delete is done.
    CoreDelete(factory);
    factory = nullptr;
    EXPECT_FALSE(opened.done.load());

    const int writer = open(pipe.c_str(), O_WRONLY);  // the open at last returns
    ASSERT_GE(writer, 0);
    close(writer);
    EXPECT_TRUE(WaitFor([] { return QvPackageFactoryCommon::WaitForLoads(0); }));
    EXPECT_FALSE(opened.done.load()) << "an abandoned load calls nobody back";
}

// A load that outlasts a stopping host's wait is cut off: its caller hears
// of a failure at once, on the stopping thread, and once only; the load,
// when it ends, calls nobody, and the factory going away does not wait for
// it again.
TEST_F(PackageLoadTest, ALoadCutOffAtAStopReportsItsFailureOnceAndAtOnce) {
    const std::string pipe = (mRoot / "late.big").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Counting final : IAssetPackageLoadedCallback {
        void OnAssetPacakgeLoadComplete(IAssetPackage*, int32_t r) override {
            result = r;
            ++calls;
        }
        std::atomic<int> calls{0};
        int32_t result = 0;
    } late;
    factory->CreatePackage("late", &late);  // the device thread waits in the pipe's open
    EXPECT_EQ(QvPackageFactoryCommon::EndLoads(20), 1);
    EXPECT_EQ(late.calls.load(), 1);
    EXPECT_EQ(late.result, -1);
    EXPECT_EQ(QvPackageFactoryCommon::EndLoads(0), 0) << "nothing left to cut off";
    zqtest::DispatchCapture capture;
    CoreDelete(factory);  // returns while the load is still stuck in the pipe's open
    factory = nullptr;
#if defined(ZQ_DEBUG)
    EXPECT_FALSE(capture.Reported("QvPackageFactoryCommon::WaitForLoads: package loads did not end"))
        << "a load given up is not waited for again";
#endif

    const int writer = open(pipe.c_str(), O_WRONLY);  // the open at last returns
    ASSERT_GE(writer, 0);
    close(writer);
    EXPECT_TRUE(WaitFor([] { return QvPackageFactoryCommon::WaitForLoads(0); }));
    EXPECT_EQ(late.calls.load(), 1) << "a load cut off calls nobody when it ends";
}

// A caller's callback that counts its calls and then runs `then`.
class Calling final : public IAssetPackageLoadedCallback {
  public:
    explicit Calling(std::function<void()> then) : mThen(std::move(then)) {}
    void OnAssetPacakgeLoadComplete(IAssetPackage* p, int32_t r) override {
        if (p != nullptr) p->Release();
        result = r;
        ++calls;
        mThen();
    }
    std::atomic<int> calls{0};
    std::atomic<int32_t> result{0};

  private:
    std::function<void()> mThen;
};

// Callbacks run outside the factory's locks, so a cut-off must wait for one
// under way on another thread (what its caller holds may go once the
// cut-off returns), but never for one on its own thread: a callback may cut
// loads off itself.
TEST_F(PackageLoadTest, ACutOffWaitsForACallbackUnderWayElsewhereButNotForItsOwn) {
    zqtest::DispatchCapture capture;  // "bad:" names no device: a failed engine check
    const std::string pipe = (mRoot / "late.big").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    zqtest::HeldGate gate;
    std::atomic<bool> cutOffReturned{false};
    bool returnedDuringCallback = true;
    Calling late([&] { gate.Open(); });     // cut off on this thread
    factory->CreatePackage("late", &late);  // the device thread waits in the pipe's open
    factory->ClearSearchPath();             // the name alone is the path: its open fails at once
    Calling failing([&] {
        gate.Pass();
        returnedDuringCallback = cutOffReturned.load();
    });
    gate.Close();
    std::thread other([&] { factory->CreatePackage("bad:one", &failing); });
    gate.WaitUntilHeld();  // the failing load is inside its callback on the other thread
    EXPECT_EQ(QvPackageFactoryCommon::EndLoads(0), 1);
    cutOffReturned = true;
    gate.Open();  // in case the cut-off never called back
    other.join();
    EXPECT_FALSE(returnedDuringCallback) << "the cut-off returned while a callback was under way";
    EXPECT_EQ(late.calls.load(), 1);
    EXPECT_EQ(late.result.load(), -1);
    EXPECT_EQ(failing.calls.load(), 1);

    // A load queued behind the stuck open is cut off from inside a callback
    // on this thread.
    factory->AddSearchPath("T:");
    Calling queued([] {});
    factory->CreatePackage("queued", &queued);
    factory->ClearSearchPath();
    int32_t cutInside = -1;
    Calling stopping([&] { cutInside = QvPackageFactoryCommon::EndLoads(0); });
    factory->CreatePackage("bad:two", &stopping);
    EXPECT_EQ(cutInside, 1);
    EXPECT_EQ(queued.calls.load(), 1);
    EXPECT_EQ(queued.result.load(), -1);

    const int writer = open(pipe.c_str(), O_WRONLY);  // the open at last returns
    ASSERT_GE(writer, 0);
    close(writer);
    EXPECT_TRUE(WaitFor([] { return QvPackageFactoryCommon::WaitForLoads(0); }));
    EXPECT_EQ(late.calls.load() + queued.calls.load(), 2) << "loads cut off call nobody when they end";
}

// The caller's callback of a load that completes on the device thread: it
// waits inside its delivery at a gate that the loader's call to the host
// opens, then hands over to the core's own callback, which releases the
// movie file it holds (and so takes the file-list lock).
class HeldDelivery final : public IAssetPackageLoadedCallback {
  public:
    explicit HeldDelivery(IAssetPackageLoadedCallback* core) : mCore(core) {}
    void OnAssetPacakgeLoadComplete(IAssetPackage* p, int32_t r) override {
        sGate.Pass();
        mCore->OnAssetPacakgeLoadComplete(p, r);
        done = true;
    }
    // The host's movie-load hook: opens the gate, then starts the load.
    static void LoadAnimation(const char* name, const KivFilePtr& file) {
        sLoaderCalledHost = true;
        sGate.Open();
        sCoreLoadAnimation(name, file);
    }
    static inline zqtest::HeldGate sGate;
    static inline bool sLoaderCalledHost = false;
    static inline void (*sCoreLoadAnimation)(const char*, const KivFilePtr&) = nullptr;
    std::atomic<bool> done{false};

  private:
    IAssetPackageLoadedCallback* mCore;
};

// A completion on the device thread releases a movie file while the loader,
// on the simulation thread, starts a load whose open fails at once (its name
// names a device nobody registered) and so reports on the loader's thread.
// Neither may hold its lock across the call into the other: not when the
// two follow each other (the order of the locks is what counts), nor when
// the completion is held inside its delivery until the loader calls the host.
TEST_F(PackageLoadTest, ADeliveryAndALoadThatFailsAtOnceNeverWaitOnEachOther) {
    zqtest::DispatchCapture capture;  // the unknown device is a failed engine check
    AnimationTargetImpl* target = MakeTarget();
    HeldDelivery::sCoreLoadAnimation = gKivFuncs.pfnLoadAnimation;
    gKivFuncs.pfnLoadAnimation = HeldDelivery::LoadAnimation;
    for (bool overlap : {false, true}) {
        SCOPED_TRACE(overlap ? "the delivery waits for the loader" : "one after the other");
        HeldDelivery::sLoaderCalledHost = false;
        factory->ClearSearchPath();
        factory->AddSearchPath("T:");
        KivLoader loader;
        KivFilePtr delivered = loader.FindOrCreate("absent.swf");
        delivered->SetState(KivFile::WaitingForData);  // as if requested
        HeldDelivery held(CoreNew<AssetPackageLoadedCallbackImpl>("AssetPackageLoadedCallbackImpl", target, delivered));
        if (overlap) HeldDelivery::sGate.Close();
        factory->CreatePackage("absent", &held);
        if (overlap) {
            HeldDelivery::sGate.WaitUntilHeld();  // the device thread is inside the delivery
        } else {
            ASSERT_TRUE(WaitFor([&] { return held.done.load(); }));
        }

        factory->ClearSearchPath();  // the name alone is the path: "bad:" is its device
        KivFilePtr failing = loader.FindOrCreate("bad:name.swf");
        loader.Process();
        HeldDelivery::sGate.Open();  // in case the loader never called the host
        EXPECT_TRUE(HeldDelivery::sLoaderCalledHost);
        EXPECT_TRUE(WaitFor([&] { return held.done.load(); }));
        EXPECT_EQ(failing->GetState(), KivFile::WaitingForData) << "a failed load leaves its file waiting";
        EXPECT_EQ(delivered->GetRefCount(), 1) << "the core's callback let go of its file";
        EXPECT_TRUE(WaitFor([] { return QvPackageFactoryCommon::WaitForLoads(0); }));
    }
    gKivFuncs.pfnLoadAnimation = HeldDelivery::sCoreLoadAnimation;
    CoreDelete(target);
}

// A package that answers asset requests with ids of its own choosing.
class OddPackage final : public IAssetPackage {
  public:
    explicit OddPackage(int32_t secondId) : mSecondId(secondId) {}
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int32_t LoadAsset(int32_t, IAsset**) override { return -1; }
    void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override {
        ++refs;
        callback->OnAssetLoadComplete(CoreNew<QvAsset>("QvAsset", 4u, mBytes, id == 0 ? 0 : mSecondId, this), 0);
    }
    uint32_t GetNumAssets() const override { return 2; }
    IAssetIdTable* GetAssetIdTable() const override { return QvAssetIdTable::Get(); }
    int refs = 1;

  private:
    int32_t mSecondId;
    uint8_t mBytes[4] = {1, 2, 3, 4};
};

TEST_F(PackageLoadTest, AnAssetWithAStrangeIdIsNotKeptAndTheLoadEndsWithoutData) {
    for (int32_t secondId : {7, 0}) {
        SCOPED_TRACE(secondId);
        CoreReports::Clear();
        AnimationTargetImpl* target = MakeTarget();
        OddPackage package(secondId);
        KivLoader loader;
        KivFilePtr file = loader.FindOrCreate("odd");
        auto* opened = CoreNew<AssetPackageLoadedCallbackImpl>("AssetPackageLoadedCallbackImpl", target, file);
        opened->OnAssetPacakgeLoadComplete(&package, 0);
        EXPECT_TRUE(CoreReports::Has(secondId == 7 ? "AnimationTargetImpl::OnAssetLoadComplete: Unexpected asset id"
                                                   : "AnimationTargetImpl::OnAssetLoadComplete: Expected NULL mpKivAssetData"));
        EXPECT_TRUE(CoreReports::Has("AnimationTargetImpl::OnAssetLoadComplete: no Kiv or const data found!"));
        EXPECT_FALSE(target->HasPendingPackages());
        EXPECT_EQ(package.refs, 0);  // the opener's and both assets' references went back
        file.Reset();
        loader.UnloadAll();
        CoreDelete(target);
    }
}

TEST_F(PackageLoadTest, TheConstantAssetArrivingFirstGivesTheSamePackage) {
    class Reversed final : public IAssetPackage {
      public:
        void AddRef() override { ++refs; }
        void Release() override { --refs; }
        int32_t LoadAsset(int32_t, IAsset**) override { return -1; }
        void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override {
            if (id == 0) {  // hold the movie back until the constants were asked for
                held = callback;
                return;
            }
            ++refs;
            callback->OnAssetLoadComplete(CoreNew<QvAsset>("QvAsset", 2u, mConstants, 1, this), 0);
            ++refs;
            held->OnAssetLoadComplete(CoreNew<QvAsset>("QvAsset", 2u, mMovie, 0, this), 0);
        }
        uint32_t GetNumAssets() const override { return 2; }
        IAssetIdTable* GetAssetIdTable() const override { return QvAssetIdTable::Get(); }
        int refs = 1;
        IAssetLoadedCallback* held = nullptr;
        uint8_t mMovie[2] = {1, 1};
        uint8_t mConstants[2] = {2, 2};
    } package;
    AnimationTargetImpl* target = MakeTarget();
    KivLoader loader;
    KivFilePtr file = loader.FindOrCreate("reversed");
    auto* opened = CoreNew<AssetPackageLoadedCallbackImpl>("AssetPackageLoadedCallbackImpl", target, file);
    opened->OnAssetPacakgeLoadComplete(&package, 0);
    ASSERT_TRUE(target->HasPendingPackages());
    EXPECT_EQ(package.refs, 3);  // two assets and the animation package
    CoreDelete(target);          // a package never handed over goes with the target
    EXPECT_EQ(package.refs, 0);
    file.Reset();
    loader.UnloadAll();
}

}  // namespace
