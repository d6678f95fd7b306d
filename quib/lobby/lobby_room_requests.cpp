// The room requests of the lobby: create a room, join one and leave it.
// Checks that the client can make (permission, friends-only rooms, entry
// criteria, a missing password) fail the request before anything is sent;
// the outcome then reaches the callback at the operation's first processing.
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_commands.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room_list_module.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// Turns the lobby's create, join and leave calls into operations that send their request while
// being constructed and report to a callback. Create and join share a base with a small state: a
// reply sets DONE and calls the callback directly, while a failure found during construction is
// stored and told by OperationProcess(). Create goes through the room list; join does too when the
// room is visible, and otherwise sends 'move' with the identifier. Leave uses the general lobby
// operation instead. Server codes are mapped through tables to the failure numbers the callbacks
// receive, and outcomes are logged as telemetry.
constexpr uint32_t kRoomModule = PELL_FOURCC('R', 'O', 'O', 'M');
constexpr uint32_t kParaModule = PELL_FOURCC('P', 'A', 'R', 'A');
constexpr uint32_t kCreateGroup = PELL_FOURCC('C', 'R', 'E', 'A');
constexpr uint32_t kJoinGroup = PELL_FOURCC('J', 'O', 'I', 'N');
constexpr uint32_t kLeaveGroup = PELL_FOURCC('L', 'E', 'A', 'V');
constexpr uint32_t kRoomParameter = PELL_FOURCC('R', 'O', 'O', 'M');
constexpr size_t kFullNameLength = 35;
constexpr size_t kTelemetryText = 15;
constexpr uint32_t kHostNameLength = 16;

// The right-most characters of a name that fit a telemetry entry.
const char* TelemetryName(const char* name) {
    // Returns a pointer into the given name, so nothing is allocated and the result lives as long
    // as the name. "USR.WeekendRacers" has 17 characters, so the first 2 are skipped and
    // "R.WeekendRacers" remains.
    const size_t length = strlen(name);
    return length > kTelemetryText ? name + (length - kTelemetryText) : name;
}

bool MayPlayOnline() {
    // Every user of this platform may play online with others.
    return true;
}

// Only reports. The callers go on and give their callback failure 0, the number for a code they do
// not know.
void ReportUnexpected(const char* request, int32_t code) {
    // Four characters of the code and the terminator.
    char text[5];
    FourCharText(static_cast<uint32_t>(code), text);
    QUIB_FAIL("false", "%s result error code %s unexpected.", request, text);
}

// One server code, the failure number handed to the callback and the label for telemetry. Several
// codes may share a number, and the same code may mean different things to create and join, so
// each request has its own table.
struct CodeRow {
    uint32_t code;
    int32_t failure;
    const char* telemetry;
};

// The four authorization codes share failure 0 with unknown codes and with a request that could
// not start; their telemetry label still tells them apart. Here 'pass' is an offensive text,
// failure 4, while for a join it is a wrong password, failure 7.
constexpr CodeRow kCreateCodes[] = {
    {PELL_FOURCC('a', 'u', 't', 'h'), 0, "Err.Auth"},      {PELL_FOURCC('m', 'a', 'u', 't'), 0, "Err.Auth"},
    {PELL_FOURCC('p', 'a', 'u', 't'), 0, "Err.Auth"},      {PELL_FOURCC('r', 'a', 'u', 't'), 0, "Err.Auth"},
    {PELL_FOURCC('d', 'u', 'p', 'l'), 3, "Err.Duplicate"}, {PELL_FOURCC('f', 'i', 'l', 't'), 4, "Err.Offensive"},
    {PELL_FOURCC('p', 'a', 's', 's'), 4, "Err.Offensive"}, {PELL_FOURCC('f', 'u', 'l', 'l'), 5, "Err.TooManyRooms"},
};

