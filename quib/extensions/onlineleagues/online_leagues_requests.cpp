// The online-leagues requests; see online_leagues_requests.h.
#include "quib/extensions/onlineleagues/online_leagues_requests.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"

namespace Quib {
namespace {

// One slot per request kind, indexed by the enum's value, so a new kind has to stand before kCount
// to get a slot. Begin sets a slot; OnComplete and Finish clear it.
bool s_bOperationInProgress[int32_t(OnlineLeaguesRequestKind::kCount)] = {};
// The modify kind is class-wide, as the modify flag is.
int32_t s_iModifyKind = 0;

constexpr uint32_t kCategory = PELL_FOURCC('O', 'N', 'L', 'G');

// Serves the dictionaries only. The request objects themselves are allocated by Make from the
// default strategy.
MemoryStrategy* RequestMemory() {
    MemoryStrategy* memory = GetOnlineLeaguesMemoryStrategy();
    return memory != nullptr ? memory : GetDefaultMemoryStrategy();
}

// Standings and recent games.
class ListRequest final : public OnlineLeaguesRequest {
  public:
    // The request is started here rather than in the base constructor, where the Complete override
    // would not be in force yet. Only kStandings and kHistory belong here; the second branch takes
    // whatever is not kStandings.
    ListRequest(OnlineLeaguesRequestKind kind, OnlineLeaguesApiHandle* api, const char* leagueId,
                OnlineLeaguesCallback* callback)
        : OnlineLeaguesRequest(kind, callback, api,
                               kind == OnlineLeaguesRequestKind::kStandings ? "Online League standings callback is NULL."
                                                                            : "Online League search callback is NULL.") {
        if (kind == OnlineLeaguesRequestKind::kStandings)
            Begin(&OnlineLeaguesApiFetchUserStats, leagueId, "Online League standings failed to start (%d).");
        else
            Begin(&OnlineLeaguesApiFetchHistory, leagueId, "Online League history search failed to start (%d).");
    }

