// The leaderboard's requests: the row download, the friend and block lists,
// the online check and the schedule text.
#include <cstring>

#include "pellnet/memgroup.h"
#include "pellnet/protohttp.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/util/safe_string.h"
#include "quib/ranking/leaderboard_info.h"
#include "quib/ranking/spreadsheet.h"
#include "quib/social/messenger.h"
#include "quib/users/user.h"

namespace Quib {
namespace {

// Runs the network requests of a leaderboard as operations that end in a callback. The row
// download and the schedule text are polled strategies started through Run, while the two list
// requests and the online check are lobby messages that carry their own operation. The download
// makes two fetches in turn, first the player's own row and then the board's rows, both answered
// by the same function. A request clears its callback link once it has reported or been cancelled,
// so that an outcome is delivered at most once.
constexpr uint32_t kRequestTimeoutMs = 30000;
constexpr uint32_t kMaxFriends = LOBBYRANK_MAX_NAMES;  // the buddy list's limit
constexpr uint32_t kCellSize = 32;

// Requests and their results live in the default heap. The leaderboard heap is sized for the tree
// alone and does not reuse freed blocks, so repeated requests would exhaust it.
MemoryStrategy* DefaultStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
}

// Gives up the creator's reference before looking for the manager, so a strategy that gets no
// operation is still released. A null strategy, from a failed allocation, gives a null operation.
Operation* Run(OperationStrategy* strategy, uint32_t timeoutMs) {
    if (strategy == nullptr) return nullptr;
    AutoRelease(strategy);
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(timeoutMs, strategy, nullptr) : nullptr;
}

// Any kind other than kBlockList counts as the friend list.
const char* ListTag(int32_t kind) { return kind == Leaderboard::kBlockList ? "BLOCK" : "FRIEND"; }

// Downloads a board in two fetches. Answers only record a status or start the next step; failures
// are reported from OperationProcess or OperationTimeout, and success straight from RowsArrived.
class LeaderboardDownloadOperation final : public NetworkOperationStrategy {
  public:
    LeaderboardDownloadOperation(LeaderboardConcrete* board, LeaderboardDownloadCallback* callback)
        : m_iCategory(board->GetCategory()), m_iIndex(board->GetIndex()), m_iLeaderboard(board->GetLeaderboard()),
          m_pInfo(board->GetInfo()), m_pCallback(this, callback) {
        // The fetch works on the board selected in the rank handle, so the selection must come
        // first. A refused fetch is stored in m_iStatus, and the first OperationProcess reports
        // it.
        LobbyRankRefT* rank = board->Select();
        const char* noNames[1] = {""};
        if (!QUIB_CHECK(LobbyRankFetch(rank, 0, LOBBYRANK_POS_SELF, 1, noNames, 1, &OnAnswer, this) == 0,
                        "Unable to download the " "specified leaderboard."))
            m_iStatus = LeaderboardDownloadCallback::kRequestFailed;
    }
    ~LeaderboardDownloadOperation() override {
        // The pending fetch holds this object as its context, so it must be cancelled before the
        // object goes away.
        if (m_bRunning && m_pInfo != nullptr) LobbyRankCancelCB(m_pInfo->GetRankHandle());
    }

    bool OperationProcess(Operation*) override {
        // While no failure is recorded, the operation lives as long as m_bRunning. A recorded
        // status takes precedence even when m_bRunning is already false, as it is after
        // kNoFriends.
        if (m_iStatus == kNoError) return m_bRunning;
        Fail(m_iStatus);
        return false;
    }
    void OperationTimeout(Operation*) override { Fail(LeaderboardDownloadCallback::kTimeout); }
    // A cancelled download reports nothing, whatever it had come to.
    void OperationCancel(Operation*) override {
        // Stopping first keeps a late answer from starting the second fetch; dropping the link
        // then silences a failure that was recorded but not yet reported.
        Stop();
        m_pCallback = nullptr;
    }

  private:
    static constexpr int32_t kNoError = -1;

    // Can be called repeatedly: once m_bRunning is false, no further cancel reaches the shared
    // rank handle, where it could hit a fetch that is not this operation's.
    void Stop() {
        if (m_bRunning) LobbyRankCancelCB(m_pInfo->GetRankHandle());
        m_bRunning = false;
    }
    // Ends the fetch before telling the callback, so no answer can arrive during or after the
    // report.
    void Fail(int32_t code) {
        Stop();
        if (m_pCallback != nullptr) m_pCallback->LeaderboardDownloadFailure(nullptr, code);
        m_pCallback = nullptr;
    }

