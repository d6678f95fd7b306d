// The persistent lobby: message dispatch, keep-alive, lobby time-out, game
// reports and the once-per-life region measurement. See lobby_persistent.h.
#include "quib/lobby/lobby_persistent.h"

#include <cstdint>
#include <cstdio>

#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "platform/debug/debug_output.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/settings/lobby_setting_storage.h"
#include "quib/lobby/finished_game.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_setup.h"
#include "quib/lobby/offline_report.h"
#include "quib/lobby/unsent_reports.h"

namespace Quib {
namespace {

// Links the lobby connection to the game for as long as the persistent module lives. Messages of
// these four kinds enter through OnLobbyMessage and are dispatched by type to registered handlers.
// A match report goes to its observers, then to the server under a ticket, and is kept in
// UnsentMatchReports if no answer settles it. ProcessComplete later resends kept reports in the
// front end, one at a time, and sends the keep-alive. The report store is shared by the whole
// process, so reports survive the loss of this object.
constexpr int32_t kCallbackKinds[4] = {LOBBYAPI_KIND_GAME, LOBBYAPI_KIND_RESULT, LOBBYAPI_KIND_USER,
                                       LOBBYAPI_KIND_LOBBY};
// The bound is exclusive: 300 itself fails the check in SetLobbyTimeout, 301 passes.
constexpr uint32_t kShortestTimeout = 300;
// Room for the keys the offline report adds to a kept report.
constexpr uint32_t kUnsentReportSpare = 128;

// While this is null, a requested rematch is dropped and the finished game is left at once.
RematchStrategyFactory g_RematchFactory = nullptr;
// While this is null, StateChanged does not send its MYGAME request.
PersistentSessionTest g_PersistentSessionTest = nullptr;

// A text of the lobby server's, as printable ASCII for a line.
void Printable(char* text) {
    // Works in place and keeps the length. Bytes above 127 are replaced whether char is signed or
    // not: they are either negative, so below the space, or above '~'.
    for (; *text != '\0'; ++text)
        if (*text < ' ' || *text > '~') *text = '?';
}

// A line the player always sees, the persona as printable ASCII (it came
// from the lobby server).
void SayHeldReportWent(const char* persona) {
    // The persona is cut to 31 characters, and the copy is what gets cleaned, since the caller's
    // text is const.
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", persona);
    Printable(name);
    char line[160];
    std::snprintf(line, sizeof line,
                  "LobbyPersistent: the match report held for %s went out to the lobby server after the sign-in.\n",
                  name[0] != '\0' ? name : "its player");
    platform::DebugOutput(line);
}

}  // namespace

// Leaves a terminated string in the buffer for every size but 0, where nothing is written; a reply
// without data or without the field gives an empty reason.
void ReadRefusalReason(const LobbyMsgT* reply, char* reason, uint32_t size) {
    if (size == 0) return;
    reason[0] = '\0';
    if (reply == nullptr || reply->pData == nullptr) return;
    TagFieldGetString(TagFieldFind(reply->pData, "REASON"), reason, int32_t(size), "");
    Printable(reason);
}

void SayMatchReportRefused(const char* persona, uint32_t code, const char* reason) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", persona != nullptr ? persona : "");
    Printable(name);
    // The top byte comes first: 0x6475706C becomes "dupl". A small code such as 5 starts with a
    // zero byte, so the text ends at once and the quotes stay empty.
    char kind[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\0'};
    Printable(kind);
    // A 31-character persona, the four-character code and a 127-character reason make a line of
    // about 260 characters, which fits; a longer reason is cut by snprintf.
    char line[320];
    std::snprintf(line, sizeof line,
                  "LobbyPersistent: the lobby server refused the match report of %s ('%s'%s%s): its result does not "
                  "count.\n",
                  name[0] != '\0' ? name : "its player", kind, reason != nullptr && reason[0] != '\0' ? ": " : "",
                  reason != nullptr ? reason : "");
    platform::DebugOutput(line);
}

void SetRematchStrategyFactory(RematchStrategyFactory factory) { g_RematchFactory = factory; }
void SetPersistentSessionTest(PersistentSessionTest test) { g_PersistentSessionTest = test; }

// Null when there is no facade, the module is not available, or the slot holds another type, so
// callers must test the result.
LobbyPersistentConcrete* GetLobbyPersistent() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::LobbyPersistent)) return nullptr;
    // Checked: the slot holds whatever module its installed factory made.
    return dynamic_cast<LobbyPersistentConcrete*>(facade->GetLobbyPersistent());
}

