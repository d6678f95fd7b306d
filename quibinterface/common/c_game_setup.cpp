/*
 * Runs the lobby before a match for the scripts: it reads the players and settings of the current
 * game session, passes chat and control messages, and starts, leaves, locks and fills the game.
 * Requests become SDK operations held in members, and their results come back as events. The
 * player list is built on demand, cached, and dropped whenever it may have changed. Initialize
 * registers this object with the set-up module, chat stream, process loop and HUD, and Terminate
 * undoes that. Nearly all SDK access goes through helpers that give null once the lobby connection
 * is gone, so the methods must cope with null at each step.
 */
#include "quibinterface/common/c_game_setup.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/util/safe_string.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/social/message_chat.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/voice_user.h"
#include "quibinterface/common/game_setup_texts.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

constexpr const char kNoChatStream[] =
    "gamesetup_impl.cpp: CGameSetup::SendChatToPeers --> Trying to send chat before chat stream initialize";

// This platform signs in one player per console.
constexpr uint32_t kLoginSlotCount = 1;
// Characters of the login name kept in a guest's name, leaving room for the controller number in
// brackets.
constexpr uint32_t kGuestLoginPrefix = 9;
constexpr uint32_t kUserNameSize = GameSetupUserRecord::kNameSize;
// Fits "GS49" and its terminator, so the loop in GetGameInfo must stop below 50 settings.
constexpr uint32_t kSettingKeySize = 5;
// Fits "guest" with the ten digits of the largest 32 bit number and a terminator, 16 bytes in all.
constexpr uint32_t kGuestKeySize = 16;
// Spare bytes added to the size of the present parameters, so that the one setting ClearParam
// writes also has room.
constexpr uint32_t kParameterRoom = 32;
// The one failure code of a guest's join that has an event of its own.
constexpr int32_t kJoinNoPermission = 7;
constexpr uint32_t kTelemetryGame = uint32_t(MakeFourCharId('G', 'A', 'M', 'E'));
constexpr uint32_t kTelemetryExit = uint32_t(MakeFourCharId('E', 'X', 'I', 'T'));

// The gate for the helpers below. It gives null unless the SDK exists and is connected to the
// lobby, so they all answer null or empty after a disconnect.
Facade* ConnectedSdk() {
    Facade* facade = Facade::IsQuibAvailable() ? Facade::GetInstance() : nullptr;
    return facade != nullptr && facade->IsConnectedToLobby() ? facade : nullptr;
}

GameSetup* SetupModule() {
    Facade* facade = ConnectedSdk();
    return facade != nullptr ? static_cast<GameSetup*>(facade->GetGameSetup()) : nullptr;
}

ChatStreamManager* StreamManager() {
    Facade* facade = ConnectedSdk();
    return facade != nullptr ? static_cast<ChatStreamManager*>(facade->GetChatStreamManager()) : nullptr;
}

UserLocal* LocalUser() {
    Facade* facade = ConnectedSdk();
    return facade != nullptr && facade->IsLocalUserAvailable() ? GetUserLocal() : nullptr;
}

// The game session manager's current game, asked only while the local user
// is available.
GameSession* CurrentSession() {
    Facade* facade = ConnectedSdk();
    if (facade == nullptr || !facade->IsLocalUserAvailable() || !facade->IsGameSessionManagerAvailable())
        return nullptr;
    auto* sessions = static_cast<GameSessionManager*>(facade->GetGameSessionManager());
    return sessions != nullptr ? sessions->GetCurrentGameSession() : nullptr;
}

// Returns an empty string, not null, for a controller without a login slot, so callers can compare
// or format it directly. With one slot, only controller 0 can have a name.
const char* LoginNameOf(int32_t controller) {
    Facade* facade = ConnectedSdk();
    if (facade == nullptr || controller < 0 || uint32_t(controller) >= kLoginSlotCount) return "";
    LoginSlot* slot = facade->GetLoginSlot(uint32_t(controller));
    return slot != nullptr ? slot->GetLoginName() : "";
}

// Only reports that the local user is gone. The callers in this file ignore the result and go on,
// as the helpers they use afterwards handle a missing user themselves.
bool CheckLocalUser() {
    Facade* facade = Facade::IsQuibAvailable() ? Facade::GetInstance() : nullptr;
    return QUIB_CHECK_AS(facade != nullptr && facade->IsLocalUserAvailable(),
                         "QUIB::Facade::GetInstance()->IsLocalUserAvailable() != NULL",
                         "local user is no longer available");
}

}  // namespace

CGameSetup::CGameSetup() = default;

// Terminate returns at once when the set-up is not initialized, yet LeaveGame and others can start
// operations in that state. The second call cancels those, since they hold pointers to result
// objects inside this one.
CGameSetup::~CGameSetup() {
    Terminate();
    CancelHeldOperations();
}

