// The requests of a game session and of its users: settings, lock and kick
// through the lobby's 'gset', start and leave through the game manager.
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/session/game_user_kick.h"
#include "quib/social/invitation_manager.h"

namespace Quib {

namespace {

// Each request here is built as tagged text from the session's own data and sent one of two ways:
// changes to settings, the lock and kicks go out through Send as 'gset', while start and leave
// call the game manager from the operation's constructor. SendSet and RunGameManagerOperation do
// the common launching and hand the Operation to the caller. The outcome arrives later in OnReply,
// where a zero iCode is success and four-letter codes are turned into small failure numbers for
// the callback. Those numbers differ between the request classes, so the tables can't be shared.
constexpr uint32_t kGameSet = MakeFourCharId('g', 's', 'e', 't');
constexpr uint32_t kRequestSize = GameSessionConcrete::REQUEST_SIZE;

// Taking a reference to five chars makes the compiler accept only four-letter literals, terminator
// included. The result is unsigned, which is why replies cast iCode to uint32_t before comparing.
uint32_t Code(const char (&s)[5]) { return uint32_t(MakeFourCharId(s[0], s[1], s[2], s[3])); }

// Null when there is no facade. Callers must handle it: start and leave then record callback id
// -1, and the idle test of a leave counts an absent manager as idle.
GameManagerRefT* GameManagerHandle() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetGameManagerApi() : nullptr;
}

// A reply without a body carries nothing to apply and is skipped. The reply pointer itself is read
// unchecked, so it must not be null.
void UpdateGames(const LobbyMsgT* reply) {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    if (manager != nullptr && reply->pData != nullptr && reply->pData[0] != '\0') manager->UpdateGameFromMessage(reply);
}

// The kind matters only when a reply succeeds: lock and unlock replies are passed on to the
// session manager, the two parameter kinds are not.
enum SetKind : int32_t { SET_PARAMETERS = 0, SET_USER_PARAMETERS = 1, SET_LOCK = 2, SET_UNLOCK = 3 };

// 'gset' as a lobby request.
class SessionSetRequest final : public TolmoOperationAbstract {
  public:
    SessionSetRequest(int32_t kind, GameSessionRequestCallback* callback) : m_iKind(kind), m_pCallback(this, callback) {}
    void Start(const char* text) { Send(kGameSet, text, nullptr); }

    // The error's own number is dropped; the callback gets 6, the same value as for an
    // unrecognised reply code.
    void OnError(int32_t) override { Failed(6); }
    bool OnReply(const LobbyMsgT* reply) override {
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            // The reply is applied before the callback runs, so a callback that looks at the
            // session finds the lock reply already processed.
            if (m_iKind == SET_LOCK || m_iKind == SET_UNLOCK) UpdateGames(reply);
            if (m_pCallback != nullptr) m_pCallback->GameSessionRequestSucceeded();
            return false;
        }
        // Zero is a real failure number here ('maut'), so it can't be used to mean "no error".
        // 'invp' has its own branch although 6 is already the default, because without it the code
        // would land in the debug failure below.
        int32_t failure = 6;
        if (code == Code("asta")) failure = 5;
        else if (code == Code("invp")) failure = 6;
        else if (code == Code("maut")) failure = 0;
        else if (code == Code("ngam") || code == Code("ugam")) failure = 2;
        else if (code == Code("nght")) failure = 4;
        else QUIB_FAIL("false", "Received unknown error code for set game state: %d\n", reply->iCode);
        Failed(failure);
        return false;
    }
    // A cancelled set still reports to its callback, with 1, whereas start and leave go silent
    // when cancelled.
    void OnCancel() override { Failed(1); }

  private:
    void Failed(int32_t code) {
        if (m_pCallback != nullptr) m_pCallback->GameSessionRequestFailed(code);
        // Clearing the link makes a failure a one-time report: a cancel after an error finds no
        // callback to call.
        m_pCallback = nullptr;
    }

    int32_t m_iKind;
    OperationTargetLink<GameSessionRequestCallback> m_pCallback{this, nullptr};
};

