// A cached user: its lobby record cache and the queries answered from it.
#include "quib/users/user_concrete.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/buddy_api_link.h"
#include "pellnet/voip.h"
#include "pellnet/wire_values.h"
#include "quib/users/user_actions.h"
#include "quib/users/voice_user.h"
#include "quib/users/user_invite_check.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager_concrete.h"

namespace Quib {

static_assert(UserConcrete::kNameLength + 1 <= LOBBYUSER_PERSONA_LEN, "names fit the lobby's persona field");

// A name that is too long is reported, but construction goes on; the copy is bounded by the
// buffer.
UserConcrete::UserConcrete(const char* name, UserManagerConcrete* manager) : m_pManager(manager) {
    QUIB_CHECK_AS(strlen(name) <= kNameLength, "strlen(pName) <= kNameLength", "Name too long");
    StringnCopyTerminated(m_strName, name, sizeof m_strName);
}

// The lobby's requests hold this object as their callback, so they must end before its memory
// goes.
UserConcrete::~UserConcrete() { CancelRequests(); }

void UserConcrete::CancelRequests() {
    // A cancelled request reports to its callback, which must not act on a
    // user that is going: the results look at this flag.
    m_bCancelling = true;
    for (RefPtr<Operation>* request : {&m_pOnlineRequest, &m_pUserInfoRequest}) {
        // The local reference keeps the operation alive through Cancel, and the member is cleared
        // first, so a callback running inside Cancel finds no pending request.
        RefPtr<Operation> pending = *request;
        *request = nullptr;
        if (pending != nullptr) pending->Cancel();
    }
    // Lowered again so that a user that lives on can start new requests and hear their results.
    m_bCancelling = false;
}

// ---- Requests to the lobby ------------------------------------------------

void UserConcrete::RequestUserInfo() {
    // One search at a time: a second call joins the pending one, and its result serves both.
    if (m_pUserInfoRequest != nullptr) return;
    UserLobbyLink* lobby = GetUserLobbyLink();
    m_pUserInfoRequest = lobby != nullptr ? lobby->FindUser(m_strName, this) : nullptr;
    if (m_pUserInfoRequest != nullptr) return;
    // Without a lobby no search starts; retrying at once would never end.
    m_fReputation = -1.0f;
    m_pManager->NotifyInfoUpdateFailed(this);
}

void UserConcrete::LobbyUserFound(const LobbyUserT* record) {
    if (m_bCancelling) return;
    // The record goes into the cache before any notification, so observers that read the user from
    // their callback get the new values.
    SetLobbyUserInfo(record);
    m_pUserInfoRequest = nullptr;
    m_fReputation = -1.0f;
    RequestReputation();
}

void UserConcrete::LobbyUserNotFound(const char*, int32_t error) {
    if (m_bCancelling) return;
    // Must be cleared before asking again, because RequestUserInfo returns at once while a request
    // is pending.
    m_pUserInfoRequest = nullptr;
    m_fReputation = -1.0f;
    // The finder was busy or could not start: ask again.
    if (error == kFindUserBusy || error == kFindUserNotStarted)
        RequestUserInfo();
    else
        m_pManager->NotifyInfoUpdateFailed(this);
}

// Returns at once with the last known state; the lobby's answer shows up in a later call. A
// refresh puts ASKING in place of a known ONLINE until the reply arrives, so callers should not
// read ASKING as offline.
int32_t UserConcrete::RequestOnlineState() {
    const uint32_t now = static_cast<uint32_t>(NetConnElapsed());
    // Unsigned subtraction stays right when the tick counter wraps: a question at 0xFFFFFFF0 and a
    // call at 5 are 21 ms apart.
    if (now - m_uOnlineStateTime > kOnlineStateRefreshMs && m_iOnlineState != ONLINE_STATE_ASKING &&
        m_pOnlineRequest == nullptr) {
        m_iOnlineState = ONLINE_STATE_ASKING;
        // Stamped when the question is put, not when it is answered, so a missing lobby is also
        // retried no sooner than the refresh interval.
        m_uOnlineStateTime = now;
        UserLobbyLink* lobby = GetUserLobbyLink();
        m_pOnlineRequest = lobby != nullptr ? lobby->GetOnlineState(m_strName, this) : nullptr;
        if (m_pOnlineRequest == nullptr) m_iOnlineState = ONLINE_STATE_NOT_ONLINE;
    }
    return m_iOnlineState;
}

void UserConcrete::LobbyUserOnline(const char*) {
    if (m_bCancelling) return;
    m_iOnlineState = ONLINE_STATE_ONLINE;
    m_pOnlineRequest = nullptr;
}

// An unknown user and one who is merely offline end in the same state.
void UserConcrete::LobbyUserOffline(bool) {
    if (m_bCancelling) return;
    m_iOnlineState = ONLINE_STATE_NOT_ONLINE;
    m_pOnlineRequest = nullptr;
}

namespace {
// Not owned. Whoever installs the link must reset it to null before destroying it, as users call
// through it unchecked beyond the null test.
UserLobbyLink* g_pLobbyLink = nullptr;
}  // namespace

void SetUserLobbyLink(UserLobbyLink* link) { g_pLobbyLink = link; }
UserLobbyLink* GetUserLobbyLink() { return g_pLobbyLink; }

// The operation is not kept here, so CancelRequests does not touch it and several messages can be
// pending together. A null text travels as an empty MESG.
Operation* UserConcrete::SendMessage(int32_t type, const char* text, UserMessageCallback* callback) {
    char body[kMessageTextSize] = "";
    const bool fits = TagFieldSetNumber(body, sizeof body, "TYPE", type) >= 0 &&
                      TagFieldSetString(body, sizeof body, "MESG", text != nullptr ? text : "") >= 0;
    QUIB_CHECK_AS(fits, "(iErr >= 0)", "Tagfield buffer too small.");
    if (g_pLobbyLink == nullptr) return nullptr;
    return g_pLobbyLink->SendPrivateMessage(m_strName, kMessageAttributes, body, callback);
}

bool UserConcrete::IsQuibUser() {
    // Must start empty: GetPresenceExtra writes nothing for a user who is blocked or no friend,
    // and the test below then answers false.
    char extra[128] = "";
    GetPresenceExtra(extra, sizeof extra);
    return extra[0] != '\0' && pellnet::ReadWireValue(TagFieldFind(extra, "QUIB"), 0) == 1;
}

bool UserConcrete::IsSameName(const char* name) { return Facade::IsSameUser(m_strName, name); }

bool UserConcrete::IsSameUser(User* other) { return other != nullptr && IsSameName(other->GetName()); }

bool UserConcrete::IsLocalUser() {
    UserLocal* local = GetUserLocal();
    return local != nullptr && local->IsSameName(m_strName);
}

HLBApiRefT* GetBuddyApi() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    return facade != nullptr ? facade->GetBuddyApi() : nullptr;
}