// Grades a latency from 0 to 2, higher being better: 100 gives 2, 101 and 200 give 1, and 201
// gives 0. A negative latency means unknown and also gives 0.
int32_t CGameSetup::PingGrade(int32_t latency) {
    if (latency < 0) return 0;
    if (latency <= 100) return 2;
    if (latency <= 200) return 1;
    return 0;
}

// Builds the name under which a further controller's player joins. "LongPlayerName" on controller
// 0 is cut to nine characters and becomes "LongPlaye(1)". AddGuest and GetControllerState depend
// on this form.
void CGameSetup::GuestName(const char* loginName, int32_t controller, char (&out)[kGuestNameSize]) {
    char prefix[kGuestLoginPrefix + 1] = {};
    StringnCopyTerminated(prefix, loginName != nullptr ? loginName : "", sizeof prefix);
    Snprintf(out, sizeof out, "%s(%d)", prefix, static_cast<int>(controller + 1));
}

// Looks only at the closing bracket, which GuestName always puts last. Null and empty names are
// not guests.
bool CGameSetup::IsGuestName(const char* name) {
    const size_t length = name != nullptr ? StringLength(name) : 0;
    return length > 0 && name[length - 1] == ')';
}

// Returns whether a game session was already in progress, not whether the start worked. A repeated
// call returns false and changes nothing.
bool CGameSetup::Initialize() {
    if (m_bInitialized) return false;
    DropUserList();
    m_bReadyToGoInGame = false;
    if (ChatStreamManager* streams = StreamManager()) {
        // The stream may fail to be created. The set-up still starts then, and chat sends print a
        // warning.
        if (ChatStream* stream = streams->CreateChatStream(kChatStreamName, kChatStreamType)) stream->AddObserver(this);
    }
    bool inProgress = false;
    if (GameSetup* setup = SetupModule()) {
        // Observed before Startup, so that notifications raised while the module starts are not
        // missed.
        setup->AddObserver(this);
        inProgress = setup->Startup();
    }
    if (Facade* facade = ConnectedSdk()) {
        // Leads to ProcessComplete, which drops the cached list and reports voice changes.
        facade->GetProcessObservers().AddObserver(this);
        if (Hud* hud = facade->GetHud()) {
            hud->AddHudObserver(this);
            // Remembered because Terminate must leave the HUD only if it was joined, and has to do
            // so even after the lobby connection has ended.
            m_bHudObserverAdded = true;
        }
    }
    m_bInitialized = true;
    for (GuestSlot& slot : m_aGuestSlots) {
        // Each slot is the result object of its own request and needs this pointer to report back
        // to the set-up.
        slot.owner = this;
        slot.operation = nullptr;
        slot.leave = false;
        slot.pending = false;
    }
    // Sent last, when the object is marked as initialized. BuildUserList refuses before that, so a
    // script reading the players in answer to the event would get none.
    if (inProgress) SendEvent("EVENT_GAME_SESSION_CHANGED");
    return inProgress;
}

// Cancels whatever is running and empties the members, so a second call finds nothing to do. It
// must run before this object goes away, because the operations were given pointers to its
// members.
void CGameSetup::CancelHeldOperations() {
    RefPtr<Operation>* held[] = {&m_pChatSendOperation, &m_pStartGameOperation, &m_pLeaveGameOperation,
                                 &m_pLockOperation};
    for (RefPtr<Operation>* operation : held) {
        if (*operation != nullptr) (*operation)->Cancel();
        *operation = nullptr;
    }
    for (GuestSlot& slot : m_aGuestSlots) {
        if (slot.operation != nullptr) slot.operation->Cancel();
        slot.operation = nullptr;
        // Requests still waiting are forgotten too, or a later result would start one of them.
        slot.pending = false;
    }
    if (m_pParameterOperation != nullptr) m_pParameterOperation->Cancel();
    m_pParameterOperation = nullptr;
}

// Undoes Initialize and may be called repeatedly. Each module is tested for null, because the
// lobby connection may already be gone when the set-up ends.
void CGameSetup::Terminate() {
    if (!m_bInitialized) return;
    GameSetup* setup = SetupModule();
    ChatStreamManager* streams = StreamManager();
    ChatStream* stream = streams != nullptr ? streams->GetChatStream(kChatStreamName) : nullptr;
    // Done while the modules are still up, so the operations are cancelled before the set-up
    // module shuts down.
    CancelHeldOperations();
    if (setup != nullptr) {
        setup->Shutdown();
        setup->RemoveObserver(this);
    }
    // The observer is removed before the stream is destroyed below, as the stream pointer is no
    // longer valid after that.
    if (stream != nullptr) stream->RemoveObserver(this);
    if (streams != nullptr) {
        while (streams->GetChatStream(kChatStreamName) != nullptr) streams->DestroyChatStream(kChatStreamName);
    }
    Facade* facade = Facade::IsQuibAvailable() ? Facade::GetInstance() : nullptr;
    // The HUD outlives the lobby connection: it is left whenever it exists.
    if (m_bHudObserverAdded) {
        Hud* hud = facade != nullptr && facade->GetQuibState() >= QUIB_STATE_DISCONNECTED ? facade->GetHud() : nullptr;
        if (hud != nullptr) hud->RemoveHudObserver(this);
        m_bHudObserverAdded = false;
    }
    // Taken from the facade directly and not through ConnectedSdk, so the process loop stops
    // calling this object even when the lobby connection is lost.
    if (facade != nullptr) facade->GetProcessObservers().RemoveObserver(this);
    DropUserList();
    m_bInitialized = false;
    // The alert can no longer be read by GetAlert from here on, and the leaving mark is reset, so
    // that alerts and exits are reported again in the next set-up.
    m_pAlert = nullptr;
    m_bLeaving = false;
}