  private:
    // Codes are specific to this class: 1 not found, 2 server, 3 not a member, and 0 for a status
    // that has no case.
    void Complete(int32_t status) override {
        switch (status) {
        case 0: m_pCallback->OnSuccess(); break;
        case ONLINELEAGUES_STATUS_NOTFOUND: m_pCallback->OnFailure(1); break;
        case ONLINELEAGUES_STATUS_SERVER: m_pCallback->OnFailure(2); break;
        case ONLINELEAGUES_STATUS_NOTMEMBER: m_pCallback->OnFailure(3); break;
        default: m_pCallback->OnFailure(0); break;
        }
    }
    // Lies outside the 0 to 3 that Complete reports, so the callback can tell a time-out from a
    // server answer.
    int32_t GetTimeoutCode() const override { return 6; }
};

// One row ties a library status to the text logged for it and the code given to the callback.
// Success is -1 because 0 is already a failure code, the one for an unknown status.
struct Outcome {
    int32_t status;
    const char* text;
    int32_t code;  // -1: success
};

// The codes belong to modify requests and cannot be read with another table: a server error is 14
// here but 6 for a create, while 6 here means not a member. Code 3 is left out because
// GetTimeoutCode uses it.
const Outcome kModifyOutcomes[] = {
    {0, "Success", -1},
    {ONLINELEAGUES_STATUS_NOTFOUND, "Err.NotFound", 1},
    {ONLINELEAGUES_STATUS_SERVER, "Err.Server", 14},
    {ONLINELEAGUES_STATUS_DELTOOMANY, "Err.DelTooMnyMmb", 16},
    {ONLINELEAGUES_STATUS_PROFANITY, "Err.Profanity", 4},
    {ONLINELEAGUES_STATUS_BADPASSWORD, "Err.InvalidPwd", 9},
    {ONLINELEAGUES_STATUS_NOTMEMBER, "Err.NotMember", 6},
    {ONLINELEAGUES_STATUS_NOTGM, "Err.NotGM", 7},
    {ONLINELEAGUES_STATUS_ALREADYGM, "Err.AlreadyGM", 10},
    {ONLINELEAGUES_STATUS_ALREADYMEMBER, "Err.AlreadyMemb", 11},
    {ONLINELEAGUES_STATUS_MAXJOINED, "Err.MaxJoined", 5},
    {ONLINELEAGUES_STATUS_DNF, "Err.DNF", 12},
    {ONLINELEAGUES_STATUS_LASTGM, "Err.LastGM", 13},
    {ONLINELEAGUES_STATUS_FULL, "Err.LeagueFull", 8},
};

// Numbered separately from kModifyOutcomes. Code 3 is again kept free for the time-out.
const Outcome kCreateOutcomes[] = {
    {0, "Success", -1},
    {ONLINELEAGUES_STATUS_NOTFOUND, "Err.NotFound", 1},
    {ONLINELEAGUES_STATUS_SERVER, "Err.Server", 6},
    {ONLINELEAGUES_STATUS_DUPLICATE, "Err.Duplicate", 2},
    {ONLINELEAGUES_STATUS_PROFANITY, "Err.Profanity", 4},
    {ONLINELEAGUES_STATUS_MAXJOINED, "Err.MaxJoined", 5},
};

// N is deduced from the array, so a table can grow without a change here. The search is linear and
// the first matching row wins.
template <size_t N>
Outcome Find(const Outcome (&table)[N], int32_t status) {
    for (const Outcome& o : table)
        if (o.status == status) return o;
    // A status without a row keeps its value but is reported as failure code 0 and logged as
    // Err.Unknown.
    return Outcome{status, "Err.Unknown", 0};
}

// The test is for a negative code, not for zero: code 0 goes to OnFailure.
void Report(OnlineLeaguesCallback* callback, const Outcome& outcome) {
    if (outcome.code < 0)
        callback->OnSuccess();
    else
        callback->OnFailure(outcome.code);
}

// Disband, news, password, reset and trophy have no case of their own, so they share the MODF
// event and cannot be told apart by event code.
uint32_t ModifyEvent(int32_t kind) {
    switch (kind) {
    case kModifyJoin: return PELL_FOURCC('J', 'O', 'I', 'N');
    case kModifyLeave: return PELL_FOURCC('L', 'E', 'A', 'V');
    case kModifyMakeGM: return PELL_FOURCC('M', 'K', 'G', 'M');
    case kModifyRemoveUser: return PELL_FOURCC('R', 'E', 'M', 'V');
    default: return PELL_FOURCC('M', 'O', 'D', 'F');
    }
}

class ModifyRequest final : public OnlineLeaguesRequest {
  public:
    ModifyRequest(OnlineLeaguesApiHandle* api, const char* text, int32_t kind, OnlineLeaguesCallback* callback)
        : OnlineLeaguesRequest(OnlineLeaguesRequestKind::kModify, callback, api,
                               "Online League modify callback is NULL.") {
        // Stored before Begin, because Complete reads it to choose the event code.
        s_iModifyKind = kind;
        Begin(&OnlineLeaguesApiModify, text, "Online League modify failed to start (%d).");
    }

  private:
    void Complete(int32_t status) override {
        const Outcome outcome = Find(kModifyOutcomes, status);
        // Logged before the callback runs. The callback may create another modify request, whose
        // constructor overwrites s_iModifyKind, and this outcome would then be logged under the
        // wrong event.
        LogOnlineLeaguesEvent(ModifyEvent(s_iModifyKind), outcome.text);
        Report(m_pCallback, outcome);
    }
    // No row of kModifyOutcomes uses 3, so it identifies a time-out.
    int32_t GetTimeoutCode() const override { return 3; }
};

// League, settings and search.
class LoadRequest final : public OnlineLeaguesRequest {
  public:
    // The last branch takes every kind other than kLeague and kSearch; within this document that
    // is kSettings alone.
    LoadRequest(OnlineLeaguesRequestKind kind, OnlineLeaguesApiHandle* api, const char* text,
                OnlineLeaguesCallback* callback)
        : OnlineLeaguesRequest(kind, callback, api, Message(kind)) {
        const char* failure = "Online League download failed to start (%d).";
        if (kind == OnlineLeaguesRequestKind::kLeague)
            Begin(&OnlineLeaguesApiFetchLeague, text, failure);
        else if (kind == OnlineLeaguesRequestKind::kSearch)
            Begin(&OnlineLeaguesApiFindLeague, text, failure);
        else
            Begin(&FetchSettings, text, failure);
    }