// Looked up by name on every call instead of being stored, so no pointer into the buddy list
// outlives a change to it. Null means no API or no such buddy, and callers handle both alike.
HLBBudT* UserConcrete::GetBuddy() {
    HLBApiRefT* api = GetBuddyApi();
    if (!QUIB_CHECK_AS(api != NULL, "pHLBud == NULL", "pHLBud == NULL")) return nullptr;
    return HLBListGetBuddyByName(api, m_strName);
}

// The library answers with numbers, and a negative one counts as no in both tests. An entry that
// merely wants to be a buddy is no friend yet.
bool UserConcrete::IsFriend() {
    HLBBudT* buddy = GetBuddy();
    return buddy != nullptr && HLBBudIsRealBuddy(buddy) > 0 && HLBBudIsWannaBeMyBuddy(buddy) < 1;
}

// Answered from the local buddy list without asking the lobby, unlike RequestOnlineState. A buddy
// entry that is no friend counts as not online whatever its state.
bool UserConcrete::IsOnline() {
    HLBBudT* buddy = GetBuddy();
    if (buddy == nullptr) return false;
    const int32_t state = HLBBudGetState(buddy);
    return (state == 1 || state == 5) && IsFriend();
}

bool UserConcrete::IsBlocked() {
    HLBBudT* buddy = GetBuddy();
    return buddy != nullptr && HLBBudIsBlocked(buddy) > 0;
}

