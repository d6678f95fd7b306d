/*
 * Writes and reads the private lobby messages that carry invitations, and runs each request on an
 * invitation as an operation. Accept, Decline, Send and Revoke go through Start, which builds an
 * InvitationStrategy whose constructor sends the message at once. The lobby's answer passes
 * through Reply to HandleReply, which tells the callback, and the next OperationProcess cleans up.
 * CleanUp marks the invitation completed, unless a send succeeded, and makes it drop its pending
 * operation.
 */
#include "quib/social/invitation_game.h"

#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/social/social_links.h"

namespace Quib {
namespace {

// Indexed by InvitationMessageKind, so the order must follow that enum: index 3 is "[ACPT]" for
// INVITATION_MESSAGE_ACCEPT.
constexpr const char* kMessageTexts[INVITATION_MESSAGE_KIND_COUNT] = {"[SEND]", "[REVK]", "[DECL]", "[ACPT]", "[BUSY]"};
constexpr uint32_t kInnerSize = 640;
constexpr uint32_t kOuterSize = 768;
// Has the kPrivateInviteFlag bit set, without which ParseInvitationMessage turns a message away.
constexpr uint32_t kPrivateInviteAttributes = 0x01004020;
// The attribute that marks a private message as an invitation message.
constexpr uint32_t kPrivateInviteFlag = 0x01000000;

}  // namespace

const char* InvitationMessageText(int32_t kind) {
    return kind >= 0 && kind < INVITATION_MESSAGE_KIND_COUNT ? kMessageTexts[kind] : "";
}

int32_t InvitationMessageKindOf(const char* text) {
    for (int32_t kind = 0; kind < INVITATION_MESSAGE_KIND_COUNT; ++kind)
        if (strcmp(kMessageTexts[kind], text) == 0) return kind;
    return -1;
}

// Two halves, each large enough for the full text with its terminator: one for the unpacked "T"
// field, one for the "PARM" taken from it. A text of 9 characters needs 2 * 10 = 20 bytes.
uint32_t InvitationMessageBufferSize(const char* text) { return 2 * (uint32_t(strlen(text)) + 1); }

// True means that the flag and the buffer size were right, not that the content is known: an
// unknown "MESG" still gives true with iKind -1. The result is reset first, so after false it
// holds its defaults.
bool ParseInvitationMessage(const char* text, char* buffer, uint32_t size, InvitationMessage* message) {
    *message = InvitationMessage{};
    if ((pellnet::ReadWireFlags(TagFieldFind(text, "F"), 0) & kPrivateInviteFlag) == 0) return false;
    if (!QUIB_CHECK(size >= InvitationMessageBufferSize(text), "Buffer too small.")) return false;
    const uint32_t half = size / 2;
    char* inner = buffer;
    char* parameters = buffer + half;
    TagFieldGetString(TagFieldFind(text, "N"), message->strSender, int32_t(sizeof message->strSender), "");
    // The invitation is a tagfield inside a tagfield. "T" must be unpacked before the inner fields
    // can be found, and has to stay intact while they are read, hence the separate half for
    // "PARM".
    TagFieldGetString(TagFieldFind(text, "T"), inner, int32_t(half), "");
    char kind[16] = {};
    TagFieldGetString(TagFieldFind(inner, "MESG"), kind, int32_t(sizeof kind), "");
    message->iKind = InvitationMessageKindOf(kind);
    message->uType = uint32_t(pellnet::ReadWireValue(TagFieldFind(inner, "TYPE"), 0));
    TagFieldGetString(TagFieldFind(inner, "PARM"), parameters, int32_t(size - half), "");
    message->pParameters = parameters;
    return true;
}

// Null parameters leave "PARM" out, while an empty text still writes the field. Returns -1 with
// nothing sent when a field does not fit or there is no lobby.
int32_t SendInvitationMessage(const char* name, int32_t kind, uint32_t type, const char* parameters,
                              LobbyApiRequestCbT* handler, void* context) {
    char inner[kInnerSize] = {};
    char outer[kOuterSize] = {};
    bool fits = TagFieldSetNumber(inner, kInnerSize, "TYPE", int32_t(type)) >= 0 &&
                TagFieldSetString(inner, kInnerSize, "MESG", InvitationMessageText(kind)) >= 0;
    if (parameters != nullptr) fits = fits && TagFieldSetString(inner, kInnerSize, "PARM", parameters) >= 0;
    fits = fits && TagFieldSetFlags(outer, kOuterSize, "ATTR", kPrivateInviteAttributes) >= 0 &&
           TagFieldSetString(outer, kOuterSize, "PRIV", name) >= 0 &&
           TagFieldSetString(outer, kOuterSize, "TEXT", inner) >= 0;
    if (!QUIB_CHECK_AS(fits, "iErr >= 0", "Tagfield buffer too small.")) return -1;
    LobbyApiRefT* lobby = GetLobbyHandle();
    return lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('m', 'e', 's', 'g'), outer, handler, context) : -1;
}

// ---- InvitationAbstract ----------------------------------------------------