void NotifyMatchReportObservers(Dictionary* report) {
    if (report == nullptr) return;
    // Observers held by the report store are reached on both paths, because the module's
    // NotifyReportObservers calls them before its own.
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent())
        persistent->NotifyReportObservers(report);
    else
        UnsentMatchReports::Get().NotifyHeldReportObservers(report);
}

// An observer may sit in the module's list or, if a connection went during a match, in the report
// store. Both are cleared so that neither keeps a pointer to it.
void RemoveMatchReportObserver(GameSessionReportObserver* observer) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveReportObserver(observer);
    UnsentMatchReports::Get().ReleaseReportObserver(observer);
}

LobbyPersistentConcrete::LobbyPersistentConcrete()
    : m_ReportObservers(kReportObserverCapacity, GetPersistentMemoryStrategy()) {
    // A report that was going out on an earlier link heard no answer there.
    UnsentMatchReports::Get().LandInFlight();
    // The callbacks carry this object as context, so the ids are kept for the destructor to clear
    // them.
    if (LobbyApiRefT* lobby = GetLobbyHandle())
        for (int i = 0; i < 4; ++i) m_aCallbackIds[i] = LobbyApiSetCallback(lobby, kCallbackKinds[i], &OnLobbyMessage, this);
    // The cast fixes which base pointer is registered; the destructor removes the observer through
    // the same cast.
    if (Observable* observers = GetProcessObservers()) observers->AddObserver(static_cast<ProcessObserver*>(this));
    if (FacadeServices* services = GetFacadeServices()) services->AddStateObserver(this);
    // The probe writes into m_strRegionTimes and calls back on this object, which is why the
    // destructor cancels one that is still running.
    auto* probe = new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy())
        GetGpsRegionResponseTimesStrategy(m_strRegionTimes, kRegionTimesSize, &OnRegionTimes, this);
    if (probe != nullptr) {
        if (OperationManager* manager = GetOperationManager())
            m_pRegionProbeOperation = manager->CreateOperation(0, probe, GetPersistentMemoryStrategy());
        // With no operation to take the probe over, it is released here instead.
        if (m_pRegionProbeOperation == nullptr) AutoRelease(probe);
    }
}

LobbyPersistentConcrete::~LobbyPersistentConcrete() {
    // The connection goes during a match: the observers that wait for its
    // report stay with the match, so they mark its report when it comes.
    UnsentMatchReports& unsent = UnsentMatchReports::Get();
    if (unsent.IsMatchUnderway())
        for (uint32_t i = 0; i < m_ReportObservers.GetCapacity(); ++i)
            unsent.HoldReportObserver(m_ReportObservers.GetObserverAt(i));
    if (LobbyApiRefT* lobby = GetLobbyHandle())
        for (int32_t id : m_aCallbackIds)
            if (id > 0) LobbyApiClearCallback(lobby, id);
    // The local reference keeps the operation alive through Cancel after the member is cleared.
    // m_bSendingUnsent and m_pOfflineReport are left alone, as OnOfflineReportDone needs them to
    // keep a cancelled report.
    if (m_pReportOfflineGameOperation != nullptr) {
        RefPtr<Operation> operation = m_pReportOfflineGameOperation;
        m_pReportOfflineGameOperation = nullptr;
        operation->Cancel();
    }
    if (m_pRegionProbeOperation != nullptr) {
        RefPtr<Operation> operation = m_pRegionProbeOperation;
        m_pRegionProbeOperation = nullptr;
        operation->Cancel();
    }
    if (FacadeServices* services = GetFacadeServices()) services->RemoveStateObserver(this);
    if (Observable* observers = GetProcessObservers()) observers->RemoveObserver(static_cast<ProcessObserver*>(this));
}