  private:
    // Static because it runs while the base constructor's arguments are being evaluated, when no
    // member function may yet be called on the object.
    static const char* Message(OnlineLeaguesRequestKind kind) {
        if (kind == OnlineLeaguesRequestKind::kLeague) return "Online League download callback is NULL.";
        if (kind == OnlineLeaguesRequestKind::kSearch) return "Online League search callback is NULL.";
        return "Online League Load settings callback is NULL.";
    }
    // Adapts the settings call to the Start signature. That call takes no text, so the text
    // parameter is dropped.
    static int32_t FetchSettings(OnlineLeaguesApiRefT* api, const char*, OnlineLeaguesApiCallbackT* done, void* user) {
        return OnlineLeaguesApiFetchSettings(api, done, user);
    }
    // Only "not found" has its own code, 1. Every other non-zero status becomes 0.
    void Complete(int32_t status) override {
        if (status == 0)
            m_pCallback->OnSuccess();
        else
            m_pCallback->OnFailure(status == ONLINELEAGUES_STATUS_NOTFOUND ? 1 : 0);
    }
    int32_t GetTimeoutCode() const override { return 4; }
};

class CreateRequest final : public OnlineLeaguesRequest {
  public:
    CreateRequest(OnlineLeaguesApiHandle* api, const char* text, OnlineLeaguesCallback* callback)
        : OnlineLeaguesRequest(OnlineLeaguesRequestKind::kCreate, callback, api,
                               "Online League create callback is NULL.") {
        Begin(&OnlineLeaguesApiNewLeague, text, "Online League download failed to start (%d).");
    }

  private:
    void Complete(int32_t status) override {
        const Outcome outcome = Find(kCreateOutcomes, status);
        LogOnlineLeaguesEvent(PELL_FOURCC('C', 'R', 'E', 'A'), outcome.text);
        // A successful create logs two events, CREA and then JOIN. A failed one logs only CREA,
        // with the error text from the table.
        if (status == 0) LogOnlineLeaguesEvent(PELL_FOURCC('J', 'O', 'I', 'N'), "Success");
        Report(m_pCallback, outcome);
    }
    int32_t GetTimeoutCode() const override { return 3; }
};

// The arguments are passed by value, which is cheap as they are pointers, enums and integers. The
// constructor calls Begin, so the library request may already be under way when this returns.
template <class T, class... Args>
OnlineLeaguesRequest* Make(Args... args) {
    return new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) T(args...);
}

}  // namespace

// The kind must be a real one; kCount is one past the end of the array.
bool OnlineLeaguesRequest::IsInProgress(OnlineLeaguesRequestKind kind) {
    return s_bOperationInProgress[int32_t(kind)];
}

// The flag is only read here and is set later by Begin. The checks report a problem, but it is
// Begin that turns away a request without a callback or handle.
OnlineLeaguesRequest::OnlineLeaguesRequest(OnlineLeaguesRequestKind kind, OnlineLeaguesCallback* callback,
                                           OnlineLeaguesApiHandle* api, const char* callbackMessage)
    : m_pCallback(this, callback), m_pApi(api), m_eKind(kind) {
    bool& flag = s_bOperationInProgress[int32_t(kind)];
    QUIB_CHECK_AS(!flag, "s_bOperationInProgress == false", "Operation already in progress or this flag was not cleared");
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "%s", callbackMessage);
    QUIB_CHECK_AS(api != nullptr && api->Get() != nullptr, "pOnlineLeaguesApi != NULL", "Online League League Api is NULL.");
}

// The library holds a plain pointer to this object, so a request still running must be cancelled
// before the memory goes away. Otherwise OnComplete would be called with a dangling pointer.
OnlineLeaguesRequest::~OnlineLeaguesRequest() { Finish(); }

void OnlineLeaguesRequest::Begin(Start start, const char* text, const char* failureFormat) {
    // Without a callback or a handle the request cannot run.
    if (m_pCallback == nullptr || m_pApi == nullptr || m_pApi->Get() == nullptr) return;
    bool& flag = s_bOperationInProgress[int32_t(m_eKind)];
    // A request refused because another of its kind runs leaves that one's flag.
    const bool running = flag;
    flag = true;
    // The object passes itself as user data, without taking a reference; OnComplete casts the same
    // pointer back.
    const int32_t result = start(m_pApi->Get(), text, &OnComplete, this);
    // Zero means started. On any other result m_bRunning stays false, so OperationProcess returns
    // false and Finish has nothing to cancel.
    if (result != 0) {
        flag = running;
        QUIB_FAIL("iResult == 0", failureFormat, result);
        return;
    }
    m_bRunning = true;
}

