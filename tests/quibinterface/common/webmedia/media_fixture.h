// What the web media tests share: an SDK facade whose game facade has a
// web-offer heap and records the soundtrack hooks, scripted fake players
// and factories, a stream whose counters the test sets, and a manager that
// opens those streams instead of network ones.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quib/core/base/telemetry_event.h"
#include "quib/core/base/web_media_strategy.h"
#include "quibinterface/common/webmedia/web_media_manager.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {

// Both hooks append to one list, so a single comparison checks order and repeats together, such as
// pause, pause, resume.
class RecordingSoundtrack final : public Quib::WebMediaStrategy {
  public:
    void PauseSoundtrack() override { calls.push_back("pause"); }
    void ResumeSoundtrack() override { calls.push_back("resume"); }
    std::vector<std::string> calls;
};

class MediaGameFacade final : public FilledGameFacade {
  public:
    Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return &webOfferHeap; }
    Quib::WebMediaStrategy* GetWebMediaStrategy() override { return &soundtrack; }

    // FakeStreamManager allocates its streams here when a test hands it this heap. TearDown
    // expects nothing outstanding, so a stream that is never released fails the test.
    CountingMemoryStrategy webOfferHeap{Quib::MakeFourCharId('m', 'w', 'e', 'b')};
    RecordingSoundtrack soundtrack;
};

class RecordingTelemetry final : public Quib::TelemetrySink {
  public:
    void LogEvent(uint32_t, uint32_t group, const char* text) override {
        // Unpacks the group id from its highest byte down and ends it with a zero, so it can be
        // read as a C string. A group of 0x53545254 gives S, T, R, T, and with the text Start the
        // event is stored as STRT:Start.
        const char code[5] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group), 0};
        events.push_back(std::string(code) + ":" + text);
    }
    std::vector<std::string> events;
};

// A stream whose bytes and counters the test sets.
class FakeStream final : public Quib::Stream {
  public:
    bool ReadyToStream() override { return true; }
    // Null until the test sets data, then a pointer into the string's own storage. Assigning data
    // again may move that storage, so a pointer taken earlier must not be kept.
    const uint8_t* GetBuffer() override { return data.empty() ? nullptr : reinterpret_cast<const uint8_t*>(data.data()); }
    uint32_t GetBufferTail() override { return uint32_t(data.size()); }
    bool IsStreaming() override { return streaming; }
    // Only the flag and the counter change; the bytes and the stream info stay as the test left
    // them.
    void Stop() override {
        streaming = false;
        ++stops;
    }
    void Restart() override {}
    void GetStreamInfo(Quib::StreamInfo* out) override { *out = info; }
    const char* GetDriveName() override { return "URL:"; }
    int32_t GetState() override { return info.m_eState; }

    std::string data;
    // In order: total bytes, bytes downloaded, bytes consumed, state. GetState and GetStreamInfo
    // both read this one record, so they cannot disagree.
    Quib::StreamInfo info{1000, 0, 0, Quib::StreamConcrete::kReceiving};
    bool streaming = true;
    int stops = 0;
};

// The script lives outside the player because the manager creates and destroys players through the
// factory. A test can therefore set behaviour before a player exists and read the calls after it
// is gone. The defaults describe a player that passes each step at once.
struct PlayerScript {
    bool prepared = true;
    bool startup = true;
    bool play = true;
    bool playing = true;
    bool bufferReady = true;
    bool ended = false;
    bool starved = false;
    uint32_t playerVolume = 100;
    ::WebMediaFrameInfo frames{0, 0};
    // Not cleared when a new player is created, so players sharing a script add to the same list.
    std::vector<std::string> calls;
    int renders = 0;
};