// Turns the C callback into a member call. Missing message data becomes an empty string, which
// keeps the promise that observers never get a null text.
void LobbyPersistentConcrete::OnLobbyMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
    static_cast<LobbyPersistentConcrete*>(context)->Dispatch(message->uKind, message->iCode,
                                                              message->pData != nullptr ? message->pData : "");
}

void LobbyPersistentConcrete::Dispatch(uint32_t type, int32_t status, const char* text) {
    // A handler may add or remove handlers; each entry is read when reached.
    for (uint32_t i = 0; i < kDispatchEntries; ++i) {
        // A copy, so that a handler which removes itself does not change the entry in use. If the
        // handler in slot 3 adds another for the same type, that one gets this message when it
        // lands in slot 5 but not in slot 1.
        const DispatchEntry entry = m_aDispatch[i];
        if (entry.type == type && entry.handler != nullptr) entry.handler->LobbyMessageReceived(type, status, text);
    }
}

void LobbyPersistentConcrete::AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    // Type 0 marks a free slot, so it cannot be registered as a message type.
    if (!QUIB_CHECK_AS(type != 0, "uMessageType != 0", "Invalid dispatch message type")) return;
    DispatchEntry* free = nullptr;
    // The scan does not stop at the first free slot, because a duplicate may sit behind a gap left
    // by an earlier removal.
    for (DispatchEntry& entry : m_aDispatch) {
        if (entry.type == type && entry.handler == handler) {
            QUIB_FAIL("(pEntry->pObserver != pObserver)", "Duplicate lobby dispatch observer request for message (%d).",
                      static_cast<int>(type));
            return;
        }
        if (entry.type == 0 && free == nullptr) free = &entry;
    }
    if (!QUIB_CHECK_AS(free != nullptr, "pFree != NULL", "Lobby dispatch observer list full")) return;
    *free = DispatchEntry{type, handler};
}

void LobbyPersistentConcrete::RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    for (DispatchEntry& entry : m_aDispatch) {
        if (entry.type == type && entry.handler == handler) {
            // The slot is emptied in place and the others do not move, so a Dispatch that is under
            // way neither skips nor repeats a handler. One match is enough since duplicates are
            // refused on adding.
            entry = DispatchEntry{0, nullptr};
            return;
        }
    }
}

// A null result does not always mean failure: a command without a callback is sent with no
// operation to return, and is dropped if there is no lobby handle. With a callback, null means
// that the operation could not be allocated.
Operation* LobbyPersistentConcrete::SendCommand(uint32_t command, Dictionary* parameters,
                                                LobbyCommandCallback* callback, MemoryStrategy* memory) {
    const char* text = parameters != nullptr ? parameters->GetData() : "";
    if (callback == nullptr) {
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, command, text, nullptr, nullptr);
        return nullptr;
    }
    MemoryStrategy* strategy = memory != nullptr ? memory : GetDefaultMemoryStrategy();
    auto* operation = new (__FILE__, __LINE__, 0, strategy) CustomCommandOperation(command, text, callback, strategy);
    if (operation == nullptr) return nullptr;
    AutoRelease(operation);
    return operation->GetOperation();
}

void LobbyPersistentConcrete::ReportOfflineGame(int32_t gameMode, Dictionary* report) {
    if (m_bSendingUnsent && m_pReportOfflineGameOperation != nullptr) {
        // A kept match report gives way to the game's own: it is kept again
        // and goes out after it.
        RefPtr<Operation> resend = m_pReportOfflineGameOperation;
        resend->Cancel();
    }
    QUIB_CHECK_AS(m_pReportOfflineGameOperation == nullptr, "m_pReportOfflineGameOperation == NULL",
                  "ReportOfflineGame operation already in progress");
    // Cleared before the start, which reads the flag to tell a kept report from a new one.
    m_bSendingUnsent = false;
    StartOfflineReport(gameMode, report);
}