// A user the lobby knows counts as playing the same product even without a buddy entry.
bool UserConcrete::IsSameProduct() {
    HLBBudT* buddy = GetBuddy();
    return (buddy != nullptr && HLBBudIsSameProduct(buddy) > 0) || IsInLobby();
}

bool UserConcrete::IsJoinable() {
    HLBBudT* buddy = GetBuddy();
    return buddy != nullptr && HLBBudIsJoinable(buddy) != 0;
}

const char* UserConcrete::GetTitle() {
    HLBBudT* buddy = GetBuddy();
    return buddy != nullptr ? HLBBudGetTitle(buddy) : "";
}

// Unlike the other buddy queries this one defaults to true: a user without a buddy record can be
// replied to.
bool UserConcrete::IsReplyable() {
    HLBBudT* buddy = GetBuddy();
    return buddy == nullptr || HLBBudIsNoReplyBud(buddy) < 1;
}

// Leaves `buffer` untouched unless the user is an unblocked friend, so the caller initialises it.
// The size is tested up front because HLBBudGetPresence is not told how large the buffer is.
void UserConcrete::GetPresence(char* buffer, uint32_t size) {
    if (!QUIB_CHECK_AS(size > HLB_PRESENCE_LEN, "uSize > HLB_PRESENCE_LEN", "Buffer may be too small.")) return;
    HLBBudT* buddy = GetBuddy();
    if (buddy != nullptr && IsFriend() && HLBBudIsBlocked(buddy) == 0) HLBBudGetPresence(buddy, buffer);
}

void UserConcrete::GetPresenceExtra(char* buffer, uint32_t size) {
    if (!QUIB_CHECK_AS(size > HLB_PRESENCE_LEN, "uSize > HLB_PRESENCE_LEN", "Buffer may be too small.")) return;
    HLBBudT* buddy = GetBuddy();
    if (buddy != nullptr && IsFriend() && HLBBudIsBlocked(buddy) == 0)
        HLBBudGetPresenceExtra(buddy, buffer, static_cast<int32_t>(size));
}

// The result points into this object and is overwritten by the next call; it is empty when the
// lookup fails, never null.
const char* UserConcrete::GetGameSessionId() {
    HLBApiRefT* api = GetBuddyApi();
    if (api == nullptr || HLBListGetGameSessionID(api, m_strName, m_strGameSessionId, sizeof m_strGameSessionId) != 0)
        m_strGameSessionId[0] = '\0';
    return m_strGameSessionId;
}

// Skips the cache on purpose: a cached record can outlast the user's stay in the lobby. For the
// local user the answer is always true.
bool UserConcrete::IsInLobby() {
    LobbyUserT record;
    return GetLobbyUserInfo(false, &record);
}

