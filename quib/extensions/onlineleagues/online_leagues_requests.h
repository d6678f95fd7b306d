// The online-leagues requests: each a network operation over one library
// request, with an in-progress flag shared by every request of its kind (one
// load of each kind at a time). A request reports to its callback once; a
// request that could not start reports nothing. The operations have no
// deadline; a time-out, if one is ever given, reports the kind's time-out
// code and cancels.
#pragma once

#include <cstdint>

#include "pellnet/onlineleaguesapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/extensions/onlineleagues/online_leagues_api_handle.h"
#include "quib/extensions/onlineleagues/online_leagues_callback.h"

namespace Quib {

class Dictionary;
class MemoryStrategy;

// The kinds of request, each with its flag.
enum class OnlineLeaguesRequestKind : int32_t {
    kStandings,
    kHistory,
    kModify,
    kLeague,
    kSettings,
    kSearch,
    kCreate,
    kCount
};

// What a modify request changes; the server learns it from the request text,
// the telemetry of the outcome from this.
enum OnlineLeaguesModifyKind : int32_t {
    kModifyDisband = 1,
    kModifyJoin = 2,
    kModifyLeave = 3,
    kModifyMakeGM = 4,
    kModifyNews = 5,
    kModifyPassword = 6,
    kModifyRemoveUser = 7,
    kModifyReset = 8,
    kModifyTrophy = 9,
};

class OnlineLeaguesRequest : public NetworkOperationStrategy {
  public:
    using Start = int32_t (*)(OnlineLeaguesApiRefT*, const char*, OnlineLeaguesApiCallbackT*, void*);

    // The in-progress flag of a kind.
    static bool IsInProgress(OnlineLeaguesRequestKind kind);

    ~OnlineLeaguesRequest() override;
    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  protected:
    // Checks and sets the kind's flag; `callbackMessage` is the report of a
    // missing callback.
    OnlineLeaguesRequest(OnlineLeaguesRequestKind kind, OnlineLeaguesCallback* callback, OnlineLeaguesApiHandle* api,
                         const char* callbackMessage);
    // Starts the library request; on failure clears the flag and reports
    // `failureFormat` with the result.
    void Begin(Start start, const char* text, const char* failureFormat);
    // The library's completion status, once.
    virtual void Complete(int32_t status) = 0;
    virtual int32_t GetTimeoutCode() const = 0;
    void Finish();
    OperationTargetLink<OnlineLeaguesCallback> m_pCallback{this, nullptr};
    RefPtr<OnlineLeaguesApiHandle> m_pApi;

  private:
    static void OnComplete(OnlineLeaguesApiRefT* api, int32_t status, void* user);
    OnlineLeaguesRequestKind m_eKind;
    bool m_bRunning = false;
};

// Starts a request and returns its operation (null when no operation could
// be made). The strategy is handed to the collector first.
Operation* RunOnlineLeaguesRequest(OnlineLeaguesRequest* request);

// The requests of the league object, the manager and the search results.
// Each returns the new request, or null when it was not allocated.
OnlineLeaguesRequest* NewStandingsRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                          OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewHistoryRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                        OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewModifyRequest(OnlineLeaguesApiHandle* api, const char* text, int32_t modifyKind,
                                       OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewLeagueRequest(OnlineLeaguesApiHandle* api, const char* leagueId,
                                       OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewSettingsRequest(OnlineLeaguesApiHandle* api, OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewSearchRequest(OnlineLeaguesApiHandle* api, const char* text, OnlineLeaguesCallback* callback);
OnlineLeaguesRequest* NewCreateRequest(OnlineLeaguesApiHandle* api, const char* text, OnlineLeaguesCallback* callback);

// The dictionary of a request, from the online-leagues memory strategy (the
// default strategy without a host); handed to the collector.
Dictionary* NewOnlineLeaguesDictionary(uint32_t size);

// Telemetry of online leagues: category 'ONLG', the given event code.
void LogOnlineLeaguesEvent(uint32_t event, const char* text);

}  // namespace Quib
