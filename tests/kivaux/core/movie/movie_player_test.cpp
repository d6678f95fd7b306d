/*
 * Checks how movie clips get their players, using fakes in place of real movies. The factory reads
 * the path and settings from a script value's members, asks the fake implementation factory for a
 * player and returns a control that draws it. Each fake player writes its calls and its
 * destruction to one shared journal, so the tests can check the order of events as well as how
 * many players are alive. The value identifies the player: asking again with the same value keeps
 * or replaces it.
 */
#include <string>
#include <vector>

#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/movie_player.h"
#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using namespace Vy::kivaux::runtime;

// Shared by pointer with every fake player, whose destructor still writes to it, so it must
// outlive them all.
struct Journal {
    std::vector<std::string> events;
    int live = 0;
};

class FakePlayer final : public IMoviePlayerImpl {
  public:
    FakePlayer(Journal* journal, const char* path) : mJournal(journal), mPath(path) { ++mJournal->live; }
    ~FakePlayer() override {
        --mJournal->live;
        mJournal->events.push_back("destroy " + mPath);
    }
    void Start() override { mJournal->events.push_back("start " + mPath); }
    bool IsPlaying() const override { return true; }
    void RequestStart() override {}
    void Begin() override {}
    // Writes down the settings as they stand at the draw, which proves they were handed over
    // before it and not after.
    void Process(const BaseRenderParams&, IGeometry*) override {
        mJournal->events.push_back("process " + std::to_string(times) + " " + std::to_string(volume));
    }
    void Pause() override { mJournal->events.push_back("pause " + mPath); }
    void UnPause() override { mJournal->events.push_back("resume " + mPath); }
    // Volume, render times and shader are stored without an event, so the positions the tests look
    // up in the journal do not shift.
    void SetVolume(float v) override { volume = v; }
    void SetRenderTimes(int32_t n) override { times = n; }
    void SetShader(int32_t id) override { shader = id; }
    int32_t GetShader() const override { return shader; }
    const char* GetPath() const override { return mPath.c_str(); }
    int32_t GetStatus() const override { return status; }
    int32_t status = 2;
    float volume = 0;
    int32_t times = 0;
    int32_t shader = 0;

  private:
    Journal* mJournal;
    std::string mPath;
};

class FakeImplFactory final : public IMoviePlayerImplFactory {
  public:
    explicit FakeImplFactory(Journal* journal) : mJournal(journal) {}
    IMoviePlayerImpl* CreatePlayer(const AssetDescriptor& descriptor, const char* path) override {
        // A borrowed pointer for the tests, valid only until the player is destroyed; the caller
        // owns the player.
        last = CoreNew<FakePlayer>("FakePlayer", mJournal, path);
        return last;
    }
    void ProcessUnloadQueue() override { ++unloads; }
    FakePlayer* last = nullptr;
    int unloads = 0;

  private:
    Journal* mJournal;
};

class MoviePlayerTest : public zqtest::KivAuxTest {
  protected:
    void SetUp() override {
        KivAuxTest::SetUp();
        impl = CoreNew<FakeImplFactory>("impl", &journal);
        // The movie factory takes `impl` over: TearDown deletes the factory alone.
        factory = CoreNew<MoviePlayerFactory>("Movie Factory", impl, IAssetResolver::GetDefault());
        value = KivExtObject::CreateNewKivObject();
        value->AddRef();
    }
    void TearDown() override {
        // May be null when a test has already deleted the factory. It goes before the value, which
        // it may still list.
        CoreDelete(factory);
        value->Release();
        KivAuxTest::TearDown();
    }
    // Setting a name again replaces its text, which is how the tests change the path of a running
    // clip.
    void Set(const char* name, const char* text) {
        value->GetNativeHashVirtual()->Set(VyStringC(name), KivValueFactory::CreateString(text));
    }
    Journal journal;
    FakeImplFactory* impl = nullptr;
    MoviePlayerFactory* factory = nullptr;
    KivValue* value = nullptr;
};

TEST_F(MoviePlayerTest, APathMakesAPlayerAndChangingItReplacesThePlayer) {
    EXPECT_EQ(factory->CreateCustomControl(value, nullptr), nullptr);  // no path
    Set("_MoviePath", "intro.vp6");
    // The mixed case is deliberate: the state has to be recognised whatever its letters' case.
    Set("_MovieState", "pAuSe");
    ICustomControl* control = factory->CreateCustomControl(value, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start intro.vp6", "pause intro.vp6"}));
    // The same value keeps its player and control; only a new player is paused.
    EXPECT_EQ(factory->CreateCustomControl(value, control), control);
    EXPECT_EQ(journal.events.size(), 2u);

    Set("_MoviePath", "outro.vp6");
    ICustomControl* again = factory->CreateCustomControl(value, control);
    EXPECT_EQ(again, control);
    // The old player is destroyed before the new one starts, so the two never run side by side;
    // the control is kept through the change.
    EXPECT_EQ(journal.events[2], "destroy intro.vp6");
    EXPECT_EQ(journal.events[3], "start outro.vp6");
    EXPECT_EQ(journal.live, 1);

    // The text "undefined" counts as having no path: the player goes and null is returned. The
    // control itself still belongs to the test, which deletes it below.
    Set("_MoviePath", "undefined");
    EXPECT_EQ(factory->CreateCustomControl(value, control), nullptr);
    EXPECT_EQ(journal.live, 0);
    CoreDelete(control);
}

TEST_F(MoviePlayerTest, RenderingHandsTheClipsSettingsToItsPlayer) {
    Set("_MoviePath", "intro.vp6");
    value->GetNativeHashVirtual()->Set(VyStringC("_MovieRenderTimes"), KivValueFactory::CreateInteger(2));
    value->GetNativeHashVirtual()->Set(VyStringC("_MovieVolume"), KivValueFactory::CreateFloat(0.5f));
    ICustomControl* control = factory->CreateCustomControl(value, nullptr);
    BaseRenderParams params;
    control->Render(params, nullptr);
    EXPECT_EQ(journal.events.back(), "process 2 " + std::to_string(0.5f));

    // The end of the movie is noted once in the map.
    impl->last->status = 4;
    factory->CreateCustomControl(value, control);
    EXPECT_EQ(factory->GetMap()->GetStatus(value), 4);
    factory->ProcessQueues();
    EXPECT_EQ(impl->unloads, 1);

    // The player goes with its value although the control is still there. The control must
    // therefore look its player up at each draw, as a kept pointer would now lead to freed memory.
    factory->OnValueDestroyed(value);
    EXPECT_EQ(journal.live, 0);
    control->Render(params, nullptr);  // no player: nothing drawn
    EXPECT_EQ(journal.events.back(), "destroy intro.vp6");
    CoreDelete(control);
}

TEST_F(MoviePlayerTest, PlayersStillListedGoWithTheFactory) {
    Set("_MoviePath", "loop.vp6");
    ICustomControl* control = factory->CreateCustomControl(value, nullptr);
    EXPECT_EQ(journal.live, 1);
    CoreDelete(factory);
    // Keeps TearDown from deleting the factory a second time.
    factory = nullptr;
    EXPECT_EQ(journal.live, 0);
    // The control outlives its factory here, so its destruction must not need the factory.
    CoreDelete(control);
}

}  // namespace