// Game manager start: no time-out, the callback is dropped on cancel.
class SessionStartOperation final : public GameManagerOperation {
  public:
    // The request is issued during construction, with this object as the callback's context, so
    // the object must stay alive until the game manager has answered. The text belongs to a local
    // dictionary in StartGame that ends with that function.
    SessionStartOperation(const char* request, GameSessionRequestCallback* callback) : m_pCallback(this, callback) {
        GameManagerRefT* manager = GameManagerHandle();
        SetCallbackId(manager != nullptr ? GameManagerStartCb(manager, request, &OnGameManagerMessage, this) : -1);
    }
    void OnSendFailed() override { Failed(5); }
    bool OnReply(const LobbyMsgT* reply) override {
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            // As with the lock, the session manager gets the reply first and the callback second.
            UpdateGames(reply);
            if (m_pCallback != nullptr) m_pCallback->GameSessionRequestSucceeded();
            return false;
        }
        // 5 covers 'invp', unknown codes and a failed send alike, so a callback can't tell these
        // apart.
        int32_t failure = 5;
        if (code == Code("invp")) failure = 5;
        else if (code == Code("maut")) failure = 0;
        else if (code == Code("ngam") || code == Code("ugam")) failure = 2;
        else if (code == Code("nght")) failure = 4;
        else QUIB_FAIL("false", "Received unknown error code for set game Start: %d\n", reply->iCode);
        Failed(failure);
        return false;
    }
    void OnCancel() override { m_pCallback = nullptr; }

  private:
    void Failed(int32_t code) {
        if (m_pCallback != nullptr) m_pCallback->GameSessionRequestFailed(code);
    }
    OperationTargetLink<GameSessionRequestCallback> m_pCallback{this, nullptr};
};

// Game manager leave, of the player or of one guest. A player's leave waits
// until the game manager and the peer links are idle.
class SessionLeaveOperation final : public GameManagerOperation {
  public:
    // Both kinds of leave make the same game manager call; the guest flag only changes what a
    // successful reply does. A guest's leave finishes with the reply, a player's goes on to the
    // idle test in OperationProcess.
    SessionLeaveOperation(const char* request, bool guest, GameSessionRequestCallback* callback)
        : m_bGuest(guest), m_pCallback(this, callback) {
        GameManagerRefT* manager = GameManagerHandle();
        SetCallbackId(manager != nullptr ? GameManagerLeaveCb(manager, request, &OnGameManagerMessage, this) : -1);
        if (manager != nullptr) GameManagerControl(manager, MakeFourCharId('l', 'o', 'c', 'k'), 0, 0, nullptr);
        // Nobody can join the game we leave: the invitations to it go.
        if (InvitationManagerConcrete* invitations = GetInvitationManager())
            invitations->RevokeOutgoing(kInvitationTypeGame);
    }
    // Ends a player's leave. While the state is waiting, each call polls both idle states, and
    // success is reported once both hold. If the manager is idle but the links are still busy,
    // nothing is reported and the base class processing runs as usual.
    bool OperationProcess(Operation* operation) override {
        if (GetState() == STATE_WAITING) {
            GameManagerRefT* manager = GameManagerHandle();
            ConnApiRefT* connApi = GetGameConnApi();
            // A missing manager or ConnApi counts as idle; otherwise the wait could never end once
            // either had been torn down.
            const bool managerIdle =
                manager == nullptr || GameManagerStatus(manager, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) != 0;
            const bool linksIdle =
                connApi == nullptr || ConnApiStatus(connApi, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) != 0;
            if (managerIdle && linksIdle) {
                // The operation is marked done before the callback, so code called from there
                // already sees it finished.
                MarkDone();
                if (m_pCallback != nullptr) m_pCallback->GameSessionRequestSucceeded();
                return false;
            }
        }
        return GameManagerOperation::OperationProcess(operation);
    }
    void OnSendFailed() override { Failed(4); }
    bool OnReply(const LobbyMsgT* reply) override {
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            // Removing a guest leaves the player in the game, so there is nothing to wait for and
            // success is reported at once.
            if (m_bGuest) {
                if (m_pCallback != nullptr) m_pCallback->GameSessionRequestSucceeded();
                return false;
            }
            LogTelemetryEvent(MakeFourCharId('M', 'T', 'C', 'H'), MakeFourCharId('S', 'E', 'S', 'S'), "SessEnd.UsrExit");
            // True keeps the operation going, unlike the false of the other paths. The success
            // callback is still owed and comes from OperationProcess.
            return true;
        }
        int32_t failure = 4;
        if (code == Code("invp")) failure = 4;
        else if (code == Code("maut")) failure = 0;
        else if (code == Code("ngam") || code == Code("ugam")) failure = 2;
        else if (code == Code("join")) QUIB_FAIL("false", "Attempt to leave a game we are not in!");
        else QUIB_FAIL("false", "Received unknown error code for set game Leave: %d\n", reply->iCode);
        // After an error reply the session manager is told to leave as well, and before the
        // callback hears of the failure. A failed send or a cancel doesn't come through here.
        if (GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete())
            manager->LeaveGameSession(LEAVE_GAME_MANAGER);
        Failed(failure);
        return false;
    }
    void OnCancel() override { m_pCallback = nullptr; }

  private:
    void Failed(int32_t code) {
        if (m_pCallback != nullptr) m_pCallback->GameSessionRequestFailed(code);
    }
    bool m_bGuest;
    OperationTargetLink<GameSessionRequestCallback> m_pCallback{this, nullptr};
};