// Returns false only when nothing was started, so the caller still has the report to deal with.
// After true, the outcome belongs to OnOfflineReportDone, even if the operation ends inside Start.
bool LobbyPersistentConcrete::StartOfflineReport(int32_t gameMode, Dictionary* report) {
    MemoryStrategy* strategy = GetPersistentMemoryStrategy();
    auto* operation =
        new (__FILE__, __LINE__, 0, strategy) ReportOfflineGameOperation(gameMode, report, &OnOfflineReportDone, this);
    if (operation == nullptr) return false;
    // Applies to a resent report alone; a game's own report goes without it.
    if (m_bSendingUnsent) operation->KeepMatchStart();
    OperationManager* manager = GetOperationManager();
    Operation* running = manager != nullptr ? manager->CreateOperation(0, operation, strategy) : nullptr;
    if (running == nullptr) {
        // No operation took the strategy object, so it is released here.
        AutoRelease(operation);
        return false;
    }
    m_pReportOfflineGameOperation = running;
    m_pOfflineReport = operation;
    // Start comes last: the done callback reads and clears both members, and setting them
    // afterwards would leave pointers to a finished operation.
    operation->Start();
    return true;
}

// Ends an offline report and decides what becomes of a kept one. Not SENT means it is stored
// again; SENT with a nonzero answer code means that the server refused it, so the player is told
// and it is not kept; SENT with code 0 means it went out. A report that was not a resend only has
// its pointers cleared.
void LobbyPersistentConcrete::OnOfflineReportDone(void* context) {
    auto* self = static_cast<LobbyPersistentConcrete*>(context);
    ReportOfflineGameOperation* done = self->m_pOfflineReport;
    if (self->m_bSendingUnsent && done != nullptr && done->GetStatus() != ReportOfflineGameOperation::SENT) {
        // Not sent (refused, cancelled, or the lobby went away): kept again,
        // never dropped and never sent twice. One the server refused waits
        // for the next sign-in.
        Dictionary* report = done->GetReport();
        const char* text = report != nullptr ? report->GetData() : nullptr;
        // The stored persona is used, not the facade's current one, which may have changed since
        // the report was taken.
        if (!UnsentMatchReports::Get().Keep(self->m_strUnsentPersona, text != nullptr ? text : ""))
            QUIB_FAIL("false", "A match report kept for the lobby was lost.");
        // Only FAILED sets the hold. A cancelled resend, such as one that gave way to a new
        // report, may be tried again by a later ProcessComplete.
        if (done->GetStatus() == ReportOfflineGameOperation::FAILED) self->m_bUnsentHeld = true;
    } else if (self->m_bSendingUnsent && done != nullptr && done->GetAnswerCode() != 0) {
        // The player was told the report is held: told now that the server
        // would not count it, and why.
        SayMatchReportRefused(self->m_strUnsentPersona, done->GetAnswerCode(), done->GetRefusalReason());
    } else if (self->m_bSendingUnsent && done != nullptr) {
        // The player was told the report is held: told now that it went.
        SayHeldReportWent(self->m_strUnsentPersona);
    }
    // Reset after the branches above, which depend on these values.
    self->m_bSendingUnsent = false;
    self->m_pOfflineReport = nullptr;
    self->m_pReportOfflineGameOperation = nullptr;
}