// The server's refusals use 1 to 8. The client's own checks add numbers from 9 up and share 8 for
// entry criteria, so a new row must not reuse a number that EntryFailure() or a Fail() call
// already gives another meaning.
constexpr CodeRow kJoinCodes[] = {
    {PELL_FOURCC('m', 'a', 'u', 't'), 1, "Err.Auth"},      {PELL_FOURCC('d', 'e', 't', 'e'), 2, "Err.OnDetention"},
    {PELL_FOURCC('u', 'r', 'o', 'm'), 3, "Err.NoSuchRoom"}, {PELL_FOURCC('k', 'i', 'c', 'k'), 4, "Err.KickedOut"},
    {PELL_FOURCC('f', 'u', 'l', 'l'), 5, "Err.RoomFull"},  {PELL_FOURCC('h', 'o', 's', 't'), 6, "Err.NoHost"},
    {PELL_FOURCC('p', 'a', 's', 's'), 7, "Err.WrongPwd"},  {PELL_FOURCC('r', 'a', 'u', 't'), 8, "Err.BadCriteria"},
};

// Returns the first matching row, or null for an unknown code, which each caller must handle. The
// reply's code is signed and is cast to compare with the table's unsigned one.
template <size_t N>
const CodeRow* FindCode(const CodeRow (&rows)[N], int32_t code) {
    for (const CodeRow& row : rows)
        if (row.code == static_cast<uint32_t>(code)) return &row;
    return nullptr;
}

// The room-operation base: its state and the failure reported at the first
// processing.
class RoomRequestOperation : public NetworkOperationStrategy {
  public:
    // FAILED means that a failure is stored but the callback has not heard of it yet; DONE means
    // that nothing is left to tell.
    enum State : int32_t { IN_PROGRESS = 0, DONE = 1, FAILED = 2 };

    // Returns true while the reply is awaited. A failure from the constructor is told here because
    // at that time the caller had not yet received the operation; calling back then would have run
    // before CreateRoom() or JoinRoom() returned.
    bool OperationProcess(Operation*) override {
        if (m_eState == IN_PROGRESS) return true;
        if (m_eState == FAILED) ReportFailure(m_iError);
        return false;
    }
    // Withdraws what is pending, since the library holds this object as the context of its
    // callback. The callback is not told, and setting DONE also discards a stored failure that has
    // not been reported.
    void OperationCancel(Operation*) override {
        // The room list's cancel call names no request, so the flag must be true only while this
        // operation's own request is pending. The lookup without a report is used because the room
        // list may already be gone.
        if (m_bRoomListPending)
            if (LobbyRoomlistRefT* roomList = LookupRoomListApi()) LobbyRoomlistCancelRoomCallback(roomList);
        m_bRoomListPending = false;
        if (m_iRequest > 0)
            if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
        // Cleared so that the destructor does not cancel the same request a second time.
        m_iRequest = 0;
        m_eState = DONE;
    }
    // Covers an operation that is destroyed without having been cancelled: a late reply would
    // otherwise be delivered to freed memory.
    ~RoomRequestOperation() override {
        if (m_iRequest > 0)
            if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
        if (m_eState == IN_PROGRESS && m_bRoomListPending)
            if (LobbyRoomlistRefT* roomList = LookupRoomListApi()) LobbyRoomlistCancelRoomCallback(roomList);
    }
    State GetState() const { return m_eState; }

  protected:
    // Left to the derived operations because each has its own callback type.
    virtual void ReportFailure(int32_t error) = 0;
    // Stores the failure and nothing more, so it can be used in a constructor; the caller must
    // return afterwards without sending anything.
    void Fail(int32_t error) {
        m_iError = error;
        m_eState = FAILED;
    }

    State m_eState = IN_PROGRESS;
    int32_t m_iError = 0;
    int32_t m_iRequest = 0;         // a 'move' by identifier, pending
    bool m_bRoomListPending = false;  // a create or move of the room list, pending
};