// Peer messages ----------------------------------------------------------

void CGameSetup::SendToPeers(const char* text) {
    // Control messages go through the set-up module's local user, while chat uses the stream. No
    // event reports the outcome, and a missing user or text only prints a warning.
    GameSetup* setup = SetupModule();
    GameSetupLocalUser* local = setup != nullptr ? setup->GetLocalUser() : nullptr;
    if (local == nullptr || text == nullptr) {
        PrintText("gamesetup_impl.cpp: CGameSetup::SendToPeers --> Warning: GameSetupLocalUser is NULL! Not sending.");
        return;
    }
    // The length leaves out the terminator, so the receiving side must go by the size it is given,
    // as HandleMessage does.
    local->SendMessage(kControlMessage, text, uint32_t(StringLength(text)));
}

// Same path and message type as SendToPeers, but to one named peer.
void CGameSetup::SendToPeer(const char* peer, const char* text) {
    GameSetup* setup = SetupModule();
    GameSetupLocalUser* local = setup != nullptr ? setup->GetLocalUser() : nullptr;
    if (local == nullptr || text == nullptr || peer == nullptr) {
        PrintText("gamesetup_impl.cpp: CGameSetup::SendToPeers --> Warning: GameSetupLocalUser is NULL! Not sending.");
        return;
    }
    local->SendMessageToPeer(peer, kControlMessage, text, uint32_t(StringLength(text)));
}

void CGameSetup::SendChatToPeers(const char* text) {
    ChatStreamManager* streams = StreamManager();
    ChatStream* stream = streams != nullptr ? streams->GetChatStream(kChatStreamName) : nullptr;
    if (stream == nullptr || text == nullptr) {
        PrintText("%s", kNoChatStream);
        return;
    }
    // Public and private messages share this member and the two callbacks below, so scripts get
    // the same success or failure event for either kind.
    m_pChatSendOperation = stream->SendMessage(text, this);
}

void CGameSetup::SendPrivateMessageToPeers(const char* text) {
    ChatStreamManager* streams = StreamManager();
    ChatStream* stream = streams != nullptr ? streams->GetChatStream(kChatStreamName) : nullptr;
    if (stream == nullptr || text == nullptr) {
        PrintText("%s", kNoChatStream);
        return;
    }
    m_pChatSendOperation = stream->SendPrivateMessage(text, this);
}

void CGameSetup::ChatStreamSent() {
    m_pChatSendOperation = nullptr;
    SendEvent("EVENT_BROADCAST_SUCCESS");
}

void CGameSetup::ChatStreamSendFailed(int32_t) {
    m_pChatSendOperation = nullptr;
    SendEvent("EVENT_BROADCAST_FAILURE");
}

void CGameSetup::GameSetupMessageReceived(const char* sender, int32_t type, const void* data, uint32_t size) {
    // Other message types on this channel are ignored here. The data is passed on with its size,
    // as it need not end in a terminator.
    if (type != kControlMessage) return;
    HandleMessage(sender, static_cast<const char*>(data), size, true);
}

void CGameSetup::ChatStreamMessageReceived(const char*, MessageChat* message) {
    // The first argument is not used; the sender is taken from the message itself.
    if (message == nullptr) return;
    const char* text = message->GetText();
    HandleMessage(message->GetSender(), text, uint32_t(StringLength(text)), false);
}

