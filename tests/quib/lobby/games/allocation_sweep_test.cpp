// Allocation failures swept over the SDK's memory strategies (the game's
// default and persistent heaps) while Alice signs in, joins the lobby and
// looks a hosted game up to join it, each run with a facade of its own. A
// request refused while the facade starts leaves no facade (reported, both
// heaps empty at once); a later one must end in the front end with the game
// found, or in a reported failure (a login failure, an alert, a failed
// look-up); never in silence or a crash, and both heaps are empty once the
// facade is gone.
#include <chrono>
#include <string>

#include "tests/quib/lobby/games/games_fixture.h"
#include "tests/support/allocation_sweep.h"

namespace QuibTest {
namespace {

using namespace Quib;

struct JoinLookUpLog final : LobbySearchGameCallback {
    void LobbySearchGameResult(List<GameSessionSummary>* games) override {
        ++calls;
        found = games != nullptr && games->GetNumberOfElements() == 1 ? games->GetElementAt(0)->GetId() : -1;
    }
    void LobbySearchGameFailure(int32_t) override { ++calls; }
    int calls = 0;
    int32_t found = -1;
};

class SdkAllocationSweep : public LobbyGamesTest {
  protected:
    // Frames until `done`: for as long as a slow run needs while nothing was
    // refused, briefly once a request was (a refusal may leave a step that
    // never ends, which the run then reports as not signed in).
    template <class Done>
    bool PumpWhile(const zqtest::FailurePlan& plan, Done done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited > (plan.Refused() ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(20000)))
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void DropFacade() {
        login = nullptr;
        recorder.lastAlert = nullptr;
        if (Facade::IsQuibAvailable()) Facade::DestroyFacade();
        facade = nullptr;
        gLoginSlot = nullptr;
        gHud = nullptr;
        gLobbySetup = nullptr;
    }

    // One sign-in and look-up on a new facade; true when the game was found.
    bool SignInAndLookUp(zqtest::FailurePlan& plan, int32_t gameId) {
        recorder.events.clear();
        game.debug.reports.clear();
        game.defaultHeap.plan = &plan;
        game.persistentHeap.plan = &plan;
        bool found = false;
        facade = Create();
        if (plan.Refused()) {
            // Refused while starting: nothing of the SDK is left running.
            EXPECT_EQ(facade, nullptr) << "a facade that started with a refused request";
            EXPECT_FALSE(Facade::IsQuibAvailable());
            EXPECT_GT(game.debug.Count("The facade could not be"), 0) << "the failed start was not reported";
            EXPECT_EQ(game.defaultHeap.Outstanding(), 0u) << "default heap blocks left by the failed start";
            EXPECT_EQ(game.persistentHeap.Outstanding(), 0u) << "persistent heap blocks left by the failed start";
        } else if (facade == nullptr || Slot() == nullptr) {
            ADD_FAILURE() << "nothing was refused, yet the facade or its login slot is missing";
        } else {
            found = SignInAndLookUpOn(plan, gameId);
        }
        DropFacade();
        game.defaultHeap.plan = nullptr;
        game.persistentHeap.plan = nullptr;
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u) << "default heap blocks left";
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u) << "persistent heap blocks left";
        ExpectPasswordNeverPrinted();
        return found;
    }

    // The sign-in and look-up on a started facade; true when the game was found.
    bool SignInAndLookUpOn(const zqtest::FailurePlan& plan, int32_t gameId) {
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = server.Port();
        facade->SetUserNamePasswordPersona("alice", kPassword, "Alice", "enUS");
        StartLogin();
        // A login that could not start has reported its failure already.
        const bool ended = PumpWhile(plan, [&] {
            return facade->GetQuibState() == QUIB_STATE_FRONT_END || recorder.lastAlert != nullptr ||
                   recorder.Saw("Aborted") || HasLoginFailure();
        });
        EXPECT_TRUE(ended) << "the sign-in stopped without a report in state " << facade->GetQuibState();
        if (login == nullptr) {
            EXPECT_TRUE(HasLoginFailure()) << "no login and no failure reported";
        }
        if (!ended || facade->GetQuibState() != QUIB_STATE_FRONT_END) return false;
        JoinLookUpLog log;
        RefPtr<Operation> operation = LobbyGames::JoinGameById(gameId, &log);
        if (operation == nullptr) return false;
        EXPECT_TRUE(PumpWhile(plan, [&] { return log.calls > 0; })) << "the look-up was never answered";
        EXPECT_EQ(log.calls, 1);
        return log.found == gameId;
    }

    bool HasLoginFailure() const {
        for (const std::string& e : recorder.events)
            if (e.rfind("Failure", 0) == 0) return true;
        return false;
    }
};

TEST_F(SdkAllocationSweep, SignInLobbyAndJoinLookUpEndInAFailureOrTheGameWithNothingLeft) {
    const int32_t id = Hosts("Final");
    ASSERT_GT(id, 0);
    Quib::SetTelemetrySink(previousSink);
    DropFacade();
    ASSERT_EQ(game.persistentHeap.Outstanding(), 0u);
    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures(
        "SDK sign-in, lobby and join", plan, [&](zqtest::FailurePlan& p) { return SignInAndLookUp(p, id); }, 250);
    EXPECT_GT(counts.failed, 0);
}

}  // namespace
}  // namespace QuibTest
