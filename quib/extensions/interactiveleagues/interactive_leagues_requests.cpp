// The interactive-league loads; see interactive_leagues_requests.h.
#include "quib/extensions/interactiveleagues/interactive_leagues_requests.h"

#include <cstring>

#include "pellnet/memgroup.h"
#include "quib/content/http/http_util_concrete.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Issues the interactive-league requests and the news download, and turns their outcome into calls
// on the load's callback. A load sends its request from its own constructor: Prepare checks,
// SetRunning raises the flags, then the network library or the HTTP helper is called.
// RunInteractiveLeaguesLoad afterwards wraps the constructed load in an operation that polls
// m_bRunning. Completion, cancellation and destruction lower m_bRunning together with the kind's
// slot in this array, which all loads share and which has one slot for each kind before kCount.
bool s_bOperationInProgress[int32_t(InteractiveLeaguesLoadKind::kCount)] = {};

constexpr uint32_t kUrlSize = 256;

const char* StrategyName(InteractiveLeaguesLoadKind kind) {
    switch (kind) {
    case InteractiveLeaguesLoadKind::kSchedules: return "ILLoadScheduleStrategy";
    case InteractiveLeaguesLoadKind::kFavoriteTeams: return "ILLoadFavoriteTeamStrategy";
    case InteractiveLeaguesLoadKind::kSaveFavoriteTeam: return "ILSaveFavoriteTeamStrategy";
    case InteractiveLeaguesLoadKind::kTeams: return "ILLoadTeamsStrategy";
    case InteractiveLeaguesLoadKind::kGames: return "ILLoadGamesStrategy";
    case InteractiveLeaguesLoadKind::kStats: return "ILLoadStatsStrategy";
    case InteractiveLeaguesLoadKind::kOnlineUsers: return "ILLoadOnlineUsersStrategy";
    default: return "ILLoadNewsStrategy";
    }
}

class LeagueLoad final : public InteractiveLeaguesLoad {
  public:
    LeagueLoad(InteractiveLeaguesLoadKind kind, LeagueApiHandle* api, InteractiveLeaguesCallback* callback,
               const LeagueFetch& fetch)
        : InteractiveLeaguesLoad(kind, callback, api) {
        // Leaving here keeps m_bRunning false, so the object exists but its first poll already
        // reports it as done.
        if (!Prepare()) return;
        // A load refused because another of its kind runs leaves that one's flag.
        const bool running = s_bOperationInProgress[int32_t(m_eKind)];
        // The flags go up before the request is issued. Were they raised after Start, a completion
        // delivered inside the call would be overwritten and the kind would look busy from then
        // on.
        SetRunning();
        const int32_t result = Start(fetch);
        if (result != 0) {
            m_bRunning = false;
            s_bOperationInProgress[int32_t(m_eKind)] = running;
            if (m_eKind == InteractiveLeaguesLoadKind::kSaveFavoriteTeam)
                QUIB_FAIL("iResult == 0", "%s failed to start (%d).", StrategyName(m_eKind), result);
            else
                QUIB_FAIL("iResult == 0", "Interactive League %s failed to start (%d).", StrategyName(m_eKind), result);
        }
    }

  private:
    // Maps the bound call to its library function and returns that function's result, where 0
    // means started. Each request gets OnComplete with this object as user data. The buffer and
    // team list go on as bare pointers; no copy is made here.
    int32_t Start(const LeagueFetch& f) {
        LeagueApiRefT* api = m_pApi->Get();
        switch (f.call) {
        case LeagueFetch::kSummaries: return LeagueSummaryFetch(api, 0, &OnComplete, this);
        case LeagueFetch::kFavorites: return LeagueUserFavoriteTeamsFetch(api, &OnComplete, this);
        case LeagueFetch::kSetTeam: return LeagueUserSetTeam(api, f.schedule, f.team, &OnComplete, this);
        case LeagueFetch::kTeams: return LeagueTeamFetch(api, f.schedule, &OnComplete, this);
        case LeagueFetch::kGames:
            return LeagueGameViewFetch(api, f.schedule, f.view, 0, 0, f.team, &OnComplete, this);
        case LeagueFetch::kStats:
            return LeagueTeamStatsFetch(api, f.schedule, f.team, f.buffer, f.size, &OnComplete, this);
        case LeagueFetch::kOnline: return LeagueOnlineUsersFetch(api, f.schedule, f.teams, f.count, &OnComplete, this);
        }
        // A call value outside the enumeration ends as a failed start, since the constructor
        // treats every nonzero result that way.
        return -1;
    }
    static void OnComplete(LeagueApiRefT*, int32_t status, void* user) {
        auto* self = static_cast<LeagueLoad*>(user);
        if (!QUIB_CHECK_AS(self != nullptr, "pInteractiveLeagueConcrete == NULL", "pInteractiveLeagueConcrete == NULL"))
            return;
        // The callback may let go of the last other reference to this load, so one is held until
        // the function returns.
        RefPtr<InteractiveLeaguesLoad> keep(self);
        // The library forgot the request already; the callback may start
        // the next load of the same kind.
        self->m_bRunning = false;
        s_bOperationInProgress[int32_t(self->m_eKind)] = false;
        // The failure codes are 1 for not found, 4 for too many, and 0 for the rest. Code 4 is
        // given here just for saving a favorite team; the same status on a teams load, for
        // example, yields 0.
        if (status == 0)
            self->m_pCallback->OnSuccess();
        else if (status == LEAGUEAPI_STATUS_NOTFOUND)
            self->m_pCallback->OnFailure(1);
        else if (status == LEAGUEAPI_STATUS_TOOMANY && self->m_eKind == InteractiveLeaguesLoadKind::kSaveFavoriteTeam)
            self->m_pCallback->OnFailure(4);
        else
            self->m_pCallback->OnFailure(0);
    }
};