// Takes over a newly created strategy: keep holds a reference while the operation manager is given
// the object. Without an operation manager the caller gets null instead of an operation.
Operation* RunGameManagerOperation(GameManagerOperation* strategy) {
    RefPtr<GameManagerOperation> keep = AutoRelease(strategy);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(manager != NULL, kNullObjectMessage)) return nullptr;
    return manager->CreateOperation(0, strategy, nullptr);
}

// The kick, with the user it names.
class GameUserKickRequest final : public TolmoOperationAbstract {
  public:
    // The request holds its own reference to the user, because the callback is handed that user
    // after the reply, when the session may no longer list it.
    GameUserKickRequest(GameUserConcrete* user, GameUserKickCallback* callback) : m_pUser(user), m_pCallback(this, callback) {}
    void Start(const char* text) { Send(kGameSet, text, nullptr); }
    void FailNow(int32_t code) { Fail(code); }
    // Negative errors become 4 and the rest pass unchanged: -1 is reported as 4, 6 stays 6.
    void OnError(int32_t code) override { Failed(code < 0 ? 4 : code); }
    bool OnReply(const LobbyMsgT* reply) override {
        const uint32_t code = uint32_t(reply->iCode);
        if (code == 0) {
            // The reverse of the lock's order: the callback gets the user first, and only then is
            // the reply applied to the session.
            if (m_pCallback != nullptr) m_pCallback->GameUserKicked(m_pUser);
            UpdateGames(reply);
            return false;
        }
        // Close to the table of the set request but not equal to it: 'nght' is 3 here and 4 there,
        // and the default is 4 instead of 6.
        int32_t failure = 4;
        if (code == Code("asta")) failure = 5;
        else if (code == Code("invp")) failure = 4;
        else if (code == Code("maut")) failure = 0;
        else if (code == Code("ngam") || code == Code("ugam")) failure = 2;
        else if (code == Code("nght")) failure = 3;
        else QUIB_FAIL("false", "Received unknown error code for set game state: %d\n", reply->iCode);
        Failed(failure);
        return false;
    }
    void OnCancel() override { Failed(1); }

  private:
    void Failed(int32_t code) {
        if (m_pCallback != nullptr) m_pCallback->GameUserKickFailed(m_pUser, code);
        m_pCallback = nullptr;
    }
    RefPtr<GameUserConcrete> m_pUser;
    OperationTargetLink<GameUserKickCallback> m_pCallback{this, nullptr};
};

}  // namespace

// Common end of the four session changes. The request must not be null, and its text is read from
// a dictionary local to the caller, so Start has to run before this returns.
Operation* GameSessionConcrete::SendSet(int32_t kind, Dictionary* request, GameSessionRequestCallback* callback) {
    RefPtr<SessionSetRequest> set =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) SessionSetRequest(kind, callback));
    set->Start(request->GetData());
    return set->GetOperation();
}