// The meeting point of chat and control messages. A message is passed on only if its sender is in
// the player list, because the script's text includes the sender's position there; the last
// argument merely selects the event.
void CGameSetup::HandleMessage(const char* sender, const char* text, uint32_t length, bool control) {
    if (sender == nullptr || text == nullptr) return;
    UserLocal* local = LocalUser();
    // A leading tilde marks the local user's own message, whoever relayed it.
    if (length > 0 && text[0] == '~') {
        // For "~hello" the sender becomes the local login name and the text "hello", with the
        // length going from 6 to 5. Without a local user the sender stays as it was, but the
        // message is dropped further down.
        sender = local != nullptr ? local->GetLoginName() : sender;
        ++text;
        --length;
    }
    GameSetupUserList* list = BuildUserList();
    List<GameSetupUser>* users = list != nullptr ? list->GetList() : nullptr;
    int32_t index = -1;
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        GameUser* user = users->GetElementAt(i)->GetGameUser();
        // Names are compared by the SDK's rule for user names and not byte by byte. The first
        // match gives the index.
        if (user != nullptr && Facade::IsSameUser(user->GetName(), sender)) {
            index = int32_t(i);
            break;
        }
    }
    if (local == nullptr || index < 0) return;

    char parameter[kMessageParameterSize];
    GameSetupTexts::FormatPeerMessage(sender, local->IsSameName(sender), index, text, length, parameter,
                                      sizeof parameter);
    SendEvent(control ? "EVENT_NEW_CONTROL_MESSAGE" : "EVENT_NEW_CHAT_MESSAGE", parameter);
}

// The game ---------------------------------------------------------------

GameSetupUserList* CGameSetup::BuildUserList() {
    // Builds the list at most once between drops, so that GetNumUsers, GetUser and HandleMessage
    // see the same order. Code that changes the players must drop the list, or they keep reading
    // old entries.
    if (m_pUserList != nullptr) return m_pUserList;
    // Once terminated the set-up answers empty: a list built now would stay
    // in the front end's heap, which the match takes next.
    if (!m_bInitialized) return nullptr;
    GameSetup* setup = SetupModule();
    if (setup == nullptr) return nullptr;
    m_pUserList = setup->CreateUserList(GetDefaultMemoryStrategy());
    if (m_pUserList == nullptr) return nullptr;
    // The list is created empty and filled in a second step.
    setup->FillUserList(m_pUserList);
    List<GameSetupUser>* users = m_pUserList->GetList();
    for (uint32_t i = 0; users != nullptr && i < users->GetNumberOfElements(); ++i) {
        GameUser* user = users->GetElementAt(i)->GetGameUser();
        PrintText("CGameSetup::BuildGameSetupUserList: uIndex: %u, Player: %s", i,
                  user != nullptr ? user->GetName() : "");
    }
    return m_pUserList;
}

// False when there is no local user, so after a disconnect no player is marked as local.
bool CGameSetup::IsLocalGameUser(GameUser* user) {
    UserLocal* local = LocalUser();
    return local != nullptr && user != nullptr && local->IsSameName(user->GetName());
}

// No user's voice is restricted on this platform, so the local user's
// headset shows like every other.
int32_t CGameSetup::HeadsetOf(GameUser* user) {
    // 0 stands for a player without an SDK user behind it, as well as for what the voice status
    // itself gives as 0.
    User* sdkUser = user != nullptr ? user->GetUser() : nullptr;
    return sdkUser != nullptr ? sdkUser->GetVoiceStatus() : 0;
}

// Counts the cached list, so the result fits the indexes of GetUser until the list is next
// dropped. Without a list the count is 0.
int32_t CGameSetup::GetNumUsers() {
    GameSetupUserList* list = BuildUserList();
    List<GameSetupUser>* users = list != nullptr ? list->GetList() : nullptr;
    return users != nullptr ? int32_t(users->GetNumberOfElements()) : 0;
}

void CGameSetup::GetUser(int32_t index, GameSetupUserRecord* record) {
    if (record == nullptr) return;
    GameSetupUserList* list = BuildUserList();
    List<GameSetupUser>* users = list != nullptr ? list->GetList() : nullptr;
    // For an index out of range the record is left untouched, so the caller must prepare it if it
    // wants defaults.
    if (users == nullptr || index < 0 || uint32_t(index) >= users->GetNumberOfElements()) return;
    CheckLocalUser();
    GameSetupUser* entry = users->GetElementAt(uint32_t(index));
    GameUser* user = entry->GetGameUser();
    StringnCopyTerminated(record->username, user != nullptr ? user->GetName() : "", kUserNameSize);
    record->bIsHost = entry->IsHost();
    record->bIsLocalUser = IsLocalGameUser(user);
    record->iHeadset = HeadsetOf(user);
}