// Fetches the news text over HTTP instead of through the league library, yet keeps to the same
// flags and callback. It still needs a valid league handle, because Prepare refuses a load without
// one.
class NewsLoad final : public InteractiveLeaguesLoad, public HttpUtilCallback {
  public:
    NewsLoad(LeagueApiHandle* api, InteractiveLeaguesCallback* callback, int32_t schedule, char** news)
        : InteractiveLeaguesLoad(InteractiveLeaguesLoadKind::kNews, callback, api), m_ppNews(news) {
        if (!Prepare()) return;
        char configured[kUrlSize] = "";
        Facade* facade = Facade::GetInstance();
        Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
        if (configuration != nullptr) configuration->GetString("IL_NEWS_URL", "", configured, sizeof configured);
        char url[kUrlSize];
        // Without an SDK facade or a configured key the template is empty, and the URL built from
        // it is empty too.
        BuildNewsUrl(configured, schedule, url, sizeof url);
        PellMemGroupEnter(PELL_FOURCC('m', 'd', 'e', 'f'));
        m_pHttp = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) HttpUtilConcrete(0, GetDefaultMemoryStrategy());
        PellMemGroupLeave();
        if (!QUIB_CHECK_AS(m_pHttp != nullptr, "m_pHttpUtil != NULL", "Could not create HttpUtil instance.")) return;
        SetRunning();
        m_pDownload = m_pHttp->Get(url, GetDefaultMemoryStrategy(), this);
        if (m_pDownload == nullptr) {
            m_bRunning = false;
            s_bOperationInProgress[int32_t(m_eKind)] = false;
            QUIB_FAIL("iResult == 0", "Interactive League ILLoadNewsStrategy failed to start (%d).", -1);
        }
    }
    ~NewsLoad() override {
        // The download was given this object as its callback, so it is cancelled before the object
        // goes away. Both HTTP callbacks null the pointer first, which makes this a no-op after a
        // finished download.
        if (m_pDownload != nullptr) m_pDownload->Cancel();
    }

  private:
    void HttpUtilSuccess(char* data, uint32_t length) override {
        RefPtr<InteractiveLeaguesLoad> keep(this);
        m_pDownload = nullptr;
        // Lowering the flags before the callback runs lets that callback start the next news load
        // without tripping the in-progress check.
        Finish();
        // The whole text and a terminator.
        auto* text = static_cast<char*>(
            GetPersistentMemoryStrategy()->MemoryAllocate(size_t(length) + 1, __FILE__, __LINE__, 0));
        // The allocation is one byte longer than the body: 5 received bytes take 6. If it fails,
        // *m_ppNews stays as it was and the callback gets code 0.
        if (!QUIB_CHECK_AS(text != nullptr, "pNewsBuffer != NULL", "Interactive League: Unable to allocate news buffer is NULL.")) {
            m_pHttp->Reset();
            m_pCallback->OnFailure(0);
            return;
        }
        if (length > 0) memcpy(text, data, length);
        text[length] = '\0';
        *m_ppNews = text;
        // The helper is reset only after the text has been copied, as `data` came from it. The
        // pointer behind m_ppNews must stay valid until this point, and its earlier value is
        // overwritten without being freed.
        m_pHttp->Reset();
        m_pCallback->OnSuccess();
    }
    void HttpUtilFailure(int32_t) override {
        RefPtr<InteractiveLeaguesLoad> keep(this);
        m_pDownload = nullptr;
        Finish();
        m_pCallback->OnFailure(0);
    }

    char** m_ppNews;
    RefPtr<HttpUtilConcrete> m_pHttp;
    RefPtr<Operation> m_pDownload;
};

}  // namespace

// A null lobby leaves m_pApi null; Prepare then turns away every load built on this handle.
LeagueApiHandle::LeagueApiHandle(LobbyApiRefT* lobby) {
    if (lobby == nullptr) return;
    PellMemGroupEnter(PELL_FOURCC('m', 'd', 'e', 'f'));
    m_pApi = LeagueApiCreate(lobby, 0, 0);
    PellMemGroupLeave();
}

LeagueApiHandle::~LeagueApiHandle() {
    if (m_pApi != nullptr) LeagueApiDestroy(m_pApi);
}

bool InteractiveLeaguesLoad::IsInProgress(InteractiveLeaguesLoadKind kind) {
    return s_bOperationInProgress[int32_t(kind)];
}

