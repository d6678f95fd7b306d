// The offline game report; see offline_report.h.
#include "quib/lobby/offline_report.h"

#include "pellnet/playrecord.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {

ReportOfflineGameOperation::ReportOfflineGameOperation(int32_t gameMode, Dictionary* report, void (*done)(void*),
                                                       void* context)
    : m_iGameMode(gameMode), m_pReport(report), m_pDone(done), m_pContext(context) {}

// The object is registered as message handler and passed as context of its request, so both ties
// must be cut before its memory goes.
ReportOfflineGameOperation::~ReportOfflineGameOperation() { StopListening(); }

// Asks for a game of one user, since the report needs the start time and AUTH value that come with
// that game's 'play' message. Failures here just set m_eStatus; m_pDone is called at the next
// processing.
void ReportOfflineGameOperation::Start() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (lobby == nullptr) {
        m_eStatus = FAILED;
        return;
    }
    char text[128] = {};
    DictionaryConcrete creation(text, sizeof text, nullptr);
    creation.SetInteger("MINSIZE", 1);
    creation.SetInteger("MAXSIZE", 1);
    creation.SetInteger("PRIV", 0);
    creation.SetFlags("SYSFLAGS", kSystemFlags);
    creation.SetInteger("IGNPROFNAME", 1);
    m_iRequest = LobbyApiRequestCB(lobby, kLobbyGameCreate, creation.GetData(), &OnCreateReply, this);
    if (m_iRequest < 0) {
        // A negative result is an error and not a request number, so it is reset to 0, which
        // StopListening reads as nothing to cancel.
        m_iRequest = 0;
        m_eStatus = FAILED;
        return;
    }
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) {
        persistent->AddDispatchHandler(this, kLobbyPlay);
        m_bHandlerAdded = true;
    }
}

void ReportOfflineGameOperation::OnCreateReply(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* self = static_cast<ReportOfflineGameOperation*>(context);
    self->m_iRequest = 0;
    // A successful reply leaves the status at RUNNING, because the report goes out on the 'play'
    // message and not on this answer.
    if (reply->iCode != 0 && self->m_eStatus == RUNNING) self->m_eStatus = FAILED;
}

void ReportOfflineGameOperation::LobbyMessageReceived(uint32_t type, int32_t, const char* text) {
    if (type != kLobbyPlay || m_eStatus != RUNNING) return;
    // One 'play' is enough. With the handler gone, the start of a later game cannot send this
    // report a second time.
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveDispatchHandler(this, kLobbyPlay);
    m_bHandlerAdded = false;
    LobbyPlayT play;
    LobbyApiExtractPlayRecord(&play, text);
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (m_pReport != nullptr) {
        m_pReport->SetString("REPT", facade != nullptr ? facade->GetPersona() : "");
        const CoreGameParameters* parameters = Quib::GetCoreGameParameters();
        m_pReport->SetString("SKU", parameters != nullptr ? parameters->m_Client.m_pGameParametersProductSKU : "");
        // A kept match's report names that match (its start and its
        // number), not the one-user game it goes out through.
        if (!m_bKeepMatchStart || !m_pReport->KeyExists("WHEN")) m_pReport->SetEpoch("WHEN", play.uWhen);
        char auth[8] = {};
        // Without m_bKeepMatchStart the buffer stays empty and the AUTH of the new game is
        // written. A kept match that already has an AUTH value keeps it; the buffer serves just to
        // test whether there is one.
        if (m_bKeepMatchStart) m_pReport->GetString("AUTH", "", auth, int32_t(sizeof auth));
        if (auth[0] == '\0') m_pReport->SetString("AUTH", play.strAuth);
    }
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t sent = lobby != nullptr && m_pReport != nullptr
                             ? LobbyApiRequestCB(lobby, kLobbyRank, m_pReport->GetData(), &OnReportReply, this)
                             : -1;
    QUIB_CHECK_AS(sent >= 0, "iResult >= 0", "Error reporting game results");
    // A report that could not go out is not counted as sent: a kept match
    // report is then kept again. One that went out counts once answered.
    if (sent < 0) m_eStatus = FAILED;
    else m_iRequest = sent;
}

void ReportOfflineGameOperation::OnReportReply(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* self = static_cast<ReportOfflineGameOperation*>(context);
    self->m_iRequest = 0;
    if (self->m_eStatus != RUNNING) return;
    // Any word of the server settles it (its 'dupl' too); a lost link does not.
    const bool lost = reply->iCode == LOBBYAPI_CODE_DISCONNECT || reply->iCode == LOBBYAPI_CODE_TIMEOUT;
    self->m_eStatus = lost ? LOST : SENT;
    // After a zero code there is nothing more to store. Any other answer is still SENT, and its
    // code and reason are kept so that a refusal can be told from an acceptance.
    if (lost || reply->iCode == 0) return;
    self->m_uAnswerCode = uint32_t(reply->iCode);
    ReadRefusalReason(reply, self->m_strRefusal, sizeof self->m_strRefusal);
}

void ReportOfflineGameOperation::Finish() {
    if (m_pDone != nullptr) m_pDone(m_pContext);
    // Cleared after the call, so a cancel that follows a normal end does not report again.
    m_pDone = nullptr;
}

bool ReportOfflineGameOperation::OperationProcess(Operation*) {
    if (m_eStatus == RUNNING) return true;
    Finish();
    return false;
}

void ReportOfflineGameOperation::OperationCancel(Operation*) {
    // A cancelled report sends nothing later: a 'play' that still comes
    // finds no handler.
    StopListening();
    // The caller hears of a cancel as well. StopListening does not touch m_eStatus, so a report
    // cancelled while waiting is still RUNNING when m_pDone is called.
    Finish();
}

// Can be called repeatedly, as happens when a cancelled operation is destroyed: the handler flag
// and the request number are reset, so the second call finds nothing to undo.
void ReportOfflineGameOperation::StopListening() {
    if (m_bHandlerAdded)
        if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveDispatchHandler(this, kLobbyPlay);
    m_bHandlerAdded = false;
    if (m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
    m_iRequest = 0;
}

}  // namespace Quib