void LobbyPersistentConcrete::SendUnsentReport() {
    // One offline report runs at a time. The hold flag stops a report that just failed from being
    // tried again on every ProcessComplete.
    if (m_pReportOfflineGameOperation != nullptr || m_bUnsentHeld) return;
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    // Only in the front end: never while a match is being set up or played.
    if (facade == nullptr || facade->GetQuibState() != QUIB_STATE_FRONT_END || GetLobbyHandle() == nullptr) return;
    UnsentMatchReports& unsent = UnsentMatchReports::Get();
    const char* persona = facade->GetPersona();
    if (!unsent.HasReportFor(persona)) return;
    // This local copy allows the report to be put back when the dictionary or the operation cannot
    // be made.
    char text[UnsentMatchReports::kTextSize];
    if (!unsent.Take(persona, text, sizeof text)) return;
    MemoryStrategy* memory = GetPersistentMemoryStrategy();
    // The dictionary has room for the longest kept text plus 128 for added keys.
    auto* report = new (__FILE__, __LINE__, 0, memory)
        DictionaryConcrete(UnsentMatchReports::kTextSize + kUnsentReportSpare, text, memory);
    if (report == nullptr) {
        unsent.Keep(persona, text);
        m_bUnsentHeld = true;
        return;
    }
    RefPtr<Dictionary> kept = AutoRelease(report);
    DebugClient("LobbyPersistent").Print(1, "LobbyPersistentConcrete: sending a match report kept while the lobby "
                                            "was out of reach.");
    // Copied because the persona is needed again when the operation ends.
    snprintf(m_strUnsentPersona, sizeof m_strUnsentPersona, "%s", persona);
    // Set before the start: StartOfflineReport tests it, and the done callback may already need it
    // during Start.
    m_bSendingUnsent = true;
    if (!StartOfflineReport(0, kept)) {
        m_bSendingUnsent = false;
        // Reached only when no operation was started, so the done callback has not stored the
        // report as well.
        unsent.Keep(persona, text);
        m_bUnsentHeld = true;
    }
}

// Runs the held observers first, then this module's own. Each gets the same dictionary, so what
// one writes into it is seen by the next.
void LobbyPersistentConcrete::NotifyReportObservers(Dictionary* report) {
    if (report == nullptr) return;
    UnsentMatchReports::Get().NotifyHeldReportObservers(report);
    m_ReportObservers.Notify([&](GameSessionReportObserver* observer) {
        Observable::TraceEvent("GameSessionReportObserver", "GameSessionReporting");
        observer->GameSessionReporting(report);
    });
}

// Works only from the ticket and process-wide state, not from the object that sent the report, so
// the answer needs no living LobbyPersistentConcrete.
void LobbyPersistentConcrete::OnReportAnswer(LobbyApiRefT*, const LobbyMsgT* reply, void* ticket) {
    // Any word of the server settles it ('dupl' too); a lost link leaves it
    // for the next sign-in, where a copy the server had is refused as one.
    const bool lost = reply->iCode == LOBBYAPI_CODE_DISCONNECT || reply->iCode == LOBBYAPI_CODE_TIMEOUT;
    // The second argument is true when the server answered, with success or refusal, and false
    // when a disconnect or time-out ended the wait.
    UnsentMatchReports::Get().Settle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ticket)), !lost);
    // A nonzero code that is not a lost link is a refusal: the report is settled, and the player
    // learns why it does not count.
    if (!lost && reply->iCode != 0) {
        char reason[128];
        ReadRefusalReason(reply, reason, sizeof reason);
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        SayMatchReportRefused(facade != nullptr ? facade->GetPersona() : "", uint32_t(reply->iCode), reason);
    }
    if (lost)
        DebugClient("LobbyPersistent").Print(1, "LobbyPersistentConcrete: the lobby went before it answered the match "
                                                "report; the report is kept for the next sign-in.");
}