class LobbyCreateRoomOperation final : public RoomRequestOperation {
  public:
    // Sends the request from the constructor. The pointer leads to the lobby's own field and is
    // written when the reply arrives, so the lobby has to outlive a pending request.
    LobbyCreateRoomOperation(const char* parameters, LobbyCreateRoomCallback* callback, int32_t* lastCreatedRoom)
        : m_pCallback(this, callback), m_pLastCreatedRoom(lastCreatedRoom) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Create room operation requires a callback.");
        if (!MayPlayOnline()) {
            Fail(7);
            return;
        }
        LobbyRoomlistRefT* roomList = GetRoomListApi();
        // A missing room list becomes an error code, so it takes the same path as a request that
        // the library refuses to start.
        const int32_t error = roomList != nullptr ? LobbyRoomlistCreateRoom(roomList, &OnResult, parameters, this)
                                                  : LOBBYROOMLIST_ERR_BADARG;
        if (error != 0) {
            QUIB_FAIL("iErr == 0", "Create Room operation failed to start (%d).", static_cast<int>(error));
            Fail(0);
            return;
        }
        // Set only once the request has started; a failed start leaves nothing to withdraw.
        m_bRoomListPending = true;
    }

  private:
    void ReportFailure(int32_t error) override {
        if (m_pCallback != nullptr) m_pCallback->LobbyCreateRoomFailure(error);
    }
    static void OnResult(LobbyRoomlistRefT*, const LobbyMsgT* message, void* context) {
        auto* self = static_cast<LobbyCreateRoomOperation*>(context);
        // Cleared first: the request has been answered, and neither a cancel nor the destructor
        // may withdraw it now.
        self->m_bRoomListPending = false;
        if (!QUIB_CHECK_AS(self->m_eState == IN_PROGRESS, "m_eState == IN_PROGRESS", "Create Room operation not in progress."))
            return;
        // The callback may drop the last reference to this operation.
        RefPtr<LobbyCreateRoomOperation> keep = self;
        const char* telemetry = "Success";
        if (message->iCode == 0) {
            const int32_t id = pellnet::ReadWireValue(TagFieldFind(message->pData, "IDENT"), 0);
            QUIB_CHECK_AS(id >= 1, "iRoomId >= 1", "Created room identifier is invalid.");
            LobbyConcrete* lobby = GetLobby();
            // The handle is held for the length of the callback. It is null when the lobby is
            // gone, so a success can arrive without a room.
            RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->NewRoom(id) : nullptr;
            *self->m_pLastCreatedRoom = id;
            LogTelemetryEvent(kRoomModule, kCreateGroup, telemetry);
            // Set before the callback, so code that it runs finds the operation finished.
            self->m_eState = DONE;
            if (self->m_pCallback != nullptr) self->m_pCallback->LobbyCreateRoomSuccess(room);
            return;
        }
        const CodeRow* row = FindCode(kCreateCodes, message->iCode);
        if (row == nullptr) ReportUnexpected("Create room", message->iCode);
        telemetry = row != nullptr ? row->telemetry : "Err.Undefined";
        LogTelemetryEvent(kRoomModule, kCreateGroup, telemetry);
        self->m_eState = DONE;
        // A code without a row gives failure 0 here and "Err.Undefined" in telemetry.
        if (self->m_pCallback != nullptr) self->m_pCallback->LobbyCreateRoomFailure(row != nullptr ? row->failure : 0);
    }

    OperationTargetLink<LobbyCreateRoomCallback> m_pCallback{this, nullptr};
    // The lobby's m_iLastCreatedRoom. It is written on success alone; a refused create leaves the
    // previous value.
    int32_t* m_pLastCreatedRoom;
};

