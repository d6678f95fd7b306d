// Online state ('onln'), private messages ('mesg'), the user's own lobby
// flags ('uatr'), and the users' link to the lobby.
#include "quib/lobby/lobby_user_requests.h"

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_target.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_concrete.h"

namespace Quib {
namespace {

constexpr uint32_t kOnline = PELL_FOURCC('o', 'n', 'l', 'n');
constexpr uint32_t kUserAttributes = PELL_FOURCC('u', 'a', 't', 'r');
constexpr uint32_t kUnknownUser = PELL_FOURCC('u', 'u', 's', 'r');
constexpr int32_t kMessageTextSize = 1028;

// Sends its request from the constructor and turns the outcome into LobbyUserOnline or
// LobbyUserOffline. Errors and cancellation also count as offline, so the caller cannot tell them
// from a user who is really away.
class LobbyOnlineStateOperation final : public TolmoOperationAbstract {
  public:
    LobbyOnlineStateOperation(const char* parameters, LobbyOnlineStateCallback* callback, MemoryStrategy* memory)
        : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Get online state operation requires a callback.");
        Send(kOnline, parameters, memory);
    }
    void OnError(int32_t) override { Offline(false); }
    void OnCancel() override { Offline(false); }
    bool OnReply(const LobbyMsgT* reply) override {
        QUIB_CHECK_AS(reply->uKind == kOnline, "(pMsg->kind == 'onln')", "Tolmo command mismatch.");
        if (reply->iCode == 0) {
            // The callback gets an empty string when the reply has no data, so it need not test
            // for null.
            if (m_pCallback != nullptr) m_pCallback->LobbyUserOnline(reply->pData != nullptr ? reply->pData : "");
        } else {
            // Just the 'uusr' code says that the name itself is unknown; any other non-zero code
            // is reported as a known user who is offline.
            Offline(static_cast<uint32_t>(reply->iCode) == kUnknownUser);
        }
        return false;
    }

  private:
    void Offline(bool unknown) {
        if (m_pCallback != nullptr) m_pCallback->LobbyUserOffline(unknown);
    }
    OperationTargetLink<LobbyOnlineStateCallback> m_pCallback{this, nullptr};
};

// Works like the online state request: the constructor sends, and a zero reply code means the
// message went out. Errors, cancellation and other codes all end in Failure.
class LobbySendMessageOperation final : public TolmoOperationAbstract {
  public:
    LobbySendMessageOperation(const char* parameters, LobbySendMessageCallback* callback, MemoryStrategy* memory)
        : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Send private message operation requires a callback.");
        Send(kLobbyMesg, parameters, memory);
    }
    void OnError(int32_t) override { Failure(); }
    void OnCancel() override { Failure(); }
    bool OnReply(const LobbyMsgT* reply) override {
        QUIB_CHECK_AS(reply->uKind == kLobbyMesg, "(pMsg->kind == 'mesg')", "Tolmo command mismatch.");
        if (reply->iCode == 0) {
            if (m_pCallback != nullptr) m_pCallback->UserMessageSent();
            return false;
        }
        // Four characters of the code and the terminator.
        char code[5];
        FourCharText(static_cast<uint32_t>(reply->iCode), code);
        QUIB_FAIL("false", "Send message result error code %s unexpected.", code);
        Failure();
        return false;
    }

  private:
    void Failure() {
        // The callback gets 0 whatever the cause; the server's code appears in the debug report
        // alone.
        if (m_pCallback != nullptr) m_pCallback->UserMessageFailed(0);
    }
    OperationTargetLink<LobbySendMessageCallback> m_pCallback{this, nullptr};
};

uint32_t OwnFlags() {
    // The record is zeroed first, so without a lobby handle the user counts as having no flags
    // set.
    LobbyUserT self = {};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'l', 'f'), &self, sizeof self);
    return self.uAttributes;
}

}  // namespace

Operation* LobbyConcrete::GetOnlineState(const char* persona, LobbyOnlineStateCallback* callback) {
    Dictionary* parameters = GetParameterDictionary(true);
    parameters->SetString("PERS", persona != nullptr ? persona : "");
    auto* operation = new (__FILE__, __LINE__, 0, m_pMemory)
        LobbyOnlineStateOperation(parameters->GetData(), callback, m_pMemory);
    // Null means that no request was made and the callback will not be called, because the
    // constructor that sends has not run.
    if (operation == nullptr) return nullptr;
    AutoRelease(operation);
    return operation->GetOperation();
}