// Reached from both cancellation and the destructor, so it must tolerate a second call. m_bRunning
// makes that call do nothing, and it also keeps a request that never started from clearing a flag
// held by another.
void OnlineLeaguesRequest::Finish() {
    if (!m_bRunning) return;
    m_bRunning = false;
    s_bOperationInProgress[int32_t(m_eKind)] = false;
    // The pointer is the one Begin gave as user data, which names this request's pending callback.
    if (m_pApi != nullptr && m_pApi->Get() != nullptr) OnlineLeaguesApiCancelCB(m_pApi->Get(), this);
}

// Nothing is polled here. The result arrives through OnComplete, which drops m_bRunning and so
// makes the next call return false.
bool OnlineLeaguesRequest::OperationProcess(Operation*) { return m_bRunning; }

// The failure is reported only while the request runs, so one that has already completed does not
// report again. The report comes first because cancelling leads to Finish, which ends the running
// state.
void OnlineLeaguesRequest::OperationTimeout(Operation* operation) {
    if (m_bRunning && m_pCallback != nullptr) m_pCallback->OnFailure(GetTimeoutCode());
    if (operation != nullptr) operation->Cancel();
}

// Cancellation is silent: the callback gets neither success nor failure.
void OnlineLeaguesRequest::OperationCancel(Operation*) { Finish(); }

void OnlineLeaguesRequest::OnComplete(OnlineLeaguesApiRefT*, int32_t status, void* user) {
    auto* self = static_cast<OnlineLeaguesRequest*>(user);
    if (!QUIB_CHECK_AS(self != nullptr, "pOnlineLeagueConcrete == NULL", "pOnlineLeagueConcrete == NULL")) return;
    // The library forgot the request already; the callback may start the
    // next one of the same kind.
    self->m_bRunning = false;
    s_bOperationInProgress[int32_t(self->m_eKind)] = false;
    // The callback may release the last other reference to this request. This one keeps the object
    // alive until Complete has returned.
    RefPtr<OnlineLeaguesRequest> keep(self);
    self->Complete(status);
}

// Accepts null so that the result of a New...Request function can be passed straight in, as
// JoinLeague does. If no operation can be made, the collector still releases the request, and its
// destructor cancels what the constructor started.
Operation* RunOnlineLeaguesRequest(OnlineLeaguesRequest* request) {
    if (request == nullptr) return nullptr;
    AutoRelease(request);
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(0, request, nullptr) : nullptr;
}

OnlineLeaguesRequest* NewStandingsRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                          OnlineLeaguesCallback* callback) {
    return Make<ListRequest>(OnlineLeaguesRequestKind::kStandings, api, leagueId, callback);
}

OnlineLeaguesRequest* NewHistoryRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                        OnlineLeaguesCallback* callback) {
    return Make<ListRequest>(OnlineLeaguesRequestKind::kHistory, api, leagueId, callback);
}

// The kind affects only the event code of the logged outcome. It is not added to the text, so the
// two must agree.
OnlineLeaguesRequest* NewModifyRequest(OnlineLeaguesApiHandle* api, const char* text, int32_t modifyKind,
                                       OnlineLeaguesCallback* callback) {
    return Make<ModifyRequest>(api, text, modifyKind, callback);
}

OnlineLeaguesRequest* NewLeagueRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                       OnlineLeaguesCallback* callback) {
    return Make<LoadRequest>(OnlineLeaguesRequestKind::kLeague, api, leagueId, callback);
}

// The empty text only fills the common constructor signature; FetchSettings ignores it.
OnlineLeaguesRequest* NewSettingsRequest(OnlineLeaguesApiHandle* api, OnlineLeaguesCallback* callback) {
    return Make<LoadRequest>(OnlineLeaguesRequestKind::kSettings, api, "", callback);
}

// Although it is a search, this is a LoadRequest, so its failures are 0, 1 and the time-out 4, not
// the codes of ListRequest.
OnlineLeaguesRequest* NewSearchRequest(OnlineLeaguesApiHandle* api, const char* text, OnlineLeaguesCallback* callback) {
    return Make<LoadRequest>(OnlineLeaguesRequestKind::kSearch, api, text, callback);
}

OnlineLeaguesRequest* NewCreateRequest(OnlineLeaguesApiHandle* api, const char* text, OnlineLeaguesCallback* callback) {
    return Make<CreateRequest>(api, text, callback);
}

Dictionary* NewOnlineLeaguesDictionary(uint32_t size) { return DictionaryConcrete::Create(size, RequestMemory()); }

void LogOnlineLeaguesEvent(uint32_t event, const char* text) { LogTelemetryEvent(kCategory, event, text); }

}  // namespace Quib