class LobbyJoinRoomOperation final : public RoomRequestOperation {
  public:
    // Chooses between two ways to join. A room found in the given category goes through the
    // client's checks first; any other is requested by identifier and judged by the server alone.
    LobbyJoinRoomOperation(int32_t categoryId, int32_t roomId, const char* password, LobbyEnterRoomCallback* callback)
        : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Join room operation requires a callback.");
        if (!MayPlayOnline()) {
            Fail(15);
            return;
        }
        LobbyConcrete* lobby = GetLobby();
        // Without a lobby this gives null, so JoinVisibleRoom() can rely on a lobby that exists.
        // The reference keeps the room alive while it runs.
        RefPtr<LobbyRoom> room = FindVisibleRoom(lobby, categoryId, roomId);
        if (room != nullptr)
            JoinVisibleRoom(lobby, room, password);
        else
            JoinById(roomId);
    }

  private:
    // Visible means listed by GetRooms(), which applies the lobby's room filter. A room that
    // exists but is filtered out, or that is in another category, is therefore not found here.
    static RefPtr<LobbyRoom> FindVisibleRoom(LobbyConcrete* lobby, int32_t categoryId, int32_t roomId) {
        if (lobby == nullptr) return RefPtr<LobbyRoom>();
        RefPtr<List<LobbyCategory>> categories = lobby->GetCategories();
        for (uint32_t c = 0; categories != nullptr && c < categories->GetNumberOfElements(); ++c) {
            LobbyCategory* category = categories->GetElementAt(c);
            if (category->GetId() != categoryId) continue;
            RefPtr<List<LobbyRoom>> rooms = category->GetRooms();
            for (uint32_t r = 0; rooms != nullptr && r < rooms->GetNumberOfElements(); ++r) {
                // IsValid() comes before GetId(), which would report a room that has left the list
                // since it was built.
                LobbyRoom* room = rooms->GetElementAt(r);
                // The list's reference goes with the list: the caller keeps its own.
                if (room->IsValid() && room->GetId() == roomId) return RefPtr<LobbyRoom>(room);
            }
        }
        return RefPtr<LobbyRoom>();
    }

    void JoinById(int32_t roomId) {
        char text[32] = {};
        const int32_t result = TagFieldSetNumber(text, sizeof text, "IDENT", roomId);
        QUIB_CHECK_AS(result >= 0, "(iIdErr >= 0)", "Join room parameter buffer too small for ID.");
        DebugClient("LobbyModule").Print(1, "****** JOIN ROOM OPERATION STARTED *****");
        LobbyApiRefT* lobby = GetLobbyHandle();
        // A missing connection gives -1 and joins the failure path below. A positive number is
        // kept because cancelling needs it.
        m_iRequest = lobby != nullptr ? LobbyApiRequestCB(lobby, kLobbyMove, text, &OnMoveReply, this) : -1;
        // Nothing was sent: fail now rather than wait for a reply that never comes.
        if (m_iRequest <= 0) {
            // Back to 0, the value for no pending request.
            m_iRequest = 0;
            Fail(0);
        }
    }

    // The order decides which failure the player sees: friends-only first, then the entry
    // criteria, then the missing password. The host is excused from the first and the last, but
    // not from the criteria. If the record has gone, the checks that read it are skipped.
    void JoinVisibleRoom(LobbyConcrete* lobby, LobbyRoom* room, const char* password) {
        bool isHost = false;
        if (const LobbyRoomT* record = lobby->FindRoomRecord(room->GetId())) {
            UserLocal* local = GetUserLocal();
            // The host's name is compared in its first 16 characters.
            char host[kHostNameLength + 1] = {};
            memcpy(host, record->strHost, kHostNameLength);
            // An empty host name must not match anybody, so a room without a host makes nobody its
            // host.
            isHost = local != nullptr && host[0] != '\0' && local->IsSameName(host);
            if (!isHost && (record->uFlags & LOBBYROOM_FLAG_FRIENDS) != 0) {
                FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
                // The user manager is fetched only when its group is available. Without it the
                // user stays null and the join fails with 11: a friendship that cannot be
                // confirmed counts as none.
                auto* users = facade != nullptr && facade->IsGroupModuleAvailable(GroupModuleId::UserManager)
                                  ? static_cast<UserManager*>(facade->GetUserManager())
                                  : nullptr;
                User* user = users != nullptr ? users->GetUser(host) : nullptr;
                if (user == nullptr || !user->IsFriend()) {
                    Fail(11);
                    return;
                }
            }
            // Zeros stand in when there is no local user. The words are copied over the entry
            // structure, so kRoomAttributeWords must cover at least its size.
            int32_t userWords[UserLocal::kRoomAttributeWords] = {};
            if (local != nullptr) local->FillRoomAttributes(userWords);
            LobbyRoomEntryT user = {};
            memcpy(&user, userWords, sizeof user);
            // Has to follow the copy, which would overwrite the flags.
            user.uFlags |= 0x40;
            // A copy, because the loop below changes values and the library's record must stay as
            // it is.
            LobbyRoomEntryT criteria = record->Entry;
            // The count comes from the record, so it is limited to the size of the array before
            // the loop uses it.
            const int32_t count = criteria.iCount < LOBBYAPI_ROOMCRIT_VALUES ? criteria.iCount : LOBBYAPI_ROOMCRIT_VALUES;
            // A stored 0 is raised to 3 for the check. Divided by 4, as
            // LobbyRoomConcrete::Requirement() reads it, 3 still gives 0.
            for (int32_t i = 0; i < count; ++i)
                if (criteria.aValues[i] == 0) criteria.aValues[i] = 3;
            int32_t failed = 0;
            // A result of 0 is a refusal, and `failed` then selects the row: a 2 becomes failure
            // 10 with "Err.DNF".
            if (LobbyApiCheckRoomEntry(&criteria, &user, &failed) == 0) {
                const CodeRow row = EntryFailure(failed);
                LogTelemetryEvent(kRoomModule, kJoinGroup, row.telemetry);
                Fail(row.failure);
                return;
            }
        }
        // Logged after the criteria but before the password test: a join refused for a missing
        // password still leaves the room's name in telemetry, one refused by the criteria does
        // not.
        LogTelemetryEvent(kRoomModule, kJoinGroup, TelemetryName(room->GetName()));
        char text[64] = {};
        // The field is written inside the check's condition, so removing the check would also
        // remove NAME from the request. The same holds for PASS below.
        QUIB_CHECK_AS(TagFieldSetString(text, sizeof text, "NAME", room->GetName()) >= 0, "(iIdErr >= 0)",
                      "Join room parameter buffer too small for ID.");
        // Any password that is not null is sent, an empty one included, and the server judges it.
        // Only a null one for a locked room fails here, with 16, unless the player is the host.
        if (password != nullptr) {
            QUIB_CHECK_AS(TagFieldSetString(text, sizeof text, "PASS", password) >= 0, "(iPwdErr >= 0)",
                          "Join room parameter buffer too small for password.");
        } else if (room->IsLocked() && !isHost) {
            Fail(16);
            return;
        }
        DebugClient("LobbyModule").Print(1, "****** JOIN ROOM OPERATION STARTED *****");
        LobbyRoomlistRefT* roomList = GetRoomListApi();
        const int32_t error = roomList != nullptr ? LobbyRoomlistMoveRoom(roomList, &OnMoveResult, text, this)
                                                  : LOBBYROOMLIST_ERR_BADARG;
        if (error != 0) {
            QUIB_FAIL("iErr == 0", "Join Room operation failed to start (%d).", static_cast<int>(error));
            Fail(0);
            return;
        }
        m_bRoomListPending = true;
    }

    // Maps the position of the failed criterion to a failure. Positions 0 to 3 match what
    // LobbyRoomConcrete reads by default: the level pair, DNF and reputation. The -1 case gives 8,
    // the same number as the server's 'raut'.
    static CodeRow EntryFailure(int32_t index) {
        switch (index) {
        case -1: return {0, 8, "Err.Criteria"};
        case 0:
        case 1:
        case 4: return {0, 14, "Err.Skill"};
        case 2: return {0, 10, "Err.DNF"};
        case 3: return {0, 13, "Err.Reputation"};
        case 5: return {0, 12, "Err.Locality"};
        case 6: return {0, 9, "Err.ClubReq"};
        default: return {0, 0, "Err.Unknown"};
        }
    }

    void ReportFailure(int32_t error) override {
        if (m_pCallback != nullptr) m_pCallback->LobbyEnterRoomFailure(error);
    }

    // The two reply functions differ only in the pending mark they clear, the flag here and the
    // request number below. It must happen before Result(), whose callback may lead to a cancel.
    static void OnMoveResult(LobbyRoomlistRefT*, const LobbyMsgT* message, void* context) {
        auto* self = static_cast<LobbyJoinRoomOperation*>(context);
        self->m_bRoomListPending = false;
        self->Result(message);
    }
    static void OnMoveReply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
        auto* self = static_cast<LobbyJoinRoomOperation*>(context);
        self->m_iRequest = 0;
        self->Result(message);
    }

    void Result(const LobbyMsgT* message) {
        if (!QUIB_CHECK_AS(m_eState == IN_PROGRESS, "m_eState == IN_PROGRESS", "Join Room operation not in progress."))
            return;
        // Holds the operation until the end of the function, since the callback may release it.
        RefPtr<LobbyJoinRoomOperation> keep = this;
        // Set before any callback runs, for success and refusal alike.
        m_eState = DONE;
        if (message->iCode == 0) {
            const int32_t id = pellnet::ReadWireValue(TagFieldFind(message->pData, "IDENT"), 0);
            QUIB_CHECK_AS(id >= 1, "iRoomId >= 1", "Joined room identifier is invalid.");
            LobbyConcrete* lobby = GetLobby();
            RefPtr<LobbyRoom> room = lobby != nullptr ? lobby->NewRoom(id) : nullptr;
            LogTelemetryEvent(kRoomModule, kJoinGroup, "Success");
            if (m_pCallback != nullptr) m_pCallback->LobbyEnterRoomSuccess(room);
            return;
        }
        const CodeRow* row = FindCode(kJoinCodes, message->iCode);
        if (row == nullptr) ReportUnexpected("Join room", message->iCode);
        LogTelemetryEvent(kRoomModule, kJoinGroup, row != nullptr ? row->telemetry : "Err.Undefined");
        if (m_pCallback != nullptr) m_pCallback->LobbyEnterRoomFailure(row != nullptr ? row->failure : 0);
    }

    OperationTargetLink<LobbyEnterRoomCallback> m_pCallback{this, nullptr};
};