    // Serves both fetches. The missing own row marks the first answer; OwnRowArrived creates that
    // list, so the next answer goes to RowsArrived. An error is left in m_iStatus for
    // OperationProcess to report.
    static void OnAnswer(LobbyRankRefT*, int32_t error, void* context) {
        auto* self = static_cast<LeaderboardDownloadOperation*>(context);
        if (error != 0) {
            self->m_iStatus = LeaderboardDownloadCallback::kRequestFailed;
            return;
        }
        if (self->m_pOwnRow == nullptr)
            self->OwnRowArrived();
        else
            self->RowsArrived();
    }

    void OwnRowArrived() {
        LobbyRankRefT* rank = m_pInfo->GetRankHandle();
        // The rank handle is shared by the whole set, and another board may have been selected
        // since the fetch began. The column and row queries below take no board numbers and read
        // the current selection.
        LobbyRankSelect(rank, m_iCategory, m_iIndex, m_iLeaderboard);
        int32_t columns = LobbyRankColumnCount(rank);
        if (!QUIB_CHECK(columns >= 0, "The number of columns should not be negative")) columns = 0;
        MemoryStrategy* heap = DefaultStrategy();
        m_pOwnRow = new (__FILE__, __LINE__, 0, heap) List<StringConcrete>(uint32_t(columns) + 1, heap);
        // A player without a row yet has empty cells: the server sent none.
        const bool ranked = LobbyRankRowCount(rank) > 0;
        for (int32_t c = 0; c < columns && m_pOwnRow != nullptr; ++c) {
            // An element is added for each column even when its read fails, so the list index
            // stays equal to the column number.
            char cell[kCellSize] = "";
            const bool read =
                ranked && QUIB_CHECK(LobbyRankData(rank, c, 0, cell, sizeof cell) != NULL, "LobbyRankData failed");
            m_pOwnRow->AddElement(new (__FILE__, __LINE__, 0, heap) StringConcrete(read ? cell : "", heap));
        }
        // A friends leaderboard asks for the rows of the user's friends only.
        const char* names[kMaxFriends];
        uint32_t count = 0;
        // The user type decides which rows are asked for. On a board of another type count stays 0
        // and the second fetch gets no name list.
        if (LobbyRankVariationUserType(rank, m_iCategory, m_iIndex, m_iLeaderboard) == PELL_FOURCC('b', 'u', 'd', 'd')) {
            FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
            auto* messenger = facade != nullptr ? static_cast<MessengerConcrete*>(facade->GetMessenger()) : nullptr;
            List<User>* friends = messenger != nullptr ? messenger->GetFriendsList() : nullptr;
            const uint32_t total = friends != nullptr ? friends->GetNumberOfElements() : 0;
            // Without friends there is nothing to ask for, so no second fetch starts. Clearing
            // m_bRunning means there is nothing to cancel when OperationProcess reports the
            // status.
            if (total == 0) {
                m_iStatus = LeaderboardDownloadCallback::kNoFriends;
                m_bRunning = false;
                return;
            }
            count = total;
            // Beyond the limit only the first kMaxFriends names go out, which keeps the loop
            // inside the names array.
            if (!QUIB_CHECK(count <= kMaxFriends, "Number of friends exceeds max.")) count = kMaxFriends;
            for (uint32_t i = 0; i < count; ++i) names[i] = friends->GetElementAt(i)->GetName();
        }
        // On success m_bRunning stays true, because this operation now waits for the second
        // answer. On refusal the next OperationProcess reports the stored status.
        if (!QUIB_CHECK(LobbyRankFetch(rank, 0, 0, -1, count > 0 ? names : nullptr, int32_t(count), &OnAnswer, this) == 0,
                        "Unable to download the " "specified leaderboard."))
            m_iStatus = LeaderboardDownloadCallback::kRequestFailed;
    }

    void RowsArrived() {
        // Both fetches are done, so neither OperationProcess nor the destructor has anything left
        // to wait for or cancel.
        m_bRunning = false;
        MemoryStrategy* heap = DefaultStrategy();
        // The sheet receives the saved own row, because the second fetch asks for other rows. The
        // local reference keeps the sheet alive through the callback; a receiver that wants it
        // longer must hold its own.
        RefPtr<SpreadsheetLeaderboard> sheet = AutoRelease(new (__FILE__, __LINE__, 0, heap)
            SpreadsheetLeaderboardConcrete(m_pInfo, m_iCategory, m_iIndex, m_iLeaderboard, m_pOwnRow));
        if (m_pCallback != nullptr) m_pCallback->LeaderboardDownloadSuccess(nullptr, sheet);
        m_pCallback = nullptr;
    }