InteractiveLeaguesLoad::InteractiveLeaguesLoad(InteractiveLeaguesLoadKind kind, InteractiveLeaguesCallback* callback,
                                               LeagueApiHandle* api)
    : m_pCallback(this, callback), m_pApi(api), m_eKind(kind) {}

// The three results are stored before they are combined, so a single call reports each failed
// check instead of stopping at the first.
bool InteractiveLeaguesLoad::Prepare() {
    const bool clear = QUIB_CHECK_AS(!s_bOperationInProgress[int32_t(m_eKind)], "s_bOperationInProgress == false",
                                     "Operation already in progress or this flag was not cleared");
    const bool callback = QUIB_CHECK_AS(m_pCallback != nullptr, "pCallback != NULL",
                                        "Interactive League download callback is NULL.");
    const bool api = QUIB_CHECK_AS(m_pApi != nullptr && m_pApi->Get() != nullptr, "pILApi != NULL",
                                   "Interactive League Api is NULL.");
    // A second load of a kind still goes ahead, as the contract is the caller's.
    (void)clear;
    return callback && api;
}

// Both flags are raised together because Finish lowers the shared one only for a load whose own
// m_bRunning is set.
void InteractiveLeaguesLoad::SetRunning() {
    m_bRunning = true;
    s_bOperationInProgress[int32_t(m_eKind)] = true;
}

// The destructor body runs before the members are destroyed, so m_pApi is still there for Finish
// to cancel with.
InteractiveLeaguesLoad::~InteractiveLeaguesLoad() { Finish(); }

// Can be called repeatedly: after the first call, or after OnComplete, m_bRunning is false and
// nothing happens. That test also keeps a load that never started from clearing the flag of
// another load of its kind.
void InteractiveLeaguesLoad::Finish() {
    if (!m_bRunning) return;
    m_bRunning = false;
    s_bOperationInProgress[int32_t(m_eKind)] = false;
    // Passes the library the pointer a league load registered as user data, so that no completion
    // reaches a load that has ended.
    if (m_pApi != nullptr && m_pApi->Get() != nullptr) LeagueApiCancelCB(m_pApi->Get(), this);
}

// No work is done on a poll; the answer changes when a completion or Finish lowers m_bRunning.
bool InteractiveLeaguesLoad::OperationProcess(Operation*) { return m_bRunning; }

void InteractiveLeaguesLoad::OperationTimeout(Operation* operation) {
    // A timeout is reported only while the request is out. Saving a favorite team uses 5, since 4
    // already means too many for that kind; the others use 4.
    if (m_bRunning && m_pCallback != nullptr)
        m_pCallback->OnFailure(m_eKind == InteractiveLeaguesLoadKind::kSaveFavoriteTeam ? 5 : 4);
    if (operation != nullptr) operation->Cancel();
}

void InteractiveLeaguesLoad::OperationCancel(Operation*) { Finish(); }

Operation* RunInteractiveLeaguesLoad(InteractiveLeaguesLoad* load) {
    if (load == nullptr) return nullptr;
    // AutoRelease comes before the manager lookup so that the load is also given up when there is
    // no manager to take it.
    AutoRelease(load);
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(0, load, nullptr) : nullptr;
}

InteractiveLeaguesLoad* NewLeagueLoad(InteractiveLeaguesLoadKind kind, LeagueApiHandle* api,
                                      InteractiveLeaguesCallback* callback, const LeagueFetch& fetch) {
    return new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LeagueLoad(kind, api, callback, fetch);
}

InteractiveLeaguesLoad* NewNewsLoad(LeagueApiHandle* api, InteractiveLeaguesCallback* callback, int32_t schedule,
                                    char** news) {
    return new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) NewsLoad(api, callback, schedule, news);
}

namespace {
// Replaces the first token in place, within `size`.
void Replace(char* text, uint32_t size, const char* token, const char* value) {
    char* at = strstr(text, token);
    if (at == nullptr) return;
    // The pieces are joined in a separate buffer because the tail is read from `text` itself.
    // Twice kUrlSize leaves room for growth, and the copy back then cuts the result to `size`.
    char result[kUrlSize * 2];
    Snprintf(result, sizeof result, "%.*s%s%s", int(at - text), text, value, at + strlen(token));
    StringnCopyTerminated(text, result, size);
}
}  // namespace

// With schedule 12, "a/$SCHEDULE$?l=$LANG$" becomes "a/12?l=en". Only the first occurrence of each
// token is replaced. A null template counts as empty, and one longer than 255 characters is cut
// before the tokens are looked for.
void BuildNewsUrl(const char* configured, int32_t schedule, char* url, uint32_t size) {
    char work[kUrlSize];
    StringnCopyTerminated(work, configured != nullptr ? configured : "", sizeof work);
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char number[16];
    Snprintf(number, sizeof number, "%d", schedule);
    Replace(work, sizeof work, "$SCHEDULE$", number);
    Replace(work, sizeof work, "$LANG$", "en");
    StringnCopyTerminated(url, work, size);
}

}  // namespace Quib