// Gives the scripts one row per player with the guests inside the row. Unlike GetUser it drops the
// cached list first, so the rows show the present state of the session.
void CGameSetup::GetPlayerList(ISetDataCollectionVector* out) {
    if (out == nullptr) return;
    DropUserList();
    GameSetupUserList* list = BuildUserList();
    List<GameSetupUser>* users = list != nullptr ? list->GetList() : nullptr;
    if (users == nullptr) {
        // Set explicitly, so that the script sees an empty list and not rows from an earlier call.
        out->SetNumEntries(0);
        return;
    }
    CheckLocalUser();
    const uint32_t count = users->GetNumberOfElements();
    out->SetNumEntries(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        GameSetupUser* entry = users->GetElementAt(i);
        GameUser* user = entry->GetGameUser();
        const char* name = user != nullptr ? user->GetName() : "";
        PrintText("CGameSetup::GetPlayerList: Working with user %s", name);
        const bool local = IsLocalGameUser(user);
        const int32_t row = int32_t(i);
        out->SetUTF8String(row, "username", name);
        out->SetBool(row, "bIsHost", entry->IsHost());
        out->SetBool(row, "bIsLocalUser", local);
        out->SetInt32(row, "iHeadset", HeadsetOf(user));
        List<GameGuestUser>* guests = user != nullptr ? user->GetGuestList() : nullptr;
        const uint32_t guestCount = guests != nullptr ? guests->GetNumberOfElements() : 0;
        out->SetInt32(row, "iNumGuests", int32_t(guestCount));
        for (uint32_t j = 0; j < guestCount; ++j) {
            const char* guest = guests->GetElementAt(j)->GetName();
            PrintText("CGameSetup::GetPlayerList:     Guest %s", guest);
            char key[kGuestKeySize];
            // A player with two guests gets iNumGuests 2 and the keys "guest0" and "guest1".
            // Scripts need the count to know which keys exist.
            Snprintf(key, sizeof key, "guest%u", j);
            out->SetUTF8String(row, key, guest);
        }
    }
}

void CGameSetup::GetGameInfo(ISetDataCollection* out) {
    // Nothing is written without a session, so the script's object then lacks all the fields.
    GameSession* session = CurrentSession();
    Dictionary* parameters = session != nullptr ? session->GetParameters() : nullptr;
    if (out == nullptr || parameters == nullptr) return;
    // The first missing setting is written too, with -1: the scripts read
    // up to it.
    for (uint32_t i = 0;; ++i) {
        // Ends the loop at 50 settings and so keeps the key within its five bytes.
        if (!QUIB_CHECK_AS(i < kMaxGameSettings, "iGSIndex < 50", "Someone has more than 50 game settings??")) break;
        char key[kSettingKeySize];
        Snprintf(key, sizeof key, "GS%u", i);
        // With GS0 and GS1 present, this writes both, then GS2 as -1, and stops. The test below
        // asks for the key and not the value, so a setting that ClearParam has set to -1 does not
        // end the loop.
        out->SetInt32(key, parameters->GetInteger(key, -1));
        if (!parameters->KeyExists(key)) break;
    }
    out->SetInt32("MATCH_TYPE", session->HasSystemFlag18() ? 0 : 1);
    out->SetInt32("iMaxUsers", session->GetMaxPlayers());
}

void CGameSetup::GetAlert(ISetDataCollection* out) {
    // The alert is the one kept by GameSetupAlertOccurred; the fields are not written before the
    // first alert or after Terminate.
    if (out == nullptr || m_pAlert == nullptr) return;
    String* header = m_pAlert->GetHeader();
    String* body = m_pAlert->GetBody();
    String* footer = m_pAlert->GetFooter();
    // Each of the three texts may be missing on its own and is then written as an empty string.
    out->SetUTF8String("alertHeader", header != nullptr ? header->GetString() : "");
    out->SetUTF8String("alertBody", body != nullptr ? body->GetString() : "");
    out->SetUTF8String("alertFooter", footer != nullptr ? footer->GetString() : "");
}

bool CGameSetup::IsInGameSession() { return CurrentSession() != nullptr; }

bool CGameSetup::AreAllPeersConnected() {
    GameSetup* setup = SetupModule();
    // Also false without a set-up module, so false does not prove that a peer is missing.
    return setup != nullptr && setup->AreAllPeersConnected();
}

bool CGameSetup::IsInChallengeGame() {
    GameSession* session = CurrentSession();
    return session != nullptr && session->HasSystemFlag3();
}

bool CGameSetup::IsInPrivateGame() {
    GameSession* session = CurrentSession();
    return session != nullptr && session->HasSystemFlag16();
}

// Grades the latency to the host's user. Without a session, host or user, -1 goes to PingGrade and
// gives 0, the same as a latency over 200.
int32_t CGameSetup::GetServerPing() {
    GameSession* session = CurrentSession();
    GameUser* host = session != nullptr ? session->GetHostUser() : nullptr;
    User* user = host != nullptr ? host->GetUser() : nullptr;
    return PingGrade(user != nullptr ? user->GetLatency() : -1);
}

// Requests ---------------------------------------------------------------

void CGameSetup::LeaveGame() {
    // Set before the request, because the module may report an exit or alert while leaving.
    // GameSetupExit and GameSetupAlertOccurred then stay silent, and the script sees only the
    // leave events.
    m_bLeaving = true;
    if (GameSession* session = CurrentSession()) {
        m_pLeaveGameOperation = session->LeaveGame(&m_LeaveResult);
    } else {
        // With no session there is nothing to leave, so success is sent at once and the script
        // need not treat the case apart.
        SendEvent("EVENT_LEAVE_GAME_SUCCESS");
    }
    LogTelemetryEvent(kTelemetryGame, kTelemetryExit, "On");
}