class FakePlayer final : public ::WebMedia {
  public:
    // The script is held by reference and must outlive the player.
    FakePlayer(PlayerScript& script, int32_t type) : m_Script(script), m_iType(type) {}
    bool WebMediaStartup() override { return Call("startup", m_Script.startup); }
    bool WebMediaPlay() override { return Call("play", m_Script.play); }
    bool WebMediaIsPlaying() override { return m_Script.playing; }
    void WebMediaPause() override { m_Script.calls.push_back("pause"); }
    void WebMediaResume() override { m_Script.calls.push_back("resume"); }
    // False means the track has ended, so the flag is inverted here.
    bool WebMediaUpdate() override { return !m_Script.ended; }
    void WebMediaStop() override { m_Script.calls.push_back("stop"); }
    void WebMediaShutdown() override { m_Script.calls.push_back("shutdown"); }
    // Counted rather than added to calls, so the exact call lists do not depend on how often a
    // test renders.
    void WebMediaRender(Quib::Stream*) override { ++m_Script.renders; }
    void WebMediaGetFrameInfo(::WebMediaFrameInfo* info) override { *info = m_Script.frames; }
    uint32_t WebMediaGetPlayerVolume() override { return m_Script.playerVolume; }
    void WebMediaSetPlayerVolume(uint32_t volume) override { m_Script.playerVolume = volume; }
    bool WebMediaIsStarved(Quib::Stream*) override { return m_Script.starved; }
    bool WebMediaIsBufferReady(Quib::Stream*) override { return m_Script.bufferReady; }
    // One call is enough to become ready, so a test that starts with prepared set to false sees
    // the wait end after the first prepare.
    void WebMediaPrepare() override {
        m_Script.calls.push_back("prepare");
        m_Script.prepared = true;
    }
    bool WebMediaIsPrepared() override { return m_Script.prepared; }
    int32_t WebMediaGetType() override { return m_iType; }

  private:
    // Records the call before handing back the scripted result, so a startup or play that fails is
    // still listed.
    bool Call(const char* name, bool result) {
        m_Script.calls.push_back(name);
        return result;
    }
    PlayerScript& m_Script;
    int32_t m_iType;
};

// Plays streams that begin with its magic text.
class FakeFactory final : public ::WebMediaFactory {
  public:
    FakeFactory(std::string magic, PlayerScript& script, int32_t type) : magic(std::move(magic)), script(script), type(type) {}
    bool CanPlay(const uint8_t* data, uint32_t size) override {
        // The size test comes first, so an empty stream with its null buffer never reaches memcmp.
        // With the magic AUDI, the 8 bytes AUDIxxxx match and a 3-byte AUD does not.
        return size >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
    }
    ::WebMedia* Create() override {
        ++created;
        return new FakePlayer(script, type);
    }
    void Destroy(::WebMedia* player) override {
        ++destroyed;
        delete player;
    }
    std::string magic;
    PlayerScript& script;
    int32_t type;
    int created = 0;
    int destroyed = 0;
};

// Replaces only the opening of streams; the playlist state machine under test is the real one.
class FakeStreamManager final : public ::WebMediaManager {
  public:
    explicit FakeStreamManager(Quib::MemoryStrategy* heap) : m_pHeap(heap) {}
    std::vector<std::string> opened;
    // Holds no reference. A test that reads the stream after the manager may have let go of it
    // must take its own reference first.
    FakeStream* stream = nullptr;  // the last one opened

  protected:
    Quib::Stream* OpenStream(const char* url) override {
        opened.push_back(url);
        stream = Quib::AutoRelease(new (__FILE__, __LINE__, 0, m_pHeap) FakeStream());
        return stream;
    }

  private:
    Quib::MemoryStrategy* m_pHeap;
};

// A running SDK facade (the manager's frame comes from its process
// observers) over the media game facade.
class MediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fills each module slot first; the four calls below then set their own slots again, so
        // they have to come after it. All of this precedes CreateFacade.
        InstallRecorded(std::make_integer_sequence<uint32_t, Quib::kGroupModuleCount>());
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LoginSlot, Quib::GroupModuleFactory{&CreateLoginSlot});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::Hud, Quib::GroupModuleFactory{&CreateHud});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySettingStorage,
                                    Quib::GroupModuleFactory{&CreateSettingStorage});
        Quib::Facade::CreateFacade();
        ASSERT_TRUE(Quib::Facade::IsQuibAvailable());
        Quib::SetTelemetrySink(&telemetry);
    }
    void TearDown() override {
        // The sink is a member of this fixture, so it is unhooked before the fixture goes away.
        Quib::SetTelemetrySink(nullptr);
        // Googletest runs TearDown even when an assertion in SetUp failed, so the facade may not
        // exist here.
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::ClearGroupModuleFactories();
        gLoginSlot = nullptr;
        gHud = nullptr;
        gLobbySetup = nullptr;
        // Checked last, once the facade is gone. A derived fixture has to destroy its manager
        // before calling this TearDown, or the manager's streams could still be counted.
        EXPECT_EQ(game.webOfferHeap.Outstanding(), 0u);
    }
    // The manager has no update call of its own in these tests; it advances when the facade
    // processes.
    void Frame() { Quib::Facade::GetInstance()->Process(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    int Reports(const std::string& text) const { return game.debug.Count(text); }

    MediaGameFacade game;
    RecordingTelemetry telemetry;
};

}  // namespace QuibTest