    int32_t m_iCategory, m_iIndex, m_iLeaderboard;
    // A counted reference, because the destructor and Stop still need the rank handle after the
    // caller may have let the set go.
    RefPtr<LeaderboardInfoConcrete> m_pInfo;
    OperationTargetLink<LeaderboardDownloadCallback> m_pCallback{this, nullptr};
    // kNoError until a step fails. OperationProcess turns any other value into the failure
    // callback's code.
    int32_t m_iStatus = kNoError;
    // True from construction, across both fetches, for as long as an answer may still arrive.
    bool m_bRunning = true;
    // Null until the first answer, which is how OnAnswer tells the two stages apart. Afterwards it
    // holds one text for each column.
    RefPtr<List<StringConcrete>> m_pOwnRow;
};

// The lobby requests of the leaderboard screens; time-outs and cancels
// forget the callback without calling it.
class LeaderboardLobbyRequest : public TolmoOperationAbstract {
  protected:
    void Start(uint32_t command, const char* text) { Send(command, text, DefaultStrategy()); }
    void OnCancel() override { Forget(); }
    void OperationTimeout(Operation*) override { Forget(); }
    // Each request clears its own callback link here, since the links differ in type and the base
    // holds none.
    virtual void Forget() = 0;
};

// Fetches one of the player's lists into the caller's buffer. The buffer is not copied or owned:
// it must hold kListBufferSize bytes and stay valid until the operation ends.
class LoadListRequest final : public LeaderboardLobbyRequest {
  public:
    LoadListRequest(LeaderboardLoadListCallback* callback, int32_t kind, char* buffer)
        : m_pCallback(this, callback), m_pBuffer(buffer) {
        char text[128] = "";
        TagFieldSetString(text, sizeof text, "TAG", ListTag(kind));
        Start(PELL_FOURCC('f', 'g', 'e', 't'), text);
    }
    void OnError(int32_t) override { Failed(); }
    bool OnReply(const LobbyMsgT* reply) override {
        // Success needs both a zero code and a finished state; anything else reports failure and
        // leaves the buffer untouched.
        if (reply->iCode != 0 || GetState() != DONE) {
            Failed();
            return false;
        }
        // The reply is read as a single field, whatever its tag: for FRIEND=abc the pointer passes
        // the first equals sign and abc is decoded. A reply without one writes nothing to the
        // buffer and still reports success, so the caller should set the buffer's contents
        // beforehand.
        const char* equals = reply->pData != nullptr && reply->iSize > 0 ? strchr(reply->pData, '=') : nullptr;
        // The value as the lobby's text encodes it (an empty list is "").
        if (equals != nullptr && m_pBuffer != nullptr)
            TagFieldGetString(equals + 1, m_pBuffer, int32_t(Leaderboard::kListBufferSize), "");
        if (m_pCallback != nullptr) m_pCallback->LeaderboardLoadListSuccess();
        m_pCallback = nullptr;
        return false;
    }
    void Forget() override { m_pCallback = nullptr; }

  private:
    void Failed() {
        if (m_pCallback != nullptr) m_pCallback->LeaderboardLoadListFailure(3);
        m_pCallback = nullptr;
    }
    OperationTargetLink<LeaderboardLoadListCallback> m_pCallback{this, nullptr};
    char* m_pBuffer;
};

// Replaces a whole list with an empty one. It sends the list's tag and a SET field, and the reply
// matters only for its code.
class ClearListRequest final : public LeaderboardLobbyRequest {
  public:
    ClearListRequest(LeaderboardClearListCallback* callback, int32_t kind) : m_pCallback(this, callback) {
        char text[128] = "";
        TagFieldSetString(text, sizeof text, "TAG", ListTag(kind));
        // Written raw so that the two quote characters go out exactly as given, being the lobby's
        // form of an empty list.
        TagFieldSetRaw(text, sizeof text, "SET", "\"\"");
        Start(PELL_FOURCC('f', 'u', 'p', 'd'), text);
    }
    void OnError(int32_t) override { Failed(); }
    bool OnReply(const LobbyMsgT* reply) override {
        if (reply->iCode != 0) {
            Failed();
            return false;
        }
        if (m_pCallback != nullptr) m_pCallback->LeaderboardClearListSuccess();
        m_pCallback = nullptr;
        return false;
    }
    void Forget() override { m_pCallback = nullptr; }