class LobbyLeaveRoomOperation final : public TolmoOperationAbstract {
  public:
    // Leaving is a 'move' to identifier 0, the same command that joins a room by a real
    // identifier. No check is made on the client.
    LobbyLeaveRoomOperation(LobbyRoomLeaveCallback* callback, MemoryStrategy* memory) : m_pCallback(this, callback) {
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Leave room operation requires a callback.");
        Send(kLobbyMove, "IDENT=0", memory);
    }
    void OnError(int32_t) override { Failure(0); }
    // A cancel is told to the callback as failure 0, like a network error. The create and join
    // operations stay silent in that case.
    void OnCancel() override { Failure(0); }
    bool OnReply(const LobbyMsgT* reply) override {
        QUIB_CHECK_AS(reply->uKind == kLobbyMove, "(pMsg->kind == 'move')", "Leave room result Tolmo command mismatch.");
        const char* telemetry = "Success";
        // Here -1 means success, because 0 is itself a failure number.
        int32_t failure = -1;
        // Cast to unsigned to match the four-character constants in the cases.
        switch (static_cast<uint32_t>(reply->iCode)) {
        case 0: break;
        case PELL_FOURCC('m', 'a', 'u', 't'):
            failure = 1;
            telemetry = "Err.Auth";
            break;
        case PELL_FOURCC('u', 'u', 's', 'r'):
            failure = 2;
            telemetry = "Err.UnknownUsr";
            break;
        default:
            ReportUnexpected("Leave room", reply->iCode);
            failure = 0;
            telemetry = "Err.Undefined";
            break;
        }
        LogTelemetryEvent(kRoomModule, kLeaveGroup, telemetry);
        if (failure < 0) {
            if (m_pCallback != nullptr) m_pCallback->LobbyRoomLeaveSuccess();
        } else {
            Failure(failure);
        }
        return false;
    }