void CGameSetup::LeaveResult(bool success, int32_t) {
    // A result that comes after CancelHeldOperations has emptied the member sends no event.
    if (m_pLeaveGameOperation == nullptr) return;
    m_pLeaveGameOperation = nullptr;
    SendEvent(success ? "EVENT_LEAVE_GAME_SUCCESS" : "EVENT_LEAVE_GAME_FAILURE");
}

bool CGameSetup::StartGame() {
    GameSession* session = CurrentSession();
    GameUser* host = session != nullptr ? session->GetHostUser() : nullptr;
    // Only the host may start the game. False tells the caller that no request was made and that
    // no event will follow.
    if (host == nullptr || !IsLocalGameUser(host)) return false;
    QUIB_CHECK_AS(m_pStartGameOperation == NULL, "m_pStartGameOperation == NULL", "Operation in progress");
    m_pStartGameOperation = session->StartGame(&m_StartResult);
    return true;
}

void CGameSetup::StartResult(bool success, int32_t) {
    // Success sends nothing here, because the scripts are told by EVENT_START_GAME when
    // GameSetupGoToGame is called.
    m_pStartGameOperation = nullptr;
    if (!success) SendEvent("EVENT_START_GAME_FAILURE");
}

// Locking and unlocking share one member, as only one of them may run at a time. Without a session
// both report success at once.
void CGameSetup::LockGame() {
    QUIB_CHECK_AS(m_pLockOperation == NULL, "m_pLockOperation == NULL", "Lock/Unlock operation already in progress");
    if (GameSession* session = CurrentSession())
        m_pLockOperation = session->Lock(&m_LockResult);
    else
        SendEvent("EVENT_LOCK_GAME_SUCCESS");
}

void CGameSetup::UnlockGame() {
    QUIB_CHECK_AS(m_pLockOperation == NULL, "m_pLockOperation == NULL", "Lock/Unlock operation already in progress");
    if (GameSession* session = CurrentSession())
        m_pLockOperation = session->Unlock(&m_UnlockResult);
    else
        SendEvent("EVENT_UNLOCK_GAME_SUCCESS");
}

void CGameSetup::LockResult(bool success, int32_t) {
    m_pLockOperation = nullptr;
    SendEvent(success ? "EVENT_LOCK_GAME_SUCCESS" : "EVENT_LOCK_GAME_FAILURE");
}

void CGameSetup::UnlockResult(bool success, int32_t) {
    // The member is emptied before the event goes out, so a script may ask for the next lock or
    // unlock in answer to it.
    m_pLockOperation = nullptr;
    SendEvent(success ? "EVENT_UNLOCK_GAME_SUCCESS" : "EVENT_UNLOCK_GAME_FAILURE");
}

// Takes a text of key and value pairs. The value of the first pair names a player or guest,
// whatever its key, and the pairs after it are stored as that player's parameters. An unknown name
// stores nothing.
void CGameSetup::StoreUserRecord(const char* record) {
    GameSession* session = CurrentSession();
    List<GameUser>* users = session != nullptr ? session->GetUserList() : nullptr;
    if (users == nullptr || record == nullptr) return;
    char text[kRecordTextSize];
    // Parsed in a local copy, because NextPair moves through a writable buffer while the caller's
    // text is constant. A record longer than the buffer is cut.
    StringnCopyTerminated(text, record, sizeof text);

    char* cursor = text;
    const char* key = nullptr;
    const char* name = nullptr;
    if (!GameSetupTexts::NextPair(cursor, key, name)) return;
    GameUser* found = nullptr;
    GameGuestUser* foundGuest = nullptr;
    for (uint32_t i = 0; i < users->GetNumberOfElements() && found == nullptr; ++i) {
        GameUser* user = users->GetElementAt(i);
        // Players are searched before guests, and the guest search runs only when no player
        // matched, so a player wins if both have the name.
        if (user != nullptr && Facade::IsSameUser(user->GetName(), name)) found = user;
    }
    for (uint32_t i = 0; found == nullptr && foundGuest == nullptr && i < users->GetNumberOfElements(); ++i) {
        List<GameGuestUser>* guests = users->GetElementAt(i)->GetGuestList();
        for (uint32_t j = 0; guests != nullptr && j < guests->GetNumberOfElements(); ++j) {
            if (Facade::IsSameUser(guests->GetElementAt(j)->GetName(), name)) {
                foundGuest = guests->GetElementAt(j);
                break;
            }
        }
    }
    if (found == nullptr && foundGuest == nullptr) return;
    const char* value = nullptr;
    // Reuses the cursor left behind the name pair, so the name itself is not stored as a
    // parameter.
    while (GameSetupTexts::NextPair(cursor, key, value)) {
        if (found != nullptr)
            found->SetUserParameterString(key, value);
        else
            foundGuest->SetParameterString(key, value);
    }
}