  private:
    void Failed() {
        if (m_pCallback != nullptr) m_pCallback->LeaderboardClearListFailure(3);
        m_pCallback = nullptr;
    }
    OperationTargetLink<LeaderboardClearListCallback> m_pCallback{this, nullptr};
};

// Asks whether a named user is online and sorts the reply into online, offline or failure.
class OnlineRequest final : public LeaderboardLobbyRequest {
  public:
    OnlineRequest(LeaderboardUsersOnlineCallback* callback, const char* name) : m_pCallback(this, callback) {
        char text[128] = "";
        TagFieldSetString(text, sizeof text, "PERS", name != nullptr ? name : "");
        TagFieldSetRaw(text, sizeof text, "OFFLINE", "\"\"");
        Start(PELL_FOURCC('o', 'n', 'l', 'n'), text);
    }
    void OnError(int32_t) override {
        if (m_pCallback != nullptr) m_pCallback->LeaderboardUserOnlineFailure();
        m_pCallback = nullptr;
    }
    bool OnReply(const LobbyMsgT* reply) override {
        // The callback is copied and the link cleared before the call, so nothing the callback
        // sets off can report a second time.
        LeaderboardUsersOnlineCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        if (callback == nullptr) return false;
        // Offline has two forms: the uusr error code, or a successful reply whose F field is
        // nonzero. This has to be tested before the general error case, which would otherwise
        // report uusr as a failure. A missing F field reads as 0 and means online.
        const bool offline = reply->iCode == int32_t(PELL_FOURCC('u', 'u', 's', 'r')) ||
                             (reply->iCode == 0 && pellnet::ReadWireValue(TagFieldFind(reply->pData, "F"), 0) != 0);
        if (offline)
            callback->LeaderboardUserOffline();
        else if (reply->iCode != 0)
            callback->LeaderboardUserOnlineFailure();
        else
            callback->LeaderboardUserOnline();
        return false;
    }
    void Forget() override { m_pCallback = nullptr; }

  private:
    OperationTargetLink<LeaderboardUsersOnlineCallback> m_pCallback{this, nullptr};
};

// Downloads a short text over HTTP, polled by OperationProcess. Nothing is reported from the
// constructor, so the caller gets its operation back before any callback.
class LoadCplOperation final : public NetworkOperationStrategy {
  public:
    static constexpr uint32_t kUrlSize = 256;
    static constexpr uint32_t kTextSize = 2048;

    LoadCplOperation(LeaderboardLoadCplCallback* callback, const char* schedule) : m_pCallback(this, callback) {
        char url[kUrlSize] = "";
        if (FacadeServices* services = GetFacadeServices())
            if (Dictionary* configuration = services->GetDictionaryCollection())
                configuration->GetString("IL_CPL_URL", "", url, sizeof url);
        char expanded[kUrlSize];
        // Cuts the address at the marker and joins the two halves around the schedule. The marker
        // is 10 characters long, so mark + 10 is the text after it: a/$SCHEDULE$.txt with schedule
        // 7 becomes a/7.txt. Only the first marker is replaced, and a null schedule inserts
        // nothing.
        if (char* mark = strstr(url, "$SCHEDULE$")) {
            *mark = '\0';
            snprintf(expanded, sizeof expanded, "%s%s%s", url, schedule != nullptr ? schedule : "", mark + 10);
        } else {
            StringnCopyTerminated(expanded, url, sizeof expanded);
        }
        m_pHttp = ProtoHttpCreate(0x800);
        // A null handle is not reported here; the first OperationProcess turns it into a failure.
        if (m_pHttp == nullptr) return;
        ProtoHttpControl(m_pHttp, PELL_FOURCC('t', 'i', 'm', 'e'), 90000, 0, nullptr);
        ProtoHttpGet(m_pHttp, expanded, 0);
    }
    ~LoadCplOperation() override { Close(); }