  private:
    void Failure(int32_t code) {
        if (m_pCallback != nullptr) m_pCallback->LobbyRoomLeaveFailure(code);
    }
    OperationTargetLink<LobbyRoomLeaveCallback> m_pCallback{this, nullptr};
};

// One telemetry point of a created room's parameters.
void RoomParameterTelemetry(Dictionary* parameters) {
    enum Kind { NUMBER, TEXT, FLAGS };
    struct Point {
        const char* key;
        const char* label;
        Kind kind;
    };
    // The key in the request, the label in telemetry and how the value is read. FLAGS has its own
    // kind because it is stored with SetFlags().
    static constexpr Point kPoints[] = {{"REP", "XboxRep", NUMBER}, {"DNF", "MaxDNF", NUMBER},
                                        {"PASS", "Password", TEXT}, {"LVLRNG", "Skill", NUMBER},
                                        {"DESC", "Desc", TEXT},     {"CAP", "Cap", NUMBER},
                                        {"FLAGS", "Flags", FLAGS}};
    for (const Point& point : kPoints) {
        // A key that CreateRoom() left out produces no entry. LVLRNG and FLAGS are set for every
        // room, so they are logged each time.
        if (!parameters->KeyExists(point.key)) continue;
        // Room for 14 characters and the terminator; longer text is cut by snprintf. The
        // description "Sunday race night" is logged as "Desc.Sunday ra".
        char text[kTelemetryText] = {};
        if (point.kind == NUMBER) {
            snprintf(text, sizeof text, "%s.%d", point.label, static_cast<int>(parameters->GetInteger(point.key, 0)));
        } else if (point.kind == FLAGS) {
            snprintf(text, sizeof text, "%s.%d", point.label, static_cast<int>(parameters->GetFlags(point.key, 0)));
        } else {
            char value[64] = {};
            parameters->GetString(point.key, "", value, sizeof value);
            // The password must not reach telemetry, so only whether there is one is logged:
            // "Password.Yes", or "Password.No" for an empty one.
            if (strcmp(point.key, "PASS") == 0)
                snprintf(text, sizeof text, "%s.%s", point.label, value[0] != '\0' ? "Yes" : "No");
            else
                snprintf(text, sizeof text, "%s.%s", point.label, value);
        }
        LogTelemetryEvent(kParaModule, kRoomParameter, text);
    }
}