InvitationAbstract::InvitationAbstract(User* user, uint32_t type, int32_t context, Dictionary* parameters,
                                       MemoryStrategy* memory)
    : m_iState(context == INVITATION_CONTEXT_OUTGOING ? INVITATION_STATE_OUTGOING : INVITATION_STATE_INCOMING),
      m_iContext(context),
      m_pUser(user),
      m_uType(type),
      m_pTimestamp(TimestampConcrete::Create(memory)),
      m_pMemory(memory) {
    if (parameters != nullptr) {
        const char* text = parameters->GetData();
        m_pParameters = DictionaryConcrete::CreateFromText(uint32_t(strlen(text)) + 16, text, memory);
    }
}

InvitationAbstract::~InvitationAbstract() {
    // The member is emptied before Cancel, and the local reference keeps the operation alive
    // during the call. An OperationEnded that comes back from it then finds nothing to release.
    RefPtr<Operation> pending = m_pPending;
    m_pPending = nullptr;
    if (pending != nullptr) pending->Cancel();
}

Operation* InvitationAbstract::Accept(InvitationAcceptCallback* callback) {
    return Start(INVITATION_CONTEXT_INCOMING, INVITATION_MESSAGE_ACCEPT, callback);
}

Operation* InvitationAbstract::Decline(bool busy, InvitationDeclineCallback* callback) {
    return Start(INVITATION_CONTEXT_INCOMING, busy ? INVITATION_MESSAGE_BUSY : INVITATION_MESSAGE_DECLINE, callback);
}

Operation* InvitationAbstract::Send(InvitationSendCallback* callback) {
    return Start(INVITATION_CONTEXT_OUTGOING, INVITATION_MESSAGE_SEND, callback);
}

Operation* InvitationAbstract::Revoke(InvitationRevokeCallback* callback) {
    return Start(INVITATION_CONTEXT_OUTGOING, INVITATION_MESSAGE_REVOKE, callback);
}

// Returns the running operation, or null when none was started. A request for the other face is
// refused without telling the callback. Over a pending request, one with a callback fails with
// INVITATION_PENDING; one without goes ahead and takes its place.
Operation* InvitationAbstract::Start(int32_t context, int32_t kind, InvitationResultCallback* callback) {
    if (!QUIB_CHECK_AS(m_iContext == context, "false", "Invalid operation for current context.")) return nullptr;
    if (m_pPending != nullptr && callback != nullptr) {
        callback->InvitationFailed(m_pUser, INVITATION_PENDING);
        return nullptr;
    }
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(manager != NULL, kNullObjectMessage)) return nullptr;
    // The strategy's constructor sends the message while m_pPending is not set yet. These bits
    // keep IsIdle false in that gap, so each way out below must clear them.
    m_uFlags |= kStartingBits;
    auto* strategy = new (__FILE__, __LINE__, 0, m_pMemory) InvitationStrategy(this, kind, callback);
    if (!QUIB_CHECK(strategy != NULL, kNullObjectMessage)) {
        m_uFlags &= uint8_t(~kStartingBits);
        return nullptr;
    }
    AutoRelease(strategy);
    Operation* operation = manager->CreateOperation(kOperationTimeoutMs, strategy, m_pMemory);
    // CleanUp passes this pointer to OperationEnded, which clears m_pPending only on a match. If
    // it were left null, the invitation would go on looking pending.
    strategy->SetOperation(operation);
    m_pPending = operation;
    m_uFlags &= uint8_t(~kStartingBits);
    return operation;
}

void InvitationAbstract::OperationEnded(Operation* operation) {
    // A request started without a callback over a pending one replaced it;
    // the older one's end leaves the newer in place.
    if (m_pPending == operation) m_pPending = nullptr;
}

// ---- InvitationGameConcrete ------------------------------------------------

namespace {

// The outgoing parameters: the caller's, with the current game's "ID".
DictionaryConcrete* OutgoingParameters(Dictionary* parameters, MemoryStrategy* memory) {
    const char* text = parameters != nullptr ? parameters->GetData() : "";
    DictionaryConcrete* copy = DictionaryConcrete::CreateFromText(uint32_t(strlen(text)) + 16, text, memory);
    int32_t id = -1;
    // In session 42 "ID" becomes 42, whatever the caller gave. Without a session the check reports
    // it and "ID" stays as the caller's text had it.
    if (QUIB_CHECK_AS(GetCurrentGameSessionId(&id), "false",
                      "You can only invite if you are part of a game session already.") &&
        copy != nullptr)
        copy->SetInteger("ID", id);
    return copy;
}

}  // namespace

InvitationGameConcrete::InvitationGameConcrete(User* user, int32_t context, Dictionary* parameters,
                                               MemoryStrategy* memory)
    : InvitationAbstract(user, kInvitationTypeGame, context,
                         context == INVITATION_CONTEXT_OUTGOING ? RefPtr<Dictionary>(OutgoingParameters(parameters, memory)).Get()
                                                                : parameters,
                         memory) {
    // Both faces take their id from their own parameters; without parameters or "ID" it is -1.
    Dictionary* own = GetParameters();
    SetId(own != nullptr ? own->GetInteger("ID", -1) : -1);
}

