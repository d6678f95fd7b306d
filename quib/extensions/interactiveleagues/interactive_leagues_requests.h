// The interactive-league loads: each a network operation over one request of
// the network library's league handle, with an in-progress flag shared by
// every load of its kind (one load of each kind at a time). A load that
// could not start reports nothing.
#pragma once

#include <cstdint>

#include "pellnet/leagueapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_callback.h"

namespace Quib {

// The library's league handle as a counted object: the manager and every
// load in flight hold it, so a load that outlives the manager can still
// cancel its completion.
class LeagueApiHandle final : public Base {
  public:
    explicit LeagueApiHandle(LobbyApiRefT* lobby);  // inside the default memory group
    ~LeagueApiHandle() override;
    LeagueApiRefT* Get() const { return m_pApi; }

  private:
    LeagueApiRefT* m_pApi = nullptr;
};

enum class InteractiveLeaguesLoadKind : int32_t {
    kSchedules,
    kFavoriteTeams,
    kSaveFavoriteTeam,
    kTeams,
    kGames,
    kStats,
    kOnlineUsers,
    kNews,
    kCount
};

class InteractiveLeaguesLoad : public NetworkOperationStrategy {
  public:
    static bool IsInProgress(InteractiveLeaguesLoadKind kind);

    ~InteractiveLeaguesLoad() override;
    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  protected:
    InteractiveLeaguesLoad(InteractiveLeaguesLoadKind kind, InteractiveLeaguesCallback* callback, LeagueApiHandle* api);
    // Checks the flag, the callback and the handle; false when the load
    // cannot run.
    bool Prepare();
    void SetRunning();
    void Finish();
    OperationTargetLink<InteractiveLeaguesCallback> m_pCallback{this, nullptr};
    RefPtr<LeagueApiHandle> m_pApi;
    InteractiveLeaguesLoadKind m_eKind;
    bool m_bRunning = false;
};

// Starts a load and returns its operation (null when none could be made).
Operation* RunInteractiveLeaguesLoad(InteractiveLeaguesLoad* load);

// The league loads. `start` is the library call with its arguments bound.
struct LeagueFetch {
    enum Call { kSummaries, kFavorites, kSetTeam, kTeams, kGames, kStats, kOnline } call;
    int32_t schedule = 0;
    int32_t team = 0;
    int32_t view = 0;
    const int32_t* teams = nullptr;
    int32_t count = 0;
    char* buffer = nullptr;
    int32_t size = 0;
};
InteractiveLeaguesLoad* NewLeagueLoad(InteractiveLeaguesLoadKind kind, LeagueApiHandle* api,
                                      InteractiveLeaguesCallback* callback, const LeagueFetch& fetch);
// The news of a schedule from the configured URL; the text lands in *news
// (allocated from the persistent memory strategy, the caller frees it).
InteractiveLeaguesLoad* NewNewsLoad(LeagueApiHandle* api, InteractiveLeaguesCallback* callback, int32_t schedule,
                                    char** news);

// The news URL with the schedule and the language put in; cut at `size`.
void BuildNewsUrl(const char* configured, int32_t schedule, char* url, uint32_t size);

}  // namespace Quib