// Tries three sources in turn: the lobby's own status for the local user, the cached record, then
// the lobby's user list. The local user yields true even without a lobby, with a zeroed record. A
// record found in the lobby's list is copied out but not cached; SetLobbyUserInfo alone fills the
// cache. On false `out` is all zeros.
bool UserConcrete::GetLobbyUserInfo(bool useCache, LobbyUserT* out) {
    if (IsLocalUser()) {
        memset(out, 0, sizeof *out);
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'l', 'f'), out, sizeof *out);
        return true;
    }
    if (useCache && m_uCacheExpiry != kNoRecord) {
        // The lifetime runs from the first read, not from the moment of storing, so a record
        // nobody has read yet does not expire. With a lifetime of 0 the clock never starts and the
        // record stays until it is replaced or dropped.
        if (m_uCacheExpiry == kClockNotStarted && kCacheLifetimeMs != 0) {
            uint32_t expiry = static_cast<uint32_t>(NetConnElapsed()) + kCacheLifetimeMs;
            // The two marker values never name a time.
            if (expiry == kNoRecord || expiry == kClockNotStarted) expiry = 1;
            m_uCacheExpiry = expiry;
        }
        *out = m_CachedRecord;
        return true;
    }
    LobbyApiRefT* lobby = GetLobbyHandle();
    const LobbyUserT* record = nullptr;
    if (QUIB_CHECK_AS(lobby != NULL, "pLobbyApi == NULL", "pLobbyApi == NULL"))
        record = LobbyApiGetUserInfo(lobby, m_strName);
    // An entry with user id 0 is treated as no record.
    if (record == nullptr || record->iUserId == 0) {
        memset(out, 0, sizeof *out);
        return false;
    }
    *out = *record;
    return true;
}

// Also true when nothing is cached but the lobby lists the user. Being a cached read, it can start
// the record's lifetime.
bool UserConcrete::HasLobbyUserInfo() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record);
}

// Null drops the record. An identical one changes nothing: the flag stays as it is and the running
// lifetime is not extended.
void UserConcrete::SetLobbyUserInfo(const LobbyUserT* record) {
    if (record == nullptr) {
        if (m_uCacheExpiry != kNoRecord) {
            m_uCacheExpiry = kNoRecord;
            m_bChanged = true;
        }
        return;
    }
    if (m_uCacheExpiry != kNoRecord && memcmp(&m_CachedRecord, record, sizeof m_CachedRecord) == 0) return;
    m_CachedRecord = *record;
    // Puts the new record back to the unread state, so its lifetime begins with the next read.
    m_uCacheExpiry = kClockNotStarted;
    m_bChanged = true;
}

// Marks the user changed even if nothing was cached, unlike SetLobbyUserInfo with null.
void UserConcrete::Uncache() {
    m_uCacheExpiry = kNoRecord;
    m_bChanged = true;
}

void UserConcrete::ExpireCache() {
    if (m_uCacheExpiry == kNoRecord || m_uCacheExpiry == kClockNotStarted) return;
    // The signed difference survives a wrap of the tick counter: expiry 0x10 seen at 0xFFFFFFF0
    // gives 32, still valid. At exactly the expiry time the record is kept. Expiry does not set
    // m_bChanged.
    if (static_cast<int32_t>(m_uCacheExpiry - static_cast<uint32_t>(NetConnElapsed())) < 0) m_uCacheExpiry = kNoRecord;
}

// `out64` must have room for the record's whole address field; it is zeroed when null is returned.
const uint8_t* UserConcrete::GetMachineAddress(uint8_t* out64) {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) {
        QUIB_FAIL("false", "Attempt to get a machine address without lobby user struct cached.");
        memset(out64, 0, sizeof record.aMachineAddr);
        return nullptr;
    }
    memcpy(out64, record.aMachineAddr, sizeof record.aMachineAddr);
    return out64;
}

uint32_t UserConcrete::GetExternalAddress() {
    LobbyUserT record;
    if (GetLobbyUserInfo(true, &record)) return record.uAddress;
    QUIB_FAIL("false", "Attempt to get an external address without lobby user struct cached.");
    return 0;
}

uint32_t UserConcrete::GetInternalAddress() {
    LobbyUserT record;
    if (GetLobbyUserInfo(true, &record)) return record.uInternalAddress;
    QUIB_FAIL("false", "Attempt to get an internal address without lobby user struct cached.");
    return 0;
}