// ---- InvitationStrategy ----------------------------------------------------

InvitationStrategy::InvitationStrategy(InvitationAbstract* invitation, int32_t kind, InvitationResultCallback* callback)
    : m_pInvitation(invitation), m_pCallback(this, callback), m_iKind(kind) {
    Dictionary* parameters = kind == INVITATION_MESSAGE_SEND ? invitation->GetParameters() : nullptr;
    const char* text = parameters != nullptr ? parameters->GetData() : (kind == INVITATION_MESSAGE_SEND ? "" : nullptr);
    User* user = invitation->GetUser();
    const int32_t id = SendInvitationMessage(user != nullptr ? user->GetName() : "", kind, invitation->GetType(), text,
                                             &Reply, this);
    // The failure is kept for the first OperationProcess, because during construction the
    // operation does not exist yet and Start's caller has nothing in hand.
    if (id < 0) {
        m_bDeferred = true;
        m_iDeferredCode = id;
    } else {
        m_iRequest = id;
    }
}

InvitationStrategy::~InvitationStrategy() {
    if (!m_bCleanedUp) {
        QUIB_FAIL("false", "Should have already cleaned up by now");
        CleanUp();
    }
    // The lobby holds this object as the request's context, so an open request must be cancelled
    // before the memory goes.
    if (m_iRequest >= 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
}

void InvitationStrategy::Reply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
    auto* strategy = static_cast<InvitationStrategy*>(context);
    if (!QUIB_CHECK_AS(strategy != NULL, "pContext == NULL", "pContext == NULL")) return;
    strategy->m_iRequest = -1;
    strategy->HandleReply(message->iCode);
}

// Turns the lobby's code into one call on the callback. Unknown user is reported for a send alone;
// the same code on another kind is a plain failure. It does not clean up itself: clearing
// m_bContinue leaves that to OperationProcess.
void InvitationStrategy::HandleReply(int32_t code) {
    User* user = m_pInvitation != nullptr ? m_pInvitation->GetUser() : nullptr;
    if (m_pCallback != nullptr) {
        if (code == 0) {
            if (m_iKind == INVITATION_MESSAGE_ACCEPT && m_pInvitation != nullptr) {
                char session[16];
                snprintf(session, sizeof session, "%d", m_pInvitation->GetId());
                HandInviteSession(session);
            }
            m_pCallback->InvitationSucceeded(user);
        } else if (code == int32_t(PELL_FOURCC('t', 'i', 'm', 'e'))) {
            m_pCallback->InvitationFailed(user, INVITATION_TIMED_OUT);
        } else if (m_iKind == INVITATION_MESSAGE_SEND && code == int32_t(PELL_FOURCC('u', 'u', 's', 'r'))) {
            m_pCallback->InvitationFailed(user, INVITATION_UNKNOWN_USER);
        } else {
            m_pCallback->InvitationFailed(user, INVITATION_FAILED);
        }
    }
    // A sent invitation stays in the outgoing list for its answer.
    if (code == 0 && m_iKind == INVITATION_MESSAGE_SEND) m_bMarkComplete = false;
    m_bContinue = false;
}

bool InvitationStrategy::OperationProcess(Operation*) {
    // An unregistered request gets no reply, so its stored code goes through HandleReply here and
    // the operation ends in this same call.
    if (m_bDeferred) {
        QUIB_CHECK_AS(m_bContinue, "false", "Error registering a lobby operation, but continue isn't true.");
        m_bContinue = false;
        m_bDeferred = false;
        HandleReply(m_iDeferredCode);
    }
    if (!m_bContinue) CleanUp();
    return m_bContinue;
}

// Reports first and unlinks the callback, then takes the cancel path, which tells the callback
// nothing.
void InvitationStrategy::OperationTimeout(Operation* operation) {
    if (m_pCallback != nullptr)
        m_pCallback->InvitationFailed(m_pInvitation != nullptr ? m_pInvitation->GetUser() : nullptr, INVITATION_TIMED_OUT);
    m_pCallback = nullptr;
    OperationCancel(operation);
}

void InvitationStrategy::OperationCancel(Operation*) {
    m_bContinue = false;
    if (m_iRequest >= 0) {
        LobbyApiRefT* lobby = GetLobbyHandle();
        if (QUIB_CHECK_AS(lobby != NULL, "pLobbyApi == NULL", "pLobbyApi == NULL")) LobbyApiCancelCB(lobby, m_iRequest);
        m_iRequest = -1;
    }
    CleanUp();
}

// Does its work once, however the request ended. Both links are cleared before the invitation is
// called, and OperationEnded comes last because it can release the operation this strategy serves.
void InvitationStrategy::CleanUp() {
    if (m_bCleanedUp) return;
    m_bCleanedUp = true;
    m_pCallback = nullptr;
    InvitationAbstract* invitation = m_pInvitation;
    m_pInvitation = nullptr;
    if (invitation == nullptr) return;
    if (m_bMarkComplete) invitation->MarkCompleted();
    invitation->OperationEnded(m_pOperation);
}

}  // namespace Quib