// Marks one setting as unused by writing -1 over it, not by removing the key. GetGameInfo goes on
// past such a setting.
void CGameSetup::ClearParam(int32_t index) {
    GameSession* session = CurrentSession();
    Dictionary* parameters = session != nullptr ? session->GetParameters() : nullptr;
    if (parameters == nullptr) return;
    char key[kSettingKeySize + 8];
    Snprintf(key, sizeof key, "GS%d", static_cast<int>(index));
    const int32_t value = parameters->GetInteger(key, 0);
    // A missing setting reads as 0 here, so settings that are missing, 0 or already -1 cause no
    // update.
    if (value == 0 || value == -1) return;
    const uint32_t size = uint32_t(StringLength(parameters->GetData())) + kParameterRoom;
    RefPtr<DictionaryConcrete> update = DictionaryConcrete::Create(size, nullptr);
    if (update == nullptr) return;
    // The present parameters are copied first and the one setting replaced after, since the merge
    // would otherwise bring the old value back. With GS7 at 3, the update carries all settings
    // unchanged except GS7, now -1.
    update->Merge(parameters);
    update->SetInteger(key, -1);
    m_pParameterOperation = session->UpdateParameters(update, &m_UpdateResult);
}

// No event is sent for either outcome; the operation is just released.
void CGameSetup::UpdateResult(bool, int32_t) { m_pParameterOperation = nullptr; }

// Guests -----------------------------------------------------------------

void CGameSetup::AddGuest(const char* name) {
    // Only names of the form made by GuestName are accepted, which keeps full players from being
    // added as guests. RemoveGuest makes no such check beyond null.
    if (!IsGuestName(name)) {
        PrintText("CGameSetup::AddGuest: %s is not a guest, not adding", name != nullptr ? name : "");
        return;
    }
    QueueGuest(name, false);
}

void CGameSetup::RemoveGuest(const char* name) {
    if (name == nullptr) return;
    QueueGuest(name, true);
}

// A slot whose request runs is not free either: taking it would change the
// name and kind of the request whose result is still to come.
void CGameSetup::QueueGuest(const char* name, bool leave) {
    for (GuestSlot& slot : m_aGuestSlots) {
        // A slot counts as taken while its request waits or runs, so at most kGuestSlotCount
        // requests exist at once.
        if (slot.pending || slot.operation != nullptr) continue;
        StringnCopyTerminated(slot.name, name, sizeof slot.name);
        slot.leave = leave;
        // Marked as waiting before the queue is served, as ServeGuestQueue picks its work by this
        // mark.
        slot.pending = true;
        ServeGuestQueue();
        return;
    }
}

// Runs guest requests one at a time: while any is running it returns, and GuestResult continues
// the queue later. Otherwise the lowest waiting slot starts.
void CGameSetup::ServeGuestQueue() {
    for (const GuestSlot& slot : m_aGuestSlots)
        if (slot.operation != nullptr) return;
    for (uint32_t i = 0; i < kGuestSlotCount; ++i) {
        if (m_aGuestSlots[i].pending) {
            StartGuestSlot(i);
            return;
        }
    }
}

void CGameSetup::StartGuestSlot(uint32_t index) {
    GuestSlot& slot = m_aGuestSlots[index];
    // Cleared first, so the request leaves the queue even if the session has ended meanwhile; it
    // could not be carried out then and must not be picked again.
    slot.pending = false;
    GameSession* session = CurrentSession();
    if (session == nullptr) return;
    if (slot.leave)
        slot.operation = session->RemoveGuest(slot.name, &slot);
    else
        slot.operation = session->AddGuest(slot.name, &slot);
}

void CGameSetup::GuestSlot::Finished(bool success, int32_t code) {
    // Released before the owner is told, because the events sent there may queue another guest,
    // which needs to see that nothing is running.
    operation = nullptr;
    if (owner != nullptr) owner->GuestResult(this, success, code);
}

// Reports one finished guest request by its kind and outcome, then starts the next one that waits.
void CGameSetup::GuestResult(GuestSlot* slot, bool success, int32_t code) {
    if (!slot->leave) {
        if (success)
            SendEvent("EVENT_GUEST_JOIN_GAME_SUCCESS");
        else
            SendEvent(code == kJoinNoPermission ? "EVENT_GUEST_JOIN_GAME_FAILURE_NO_PERMISSIONS"
                                                : "EVENT_GUEST_JOIN_GAME_FAILURE");
    } else if (success) {
        PrintText("CGameSetup::GuestLeaveSuccess Guest left OK");
        SendEvent("EVENT_GUEST_LEAVE_SUCCESS");
    } else {
        PrintText("CGameSetup::GuestLeaveFailure Guest didn't leave");
        SendEvent("EVENT_GUEST_LEAVE_FAILURE");
    }
    // The next request in circular order after the finished one.
    const uint32_t finished = uint32_t(slot - m_aGuestSlots);
    // If there were three slots and slot 1 had finished, the order would be 2, 0, 1. Going round
    // from the finished slot keeps a low slot that is refilled again and again from holding up the
    // others. The finished slot is checked last.
    for (uint32_t step = 1; step <= kGuestSlotCount; ++step) {
        const uint32_t next = (finished + step) % kGuestSlotCount;
        if (m_aGuestSlots[next].pending) {
            StartGuestSlot(next);
            return;
        }
    }
    // Reached only when no request waits, so a run of several guests ends in a single list change
    // for the scripts.
    GameSetupPeerListChanged();
}