// The list is auto-released, so a caller that wants to keep it must take its own reference. It is
// sized for all the manager's actions and keeps their order. Disabled actions are included;
// BoundUserAction::IsAvailable tells them apart.
List<Action>* UserConcrete::GetActions() {
    const uint32_t count = m_pManager->GetUserActionCount();
    MemoryStrategy* strategy = Base::GetMemoryStrategy(m_pManager);
    auto* list = new (__FILE__, __LINE__, 0, strategy) List<Action>(count, strategy);
    if (!QUIB_CHECK(list != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(list);
    for (uint32_t i = 0; i < count; ++i) {
        UserAction* action = m_pManager->GetUserActionAt(i);
        if (action == nullptr || !action->IsShownForUser(this)) continue;
        auto* bound = new (__FILE__, __LINE__, 0, m_pManager->GetBoundActionPool()) BoundUserAction(action, this);
        // When the pool is exhausted the actions gathered so far are still returned.
        if (bound == nullptr) break;
        list->AddElement(AutoRelease(bound));
    }
    return list;
}

int32_t UserConcrete::GetRank() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? record.iRank : 0;
}

namespace {
// A 10-bit field of the packed word, kept within 1..99.
int32_t PackedValue(uint32_t packed, uint32_t shift) {
    // With the word 0x05A1E000, shift 20 gives 90, returned as it is, and shift 10 gives 120,
    // which becomes 99. An empty field becomes 1, the same value the callers return without a
    // record.
    const int32_t value = static_cast<int32_t>((packed >> shift) & 0x3FFu);
    if (value == 0) return 1;
    return value >= 100 ? 99 : value;
}
}  // namespace

int32_t UserConcrete::GetPackedValueHigh() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? PackedValue(record.uPacked, 20) : 1;
}

int32_t UserConcrete::GetPackedValueMid() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? PackedValue(record.uPacked, 10) : 1;
}

// Comes from the installed statistics strategy, not straight from the lobby record; 0 without a
// strategy.
int32_t UserConcrete::GetLevel() {
    StatsStrategy* stats = Quib::GetStatsStrategy();
    return stats != nullptr ? stats->ExtractIntegerStat(this, 1) : 0;
}

// Reads the lobby record, not m_fReputation, which holds the last reported result. In both, -1
// stands for unknown.
float UserConcrete::GetReputation() {
    // This platform's dashboard reports 0 for the local user.
    if (IsLocalUser()) return 0.0f;
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? static_cast<float>(record.iReputation) : -1.0f;
}

void UserConcrete::RequestReputation() {
    if (IsLocalUser()) {
        ReputationResult(0.0f);
        return;
    }
    // An exact comparison is fine here, as -1 is assigned as a marker and not the outcome of
    // arithmetic.
    if (m_fReputation != -1.0f) ReputationResult(m_fReputation);
    // Otherwise the dashboard would be asked; on this platform it starts no
    // request, so nothing follows.
}

void UserConcrete::ReputationResult(float value) {
    // Stored before the observers are told, so a request made from their callback finds the value.
    m_fReputation = value;
    m_pManager->NotifyInfoUpdated(this);
}

void UserConcrete::ReputationUnavailable() { m_fReputation = -1.0f; }

// A latency of 100 gives 2, 101 gives 1 and 201 gives 0. The lower bound of 1 matters: GetLatency
// answers 0 without a record, which must not pass for a fast connection.
int32_t UserConcrete::GetLatencyCategory() {
    if (IsLocalUser()) return 2;
    const int32_t latency = GetLatency();
    if (latency >= 1 && latency <= 100) return 2;
    if (latency >= 101 && latency <= 200) return 1;
    return 0;
}

int32_t UserConcrete::GetLatency() {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) return 0;
    // The extra byte guarantees a terminator, since the record's field may be filled to its last
    // character.
    char text[sizeof record.strLatency + 1] = {};
    memcpy(text, record.strLatency, sizeof record.strLatency);
    return pellnet::ParseWireValue(text, 0);
}

