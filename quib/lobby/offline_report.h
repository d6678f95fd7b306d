// Reporting a game played offline: the lobby is asked to create a one-user
// private game ('gcre'); its 'play' message carries the authorisation with
// which the report goes out as 'rank'.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

class Dictionary;

class ReportOfflineGameOperation final : public OperationStrategy, public LobbyMessageObserver {
  public:
    // LOST: the link went before the report's answer came; the server may
    // have it or not, and a second copy is one it refuses as a duplicate.
    enum Status : int32_t { RUNNING = 0, SENT = 1, FAILED = 2, LOST = 3 };
    // The creation request's flags: a ranked, single-user, fully private game.
    static constexpr uint32_t kSystemFlags = 0x58002;

    ReportOfflineGameOperation(int32_t gameMode, Dictionary* report, void (*done)(void*), void* context);
    ~ReportOfflineGameOperation() override;
    // The report is a match's, kept while the lobby was out of reach: a
    // start time it carries ("WHEN") stays, so that the server counts both
    // sides' reports as the one match; the one-user game only lets it in.
    void KeepMatchStart() { m_bKeepMatchStart = true; }
    // Sends the creation request (or fails at once).
    void Start();

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;
    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override;
    Status GetStatus() const { return m_eStatus; }
    Dictionary* GetReport() const { return m_pReport; }
    // SENT: the server's answer to the report, 0 when it took it; else its
    // refusal's code and reason ("REASON", empty when it gave none).
    uint32_t GetAnswerCode() const { return m_uAnswerCode; }
    const char* GetRefusalReason() const { return m_strRefusal; }

  private:
    static void OnCreateReply(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);
    static void OnReportReply(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);
    void Finish();
    // Removes the 'play' handler and forgets the creation request.
    void StopListening();

    int32_t m_iGameMode;
    RefPtr<Dictionary> m_pReport;
    void (*m_pDone)(void*);
    void* m_pContext;
    Status m_eStatus = RUNNING;
    int32_t m_iRequest = 0;
    bool m_bHandlerAdded = false;
    bool m_bKeepMatchStart = false;
    uint32_t m_uAnswerCode = 0;
    char m_strRefusal[128] = {};
};

}  // namespace Quib