// Sends a finished match's report, or keeps it when it cannot go out. It is first stored as in
// flight, then requested; the copy is settled by OnReportAnswer or, if the request fails, right
// here.
void LobbyPersistentConcrete::ReportGameResults(Dictionary* report) {
    if (report == nullptr) return;
    // Observers come first because they may add to the report, and its text is read only
    // afterwards.
    NotifyReportObservers(report);
    UnsentMatchReports& unsent = UnsentMatchReports::Get();
    unsent.ForgetMatchPlayers();
    char reporter[UnsentMatchReports::kNameSize] = {};
    // The REPT field names the player under whom the report is kept, for a later sign-in by the
    // same persona.
    report->GetString("REPT", "", reporter, int32_t(sizeof reporter));
    LobbyApiRefT* lobby = GetLobbyHandle();
    // Held until the server answers: a report is never taken as sent on
    // the word of a link that may have lost it.
    const uint32_t ticket = lobby != nullptr ? unsent.KeepInFlight(reporter, report->GetData()) : 0;
    // The ticket number itself travels as the pointer value: ticket 7 becomes a pointer of value 7
    // and is turned back in OnReportAnswer. It must never be dereferenced.
    void* context = reinterpret_cast<void*>(static_cast<uintptr_t>(ticket));
    // Ticket 0 means that no in-flight copy was stored, so there is nothing for an answer to
    // settle and no callback is given.
    const int32_t sent = lobby != nullptr ? LobbyApiRequestCB(lobby, kLobbyRank, report->GetData(),
                                                              ticket != 0 ? &OnReportAnswer : nullptr, context)
                                          : -1;
    // A result of 0 or more means that the request was accepted, not answered; an in-flight copy
    // stays until the answer.
    if (sent >= 0) return;
    // The lobby is out of reach: the report waits for the next sign-in.
    bool kept = ticket != 0;
    // With a ticket the copy already exists and only changes from in flight to waiting; calling
    // Keep as well would store the report twice. Without one, Keep is the only chance to save it.
    if (kept) unsent.Settle(ticket, false);
    else kept = unsent.Keep(reporter, report->GetData());
    QUIB_CHECK_AS(kept, "iResult >= 0", "Error reporting game results");
    if (kept)
        DebugClient("LobbyPersistent").Print(1, "LobbyPersistentConcrete: the lobby is out of reach; the match report "
                                                "is kept until %s signs in again.", reporter);
}

void LobbyPersistentConcrete::SetLobbyTimeout(uint32_t milliseconds) {
    QUIB_CHECK_AS(milliseconds > kShortestTimeout, "uTimeout > 300", "Timeout value should be in milliseconds");
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (!QUIB_CHECK_AS(lobby != nullptr, "pLobbyApiRef != NULL", "LobbyApiRef not available")) return;
    LobbyApiControl(lobby, PELL_FOURCC('r', 't', 'i', 'm'), static_cast<int32_t>(milliseconds), 0, nullptr);
}

void LobbyPersistentConcrete::ResetLobbyTimeout() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (!QUIB_CHECK_AS(lobby != nullptr, "pLobbyApiRef != NULL", "LobbyApiRef not available")) return;
    LobbyApiControl(lobby, PELL_FOURCC('r', 't', 'i', 'm'), static_cast<int32_t>(kDefaultLobbyTimeout), 0, nullptr);
}

// Requests are counted, so each must be paired with one RemoveKeepAliveRequest.
void LobbyPersistentConcrete::AddKeepAliveRequest() { ++m_uKeepAliveCount; }

void LobbyPersistentConcrete::RemoveKeepAliveRequest() {
    if (!QUIB_CHECK_AS(m_uKeepAliveCount > 0, "m_uKeepAliveCount > 0",
                       "LobbyPersistentConcrete::RemoveKeepAliveRequest: No active KeepAlive requests!"))
        return;
    // Only the last removal clears the schedule: after two adds, the first removal leaves a count
    // of 1 and the timing as it was. Zero makes the next request, whenever it comes, send at once.
    if (--m_uKeepAliveCount == 0) m_iNextKeepAlive = 0;
}