// Controllers and voice ---------------------------------------------------

int32_t CGameSetup::GetControllerState(int32_t controller) {
    // Answers 2 for a controller whose player is in the game, 1 for one that is not in it as a
    // guest, and 0 without a session or when the host controller's login does not match the local
    // player.
    GameSession* session = CurrentSession();
    GameUser* local = session != nullptr ? session->GetLocalUser() : nullptr;
    if (local == nullptr) return 0;
    if (controller == m_iHostController) return Facade::IsSameUser(local->GetName(), LoginNameOf(controller)) ? 2 : 0;
    char guest[kGuestNameSize];
    // Must build the name exactly as it was built for joining. For controller 1, which has no
    // login slot, the login name is empty and the guest name is "(2)".
    GuestName(LoginNameOf(controller), controller, guest);
    List<GameGuestUser>* guests = local->GetGuestList();
    for (uint32_t i = 0; guests != nullptr && i < guests->GetNumberOfElements(); ++i)
        if (Facade::IsSameUser(guests->GetElementAt(i)->GetName(), guest)) return 2;
    return 1;
}

// Sends one event per voice user whose status changed, or for all of them when forced. Without a
// connection there are no voice users and no events.
void CGameSetup::RefreshVoiceStatus(bool force) {
    Facade* facade = ConnectedSdk();
    auto* peers = facade != nullptr ? static_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager()) : nullptr;
    List<VoiceUser>* voices = peers != nullptr ? peers->GetVoiceUsers() : nullptr;
    for (uint32_t i = 0; voices != nullptr && i < voices->GetNumberOfElements(); ++i) {
        VoiceUser* voice = voices->GetElementAt(i);
        // Asked every time, so that a forced refresh also settles the change.
        const bool changed = voice->HasStatusChanged();
        if (!changed && !force) continue;
        char parameter[kVoiceParameterSize];
        // The letters stand for headset, muted and talking, in that order: "Player,Y,N,Y" has a
        // headset, is not muted and is talking.
        Snprintf(parameter, sizeof parameter, "%s,%c,%c,%c", voice->GetName(), voice->HasHeadset() ? 'Y' : 'N',
                 voice->IsMuted(0) ? 'Y' : 'N', voice->IsTalking() ? 'Y' : 'N');
        SendEvent("EVENT_VOICE_STATUS_CHANGED", parameter);
    }
}

void CGameSetup::ProcessComplete() {
    // The cached list lasts no longer than one process pass, so changes that come without a
    // notification show up on the next read.
    DropUserList();
    RefreshVoiceStatus(false);
}

// Game setup notifications -------------------------------------------------

void CGameSetup::GameSetupPeerListChanged() {
    PrintText("CGameSetup::GameSetupPeerListChanged:");
    // Dropped before the event, as are the lists in the two methods below, so that a script asking
    // for the players in answer gets a new list.
    DropUserList();
    SendEvent("EVENT_GAME_SESSION_CHANGED");
}

void CGameSetup::GameSetupPeerConnected(const char* name) {
    DropUserList();
    SendEvent("EVENT_GAME_PEER_CONNECTED", name != nullptr ? name : "");
}

void CGameSetup::GameSetupAllPeersConnected() {
    DropUserList();
    SendEvent("EVENT_GAME_PEERS_CONNECTED");
}

void CGameSetup::GameSetupGoToGame() {
    // Terminated before the scripts hear of the start, so the player list is already released and
    // cannot be rebuilt when they react. The ready mark is set last and stays until the next
    // Initialize.
    Terminate();
    SendEvent("EVENT_START_GAME");
    m_bReadyToGoInGame = true;
}

void CGameSetup::GameSetupExit() {
    // Silent while the local user is leaving, as LeaveResult reports that. Only an exit the user
    // did not ask for reaches the scripts.
    if (!m_bLeaving) SendEvent("EVENT_GAME_EXIT");
}

void CGameSetup::GameSetupAlertOccurred(Alert* alert) {
    if (m_bLeaving) return;
    // Kept before the event is sent, because the script reads the texts through GetAlert in answer
    // to it. A newer alert replaces the previous one.
    m_pAlert = alert;
    SendEvent("EVENT_GAME_SESSION_ALERT");
}
