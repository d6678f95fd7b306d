// What the matchup service tests share: Alice in the Front End with the
// lobby's games against a real lobby server, other players hosting games,
// the script runtime's allocator for the adaptor, and the event log.
#pragma once

#include <string>

#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "quibinterface/common/adaptors/matchup_adaptor.h"
#include "quibinterface/common/c_matchup.h"
#include "tests/quib/lobby/games/games_fixture.h"
#include "tests/quibinterface/common/lobby/lobby_service_fixture.h"

namespace bindtest {

class MatchupServiceTest : public QuibTest::LobbyGamesTest {
  protected:
    void SetUp() override {
        LobbyGamesTest::SetUp();
        ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr);
        adaptor = new MatchupAdaptor();
        adaptor->SetServiceInterface(&service);
        service.Initialize();
    }
    void TearDown() override {
        service.Terminate();
        adaptor->ClearServiceInterface();
        KivDelayedRelease::Flush();
        KivShutdownAllocator();
        LobbyGamesTest::TearDown();
    }
    void Set(int32_t key, int32_t value) {
        GivenValue given = GivenValue::Of(value);
        service.SetMatchupValue(key, &given);
    }
    void SetFlag(int32_t key, bool value) {
        GivenValue given = GivenValue::Of(value);
        service.SetMatchupValue(key, &given);
    }
    std::string Value(int32_t key) {
        RecordingValue out;
        service.GetMatchupValue(key, &out);
        return out.value;
    }
    bool PumpUntilSent(const std::string& event) {
        return PumpUntil([&] { return log.Saw(event); });
    }
    // Any game mode, two players: what the hosted test games offer.
    void SearchAnything() {
        service.ClearMatchupValues();
        Set(CMatchup::KEY_GAME_MODE, -1);
    }

    zqtest::KivHost host;
    CMatchup service;
    MatchupAdaptor* adaptor = nullptr;
    EventLog log;
};

}  // namespace bindtest