// Takes over the caller's reference to a new strategy. AutoRelease comes before the manager is
// tested so that the strategy is released on both paths. Without a manager the result is null, and
// the strategy's destructor withdraws the request its constructor may have sent.
template <class Strategy>
Operation* Run(Strategy* strategy, MemoryStrategy* memory) {
    OperationManager* manager = GetOperationManager();
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    return manager != nullptr ? manager->CreateOperation(0, strategy, memory) : nullptr;
}

}  // namespace

// Builds the request, tells the facade, logs the parameters and starts the operation. Optional
// values are left out of the request rather than sent as a default. A null result means that no
// operation exists and the callback will not be called by one.
Operation* LobbyConcrete::CreateRoom(const CreateRoomParameters* parameters, LobbyCreateRoomCallback* callback) {
    if (!QUIB_CHECK_AS(parameters != nullptr && parameters->strName != nullptr && callback != nullptr,
                       "(NULL != pParams && NULL != pParams->strName && NULL != pCallback)",
                       "Create room parameter missing."))
        return nullptr;
    RefPtr<DictionaryConcrete> request = DictionaryConcrete::Create(1024, m_pMemory);
    if (request == nullptr) return nullptr;
    const CoreGameParameters* game = GetCoreGameParameters();
    // The caller's prefix wins, then the one from the game parameters, then "USR". With neither of
    // the first two, the name "Friday" becomes "USR.Friday".
    const char* prefix = parameters->strPrefix != nullptr && parameters->strPrefix[0] != '\0'
                             ? parameters->strPrefix
                             : game != nullptr ? game->m_Server.m_strLobbyParametersUserRoomPrefix : "USR";
    // Prefix, dot and name share 35 characters; a longer result is cut at its end, so the tail of
    // the name is lost.
    char fullName[kFullNameLength + 1] = {};
    snprintf(fullName, sizeof fullName, "%s.%s", prefix, parameters->strName);
    request->SetString("NAME", fullName);
    LogTelemetryEvent(kRoomModule, kCreateGroup, TelemetryName(parameters->strName));
    if (parameters->strPassword != nullptr) request->SetString("PASS", parameters->strPassword);
    if (parameters->iCapacity != 0) request->SetInteger("CAP", parameters->iCapacity);
    if (parameters->strDescription != nullptr) request->SetString("DESC", parameters->strDescription);
    request->SetInteger("LVLRNG", parameters->iLevelRange);
    // Sent for 1 to 99 only; 0, 100 and negative values leave the key out.
    if (parameters->iMaximumDnf > 0 && parameters->iMaximumDnf < 100) request->SetInteger("DNF", parameters->iMaximumDnf);
    // The position matters: IGNEXIST, FLAGS and REP are set after the merge, so they replace
    // extras with the same key. FLAGS is set in every case, so flags passed as an extra do not
    // survive.
    if (parameters->pExtraParameters != nullptr) request->Merge(parameters->pExtraParameters);
    if (parameters->bIgnoreExisting) request->SetInteger("IGNEXIST", 1);
    request->SetFlags("FLAGS", parameters->bFriendsOnly ? LOBBYROOM_FLAG_FRIENDS : 0u);
    // Here -1 means no requirement; a 0 is sent.
    if (parameters->iReputation != -1) request->SetInteger("REP", parameters->iReputation);
    if (FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete())
        facade->SetLobbyServerInfo(0, fullName, parameters->strPassword);
    // Runs after the last change to the request, so merged extras are logged with their final
    // values.
    RoomParameterTelemetry(request);
    return Run(new (__FILE__, __LINE__, 0, m_pMemory)
                   LobbyCreateRoomOperation(request->GetData(), callback, &m_iLastCreatedRoom),
               m_pMemory);
}

// An operation that comes back is no sign of success: it may already hold a failure from the
// client's checks, which the callback receives at the first processing.
Operation* LobbyConcrete::JoinRoom(int32_t categoryId, int32_t roomId, const char* password,
                                   LobbyEnterRoomCallback* callback) {
    if (!QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Join room parameter missing.")) return nullptr;
    return Run(new (__FILE__, __LINE__, 0, m_pMemory) LobbyJoinRoomOperation(categoryId, roomId, password, callback),
               m_pMemory);
}

Operation* LobbyConcrete::LeaveRoom(LobbyRoomLeaveCallback* callback) {
    // Forgotten before the request is sent and whatever its outcome, so a refused leave does not
    // bring the identifier back.
    m_iLastCreatedRoom = kNoRoom;
    auto* operation = new (__FILE__, __LINE__, 0, m_pMemory) LobbyLeaveRoomOperation(callback, m_pMemory);
    if (operation == nullptr) return nullptr;
    AutoRelease(operation);
    return operation->GetOperation();
}

}  // namespace Quib