// Builds the message as tagged text in a local buffer. ATTR is written for non-zero attributes,
// and the target goes under SET or PRIV depending on toSet. With attributes 0 and toSet false, a
// message to a target carries just TEXT and PRIV.
Operation* LobbyConcrete::SendPrivateMessage(const char* target, bool toSet, int32_t attributes, const char* text,
                                             LobbySendMessageCallback* callback) {
    char parameters[kMessageTextSize] = {};
    // Carries the first error through the chain: once a field does not fit and the result is
    // negative, the remaining fields are skipped and the negative value reaches the check below.
    int32_t result = 0;
    if (attributes != 0) result = TagFieldSetFlags(parameters, sizeof parameters, "ATTR", static_cast<uint32_t>(attributes));
    if (result >= 0) result = TagFieldSetString(parameters, sizeof parameters, "TEXT", text != nullptr ? text : "");
    if (result >= 0 && target != nullptr)
        result = TagFieldSetString(parameters, sizeof parameters, toSet ? "SET" : "PRIV", target);
    QUIB_CHECK_AS(result >= 0, "(iErr >= 0)", "Tagfield buffer too small.");
    auto* operation = new (__FILE__, __LINE__, 0, m_pMemory) LobbySendMessageOperation(parameters, callback, m_pMemory);
    if (operation == nullptr) return nullptr;
    AutoRelease(operation);
    return operation->GetOperation();
}

namespace {

// The users' searches, online states and private messages go through the
// facade's lobby.
class UsersLobby final : public UserLobbyLink {
  public:
    Operation* FindUser(const char* name, LobbyFindUserCallback* callback) override {
        // The lobby is looked up on each call and not stored, so the link holds no pointer that
        // could outlive it. Without a lobby the caller gets null and no callback, here and in the
        // two methods below.
        LobbyConcrete* lobby = GetLobby();
        return lobby != nullptr ? lobby->FindUser(name, callback) : nullptr;
    }
    Operation* GetOnlineState(const char* name, LobbyOnlineStateCallback* callback) override {
        LobbyConcrete* lobby = GetLobby();
        return lobby != nullptr ? lobby->GetOnlineState(name, callback) : nullptr;
    }
    Operation* SendPrivateMessage(const char* name, uint32_t attributes, const char* text,
                                  UserMessageCallback* callback) override {
        LobbyConcrete* lobby = GetLobby();
        if (lobby == nullptr) return nullptr;
        // Messages from the users go to one name, hence false for toSet. The cast to a signed
        // value keeps the bits, and the lobby casts them back before writing ATTR.
        return lobby->SendPrivateMessage(name, false, static_cast<int32_t>(attributes), text, callback);
    }
};
// Has static lifetime and no state, so the address handed out by InstallUserLobbyLink stays valid
// while the program runs.
UsersLobby g_UsersLobby;

}  // namespace

void InstallUserLobbyLink() { SetUserLobbyLink(&g_UsersLobby); }

void LobbyConcrete::SetUserFlags(int32_t bits) {
    const uint32_t flags = OwnFlags();
    // Nothing is sent when all the wanted bits are already set. With flags 0x5 and bits 0x3 the
    // overlap is 0x1, which is not 0x3, so a request goes out with 0x7.
    if ((flags & static_cast<uint32_t>(bits)) == static_cast<uint32_t>(bits)) return;
    Dictionary* parameters = GetParameterDictionary(true);
    // The request carries the complete flag word, not the change, so the current flags have to be
    // merged in or the others would be lost.
    parameters->SetFlags("FLAGS", flags | static_cast<uint32_t>(bits));
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, kUserAttributes, parameters->GetData(), nullptr, nullptr);
}

void LobbyConcrete::ClearUserFlags(int32_t bits) {
    const uint32_t flags = OwnFlags();
    if ((flags & static_cast<uint32_t>(bits)) != static_cast<uint32_t>(bits)) return;
    Dictionary* parameters = GetParameterDictionary(true);
    // The full word again, without the given bits: flags 0x7 and bits 0x3 leave 0x4.
    parameters->SetFlags("FLAGS", flags & ~static_cast<uint32_t>(bits));
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiRequestCB(lobby, kUserAttributes, parameters->GetData(), nullptr, nullptr);
}

}  // namespace Quib