void LobbyPersistentConcrete::ProcessComplete() {
    // Comes before the keep-alive test, so kept reports go out even when nobody asked for a
    // keep-alive.
    SendUnsentReport();
    if (m_uKeepAliveCount == 0) return;
    const int32_t now = NetConnElapsed();
    // The first request goes out at once; a signed difference survives the
    // clock's wrap.
    if (m_iNextKeepAlive != 0 && now - m_iNextKeepAlive < 0) return;
    DebugClient("LobbyPersistent").Print(1, "LobbyPersistentConcrete::ProcessComplete: ======================================== Sending "
                       "'sele' keep-alive message to lobby server.");
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, kLobbySele, "", nullptr, nullptr);
    const CoreGameParameters* parameters = Quib::GetCoreGameParameters();
    // The fallback interval applies only when there are no core game parameters.
    const uint32_t interval = parameters != nullptr ? parameters->m_Server.m_uLobbyKeepAliveInterval : 900000u;
    // The schedule moves on even if there was no lobby handle, so a missing lobby is not tried
    // again before the interval has passed.
    m_iNextKeepAlive = now + static_cast<int32_t>(interval);
    // Zero is reserved for "nothing scheduled"; a sum that wraps to exactly 0 is moved to 1, or
    // the next pass would send again immediately.
    if (m_iNextKeepAlive == 0) m_iNextKeepAlive = 1;
}

void LobbyPersistentConcrete::StateChanging(int32_t, int32_t) {}

void LobbyPersistentConcrete::StateChanged(int32_t oldState, int32_t newState) {
    // Compares ranges rather than exact states, so a change that skips over UNSUSPENDING still
    // counts as coming back from a match.
    if (oldState <= QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_UNSUSPENDING) {
        // Back from a match: its game is left, by the rematch step ahead of
        // its matchup when the user asked for a rematch, else at once.
        LobbySetupParticipant* rematch = nullptr;
        if (m_pRematchParameters != nullptr && g_RematchFactory != nullptr)
            rematch = g_RematchFactory(m_pRematchParameters, &OnRematchDone, this);
        // Cleared whether or not a step was made, so one rematch request serves one return from a
        // match.
        m_pRematchParameters = nullptr;
        if (rematch != nullptr) {
            // Kept until OnRematchDone clears it, and set before the step is registered with the
            // lobby setup.
            m_pRematchStrategy = rematch;
            RegisterWithLobbySetup(rematch);
        } else {
            LeaveTheFinishedGame();
        }
    }
    // The opposite direction, on entering SUSPENDED from a higher state. The request goes out only
    // if the session test agrees, both the game manager and the lobby exist, and the manager's
    // 'mgrt' status is nonzero.
    if (oldState > QUIB_STATE_SUSPENDED && newState == QUIB_STATE_SUSPENDED && g_PersistentSessionTest != nullptr &&
        g_PersistentSessionTest()) {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        GameManagerRefT* manager = facade != nullptr ? facade->GetGameManagerApi() : nullptr;
        LobbyApiRefT* lobby = GetLobbyHandle();
        if (manager != nullptr && lobby != nullptr && GameManagerStatus(manager, PELL_FOURCC('m', 'g', 'r', 't'), nullptr, 0) != 0)
            LobbyApiRequestCB(lobby, kLobbySele, "MYGAME=1", nullptr, nullptr);
    }
}

void LobbyPersistentConcrete::OnRematchDone(void* context) {
    // Drops the pointer once the step is done, so no stale one stays behind.
    static_cast<LobbyPersistentConcrete*>(context)->m_pRematchStrategy = nullptr;
}

void LobbyPersistentConcrete::OnRegionTimes(void* context) {
    // A null pointer is also the sign for GetGpsRegionResponseTimes that the probe is over.
    static_cast<LobbyPersistentConcrete*>(context)->m_pRegionProbeOperation = nullptr;
}

const char* LobbyPersistentConcrete::GetGpsRegionResponseTimes() const {
    // Null while the probe runs, so a half-written buffer is not handed out. If the probe could
    // not be started, the buffer is returned just the same. The text lives inside this object and
    // must not be used after it is gone.
    return m_pRegionProbeOperation == nullptr ? m_strRegionTimes : nullptr;
}

}  // namespace Quib