int32_t UserConcrete::GetUserColour() {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) return -1;
    // Colour bytes 0x12, 0x34, 0x56 give 0x12345600. The low byte is always 0, so no colour can
    // equal the -1 for a missing record.
    return static_cast<int32_t>(uint32_t(record.aColour[0]) << 24 | uint32_t(record.aColour[1]) << 16 |
                                uint32_t(record.aColour[2]) << 8);
}

int32_t UserConcrete::GetVoiceStatus() {
    const bool local = IsLocalUser();
    VoiceUserSource* peers = GetVoiceUserSource();
    List<VoiceUser>* voiceUsers = peers != nullptr ? peers->GetVoiceUsers() : nullptr;
    VoiceUser* voice = peers != nullptr ? peers->GetVoiceUser(m_strName) : nullptr;
    // The local user is in chat when the voice list has more than one entry, as being alone in it
    // is no conversation; another user needs just a voice user of that name.
    const bool inChat = local ? voiceUsers != nullptr && voiceUsers->GetNumberOfElements() > 1 : voice != nullptr;
    if (inChat) {
        if (!QUIB_CHECK_AS(voice != NULL, "pVoiceUser != NULL",
                           "How did we get into this function and not be able to get the user?"))
            return VOICE_STATUS_NONE;
        // Mute is tested first, so a muted user who is talking is reported as muted.
        if (voice->IsMuted(MUTE_DEFAULT)) return VOICE_STATUS_INCHAT_MUTED;
        return voice->IsTalking() ? VOICE_STATUS_INCHAT_TALKING : VOICE_STATUS_INCHAT;
    }
    if (local) {
        VoipRefT* voip = VoipGetRef();
        return voip != nullptr && (VoipLocal(voip) & VOIP_LOCAL_HEADSET) ? VOICE_STATUS_HEADSET_PRESENT : VOICE_STATUS_NONE;
    }
    // Without a voice connection to this user, the flags in the lobby record decide, and the
    // third-party chat flag wins over the headset flag when both are set.
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) return VOICE_STATUS_NONE;
    if (record.uFlags & 0x400000u) return VOICE_STATUS_INCHAT_THIRDPARTY;
    if (record.uFlags & 0x100u) return VOICE_STATUS_HEADSET_PRESENT;
    return VOICE_STATUS_NONE;
}

// `out` is zeroed without a record, so the caller's structure never keeps old statistics.
void UserConcrete::GetStatsRecord(void* out, uint32_t size, const char* format) {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) {
        memset(out, 0, size);
        return;
    }
    char stats[sizeof record.strStats + 1] = {};
    memcpy(stats, record.strStats, sizeof record.strStats);
    TagFieldGetStructure(stats, out, static_cast<int32_t>(size), format);
}

int32_t UserConcrete::GetLocale() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? record.iLocale : 0;
}

// `out` needs three bytes. The country is the low half of the locale: 0x656E5553 gives 0x55 and
// 0x53, "US". Without a record just the terminator is written.
void UserConcrete::GetCountry(char* out) {
    LobbyUserT record;
    if (!GetLobbyUserInfo(true, &record)) {
        out[0] = '\0';
        return;
    }
    out[0] = static_cast<char>((static_cast<uint32_t>(record.iLocale) >> 8) & 0xFFu);
    out[1] = static_cast<char>(static_cast<uint32_t>(record.iLocale) & 0xFFu);
    out[2] = '\0';
}

// 0 without a record, which InviteAction takes as not being in a game.
int32_t UserConcrete::GetGame() {
    LobbyUserT record;
    return GetLobbyUserInfo(true, &record) ? record.iGameId : 0;
}

// The name checked is the argument, not this user's own name.
Operation* UserConcrete::CheckInvite(const char* name, UserInviteCheckCallback* callback) {
    return StartInviteCheck(this, name, callback);
}

}  // namespace Quib