    bool OperationProcess(Operation*) override {
        if (m_pHttp == nullptr) {
            Finish(false);
            return false;
        }
        // The transfer advances only through this call, so it has to come before the time-out test
        // and the reads.
        ProtoHttpUpdate(m_pHttp);
        if (ProtoHttpStatus(m_pHttp, PELL_FOURCC('t', 'i', 'm', 'e'), nullptr, 0) != 0) {
            Finish(false);
            return false;
        }
        bool ended = false;
        // Reads as much as has arrived, leaving the last byte of the buffer for the terminator. A
        // result of 0 means no data for now and ends the loop until the next poll; a negative
        // result other than PROTOHTTP_RECVDONE is a failure.
        while (m_uReceived < kTextSize - 1) {
            const int32_t got = ProtoHttpRecv(m_pHttp, m_strText + m_uReceived, 0, int32_t(kTextSize - 1 - m_uReceived));
            if (got > 0) {
                m_uReceived += uint32_t(got);
                continue;
            }
            if (got == PROTOHTTP_RECVDONE) ended = true;
            if (got < 0 && got != PROTOHTTP_RECVDONE) {
                Finish(false);
                return false;
            }
            break;
        }
        // A full buffer also ends the download, so a longer text is delivered cut to 2047
        // characters.
        if (!ended && m_uReceived < kTextSize - 1) return true;
        m_strText[m_uReceived] = '\0';
        // Joins the lines into one: a newline b becomes a;b.
        for (char* c = m_strText; *c != '\0'; ++c)
            if (*c == '\n') *c = ';';
        Finish(true);
        return false;
    }
    void OperationTimeout(Operation*) override { Abandon(); }
    void OperationCancel(Operation*) override { Abandon(); }

  private:
    void Close() {
        if (m_pHttp != nullptr) ProtoHttpDestroy(m_pHttp);
        m_pHttp = nullptr;
    }
    // The quiet end for time-outs and cancels: the transfer is aborted and the callback dropped
    // without a call.
    void Abandon() {
        if (m_pHttp != nullptr) ProtoHttpAbort(m_pHttp);
        m_pCallback = nullptr;
        Close();
    }
    // Releases the connection before the callback runs. The text handed over is this operation's
    // own buffer, so a receiver that needs it later must copy it.
    void Finish(bool loaded) {
        LeaderboardLoadCplCallback* callback = m_pCallback;
        m_pCallback = nullptr;
        Close();
        if (callback == nullptr) return;
        if (loaded)
            callback->LeaderboardCplLoaded(m_strText);
        else
            callback->LeaderboardCplFailure();
    }

    OperationTargetLink<LeaderboardLoadCplCallback> m_pCallback{this, nullptr};
    ProtoHttpRefT* m_pHttp = nullptr;
    char m_strText[kTextSize] = {};
    // Characters stored so far, kept between polls. It stays at most kTextSize - 1, so it is also
    // a valid index for the terminator.
    uint32_t m_uReceived = 0;
};

}  // namespace

Operation* LeaderboardConcrete::Download(LeaderboardDownloadCallback* callback) {
    LogTelemetryEvent(PELL_FOURCC('S', 'T', 'A', 'T'), PELL_FOURCC('L', 'D', 'B', 'D'),
                      LobbyRankCategoryName(m_pInfo->GetRankHandle(), LOBBYRANK_CATEGORY_SET, 0, 0));
    return Run(new (__FILE__, __LINE__, 0, DefaultStrategy()) LeaderboardDownloadOperation(this, callback),
               kRequestTimeoutMs);
}

Operation* LeaderboardConcrete::LoadList(LeaderboardLoadListCallback* callback, int32_t kind, char* buffer) {
    auto* request = new (__FILE__, __LINE__, 0, DefaultStrategy()) LoadListRequest(callback, kind, buffer);
    if (request == nullptr) return nullptr;
    // Gives up the creator's reference but holds one locally, so the request stays alive while its
    // operation is read. ClearList and CheckUserOnline do the same.
    RefPtr<LoadListRequest> keep = AutoRelease(request);
    return request->GetOperation();
}

Operation* LeaderboardConcrete::ClearList(LeaderboardClearListCallback* callback, int32_t kind) {
    auto* request = new (__FILE__, __LINE__, 0, DefaultStrategy()) ClearListRequest(callback, kind);
    if (request == nullptr) return nullptr;
    RefPtr<ClearListRequest> keep = AutoRelease(request);
    return request->GetOperation();
}

Operation* LeaderboardConcrete::CheckUserOnline(LeaderboardUsersOnlineCallback* callback, const char* name) {
    auto* request = new (__FILE__, __LINE__, 0, DefaultStrategy()) OnlineRequest(callback, name);
    if (request == nullptr) return nullptr;
    RefPtr<OnlineRequest> keep = AutoRelease(request);
    return request->GetOperation();
}

Operation* LeaderboardConcrete::LoadCpl(LeaderboardLoadCplCallback* callback, const char* schedule) {
    return Run(new (__FILE__, __LINE__, 0, DefaultStrategy()) LoadCplOperation(callback, schedule), kRequestTimeoutMs);
}

}  // namespace Quib