// Names the game by IDENT, where the other changes use NAME. All sixteen values are sent each
// time: a GS key missing from the parameters goes out as 0, not as "unchanged", and null
// parameters send sixteen zeros.
Operation* GameSessionConcrete::UpdateParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) {
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetInteger("IDENT", GetId());
    // Encoding deletes the GS keys it packs, so it works on this copy and the caller's dictionary
    // keeps its own.
    DictionaryConcrete packed(PARAMETER_SIZE, GetDefaultMemoryStrategy());
    if (parameters != nullptr) packed.Merge(parameters);
    EncodeServerGameState(&packed);
    request.SetDictionary("PARAMS", &packed);
    if (NeedsForceFlag()) request.SetInteger("FORCE", 1);
    return SendSet(SET_PARAMETERS, &request, callback);
}

Operation* GameSessionConcrete::UpdateUserParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) {
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", GetName());
    // User parameters go as plain text without GS packing. Null is sent as an empty field, not
    // left out.
    request.SetString("USERPARAMS", parameters != nullptr ? parameters->GetData() : "");
    if (NeedsForceFlag()) request.SetInteger("FORCE", 1);
    return SendSet(SET_USER_PARAMETERS, &request, callback);
}

Operation* GameSessionConcrete::Lock(GameSessionLockCallback* callback) {
    // The check only reports; its result is unused, so the request is sent even for a game already
    // locked.
    QUIB_CHECK(!IsLocked(), "Game is already locked");
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", GetName());
    // SYSFLAGS carries the whole flag word, so the current flags are sent along with the lock bit.
    // With only 0x2000 set, the request holds 0x2000 plus that bit.
    request.SetFlags("SYSFLAGS", m_LobbyApiPlay.uSysflags | LOBBYAPI_GAME_FL_LOCKED);
    if (NeedsForceFlag()) request.SetInteger("FORCE", 1);
    return SendSet(SET_LOCK, &request, callback);
}

Operation* GameSessionConcrete::Unlock(GameSessionUnlockCallback* callback) {
    QUIB_CHECK(IsLocked(), "Game isn't locked");
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", GetName());
    // The complement clears the lock bit alone and leaves the other flags as they were.
    request.SetFlags("SYSFLAGS", m_LobbyApiPlay.uSysflags & ~uint32_t(LOBBYAPI_GAME_FL_LOCKED));
    if (NeedsForceFlag()) request.SetInteger("FORCE", 1);
    return SendSet(SET_UNLOCK, &request, callback);
}

Operation* GameSessionConcrete::StartGame(GameSessionStartCallback* callback) {
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", GetName());
    return RunGameManagerOperation(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                       SessionStartOperation(request.GetData(), callback));
}

Operation* GameSessionConcrete::LeaveGame(GameSessionLeaveCallback* callback) {
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", GetName());
    // Leaving sets FORCE unconditionally, without asking NeedsForceFlag as the changes above do.
    request.SetInteger("FORCE", 1);
    return RunGameManagerOperation(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                       SessionLeaveOperation(request.GetData(), false, callback));
}

// Uses the leave operation with a GUEST field, and passes true so that the reply itself completes
// it.
Operation* GameSessionConcrete::RemoveGuest(const char* name, GameSessionLeaveCallback* callback) {
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetInteger("IDENT", GetId());
    request.SetString("GUEST", name != nullptr ? name : "");
    return RunGameManagerOperation(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                       SessionLeaveOperation(request.GetData(), true, callback));
}

// There are two ways to fail early. Without a facade or session manager the result is null and the
// callback isn't called; without a current session the caller gets an operation that fails with 6.
// The user must not be null, as its name is read for the request.
Operation* StartGameUserKick(GameUserConcrete* user, GameUserKickCallback* callback) {
    Facade* facade = Facade::GetInstance();
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    if (facade == nullptr || manager == nullptr) {
        QUIB_FAIL("false", "You can't use Kick from inside Game.");
        return nullptr;
    }
    RefPtr<GameUserKickRequest> kick =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) GameUserKickRequest(user, callback));
    GameSessionConcrete* session = manager->GetCurrentGameSessionConcrete();
    if (session == nullptr) {
        kick->FailNow(6);
        return kick->GetOperation();
    }
    DictionaryConcrete request(kRequestSize, GetDefaultMemoryStrategy());
    request.SetString("NAME", session->GetName());
    request.SetString("KICK", user->GetName());
    if (session->NeedsForceFlag()) request.SetInteger("FORCE", 1);
    kick->Start(request.GetData());
    return kick->GetOperation();
}

}  // namespace Quib
