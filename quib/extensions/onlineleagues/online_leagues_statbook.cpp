// The online-leagues statistics book; see online_leagues_statbook.h.
#include "quib/extensions/onlineleagues/online_leagues_statbook.h"

#include "pellnet/statbookapi.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"

namespace Quib {
namespace {

// The fetch, status and data calls all name this one slot, so a new load replaces the user whose
// values the book returns.
constexpr int32_t LOBBYSTATBOOK_SLOT = 0;
constexpr const char kView[] = "olstats";
constexpr uint32_t kMdef = PELL_FOURCC('m', 'd', 'e', 'f');
constexpr uint32_t kValueSize = 32;
constexpr const char kNotInitialized[] = "LobbyStatbook not initialized.";

// Shared by the loads of all statistics books. It is local to this file and independent of the
// array of the same name used by the league requests.
bool s_bOperationInProgress = false;

// A counted owner of the library handle, so that a load outliving the book
// can still cancel.
class StatbookHandle final : public Base {
  public:
    // The group object lives until the constructor returns, so it spans the create call.
    explicit StatbookHandle(LobbyApiRefT* lobby) {
        NetworkMemoryGroup group(kMdef);
        m_pStatbook = LobbyStatbookCreate(lobby, 1);
    }
    ~StatbookHandle() override {
        // Creation can fail and leave null, in which case there is nothing to free. Otherwise
        // pending work is cancelled before the book it uses is destroyed.
        if (m_pStatbook == nullptr) return;
        LobbyStatbookCancel(m_pStatbook);
        LobbyStatbookDestroy(m_pStatbook);
    }
    LobbyStatbookRefT* Get() const { return m_pStatbook; }

  private:
    LobbyStatbookRefT* m_pStatbook = nullptr;
};

// Loads in two stages, first the view that describes the rows and then the user's values,
// advancing at most one step per OperationProcess call. For both stages a status below zero is a
// failure, zero is still pending and above zero is ready.
class LoadStatbookStrategy final : public NetworkOperationStrategy {
  public:
    enum Step : int32_t { kFetchView, kWaitView, kWaitUser, kEnded };

    LoadStatbookStrategy(StatbookHandle* handle, const char* userName, OnlineLeaguesCallback* callback)
        : m_pCallback(this, callback), m_pHandle(handle) {
        // Copied because the load goes on after the caller's string may be gone. The buffer keeps
        // at most 63 characters and the terminator.
        StringnCopyTerminated(m_strUser, userName != nullptr ? userName : "", sizeof m_strUser);
        QUIB_CHECK_AS(!s_bOperationInProgress, "s_bOperationInProgress == false",
                      "Operation already in progress or this flag was not cleared");
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Online League load statbook callback is NULL.");
        QUIB_CHECK_AS(handle != nullptr && handle->Get() != nullptr, "m_pLobbyStatbook != NULL",
                      "Online League Api is NULL.");
        // Starting in kEnded leaves the shared flag untouched, and End will not clear it later
        // either.
        if (callback == nullptr || handle == nullptr || handle->Get() == nullptr) {
            m_eStep = kEnded;
            return;
        }
        s_bOperationInProgress = true;
    }
    ~LoadStatbookStrategy() override { End(); }

    bool OperationProcess(Operation*) override {
        LobbyStatbookRefT* book = m_pHandle->Get();
        switch (m_eStep) {
        case kFetchView:
            m_eStep = kWaitView;
            // A view that is already loaded is reused: with a status of 12 no fetch is made, and
            // the next call goes on to the user. Testing for zero or less lets a view that failed
            // earlier be fetched again.
            if (LobbyStatbookViewStatus(book) <= 0 && LobbyStatbookFetchView(book, kView) != 0) return Fail(0);
            return true;
        case kWaitView: {
            const int32_t status = LobbyStatbookViewStatus(book);
            if (status < 0) return Fail(0);
            if (status == 0) return true;
            // The step moves on before the fetch, so the next call looks at the user's status and
            // does not fetch twice.
            m_eStep = kWaitUser;
            NetworkMemoryGroup group(kMdef);
            if (LobbyStatbookFetch(book, LOBBYSTATBOOK_SLOT, m_strUser) != 0) return Fail(0);
            return true;
        }
        case kWaitUser: {
            const int32_t status = LobbyStatbookStatus(book, LOBBYSTATBOOK_SLOT);
            if (status == 0) return true;
            // A user without a statistics book is told apart as code 1; other failures are 0.
            if (status < 0) return Fail(status == LOBBYSTATBOOK_STATUS_NOBOOK ? 1 : 0);
            // Ended before the callback runs, so that the flag is clear if the callback starts the
            // next load. Fail keeps the same order.
            End();
            m_pCallback->OnSuccess();
            return false;
        }
        case kEnded:
            QUIB_FAIL("m_pCallback != NULL", "Error state should not be null");
            return false;
        }
        QUIB_FAIL("false", "Unknown load state");
        return false;
    }
    void OperationTimeout(Operation* operation) override {
        // A load that has already ended has made its report, so the time-out adds none.
        if (m_eStep != kEnded) {
            End();
            m_pCallback->OnFailure(4);
        }
        if (operation != nullptr) operation->Cancel();
    }
    void OperationCancel(Operation*) override {
        // The step has to be tested before End changes it. A load that has ended must not cancel
        // the library handle, which a later load may be using.
        if (m_eStep != kEnded && m_pHandle != nullptr && m_pHandle->Get() != nullptr) LobbyStatbookCancel(m_pHandle->Get());
        End();
    }

  private:
    bool Fail(int32_t code) {
        End();
        m_pCallback->OnFailure(code);
        return false;
    }
    // The early return matters: an ended strategy can be destroyed while a newer load runs, and
    // must not clear the flag that load has set.
    void End() {
        if (m_eStep == kEnded) return;
        m_eStep = kEnded;
        s_bOperationInProgress = false;
    }

    OperationTargetLink<OnlineLeaguesCallback> m_pCallback{this, nullptr};
    // Counted, so the library handle stays valid even if the book object is released during the
    // load.
    RefPtr<StatbookHandle> m_pHandle;
    char m_strUser[64] = {};
    Step m_eStep = kFetchView;
};

class OnlineLeaguesStatbookConcrete final : public OnlineLeaguesStatbook {
  public:
    OnlineLeaguesStatbookConcrete() {
        m_pLobbyStatbook = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) StatbookHandle(GetExtensionLobbyApi());
        QUIB_CHECK_AS(Book() != NULL, "m_pLobbyStatbook != NULL", kNotInitialized);
    }

    // The strategy does its first work when the operation is processed, not here. It goes to the
    // collector before the operation is created, so it is released even without a manager.
    Operation* LoadUserStats(const char* userName, OnlineLeaguesCallback* callback) override {
        auto* strategy = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
            LoadStatbookStrategy(m_pLobbyStatbook, userName, callback);
        if (strategy == nullptr) return nullptr;
        AutoRelease(strategy);
        OperationManager* manager = GetOperationManager();
        return manager != nullptr ? manager->CreateOperation(0, strategy, nullptr) : nullptr;
    }

    // Counts the display rows only. With 10 rows in the view and the first "~" row at index 7 the
    // result is 7, yet rows 7 to 9 can still be read by index through the other getters.
    uint32_t GetNumRows() override {
        if (!QUIB_CHECK_AS(Book() != NULL, "m_pLobbyStatbook != NULL", kNotInitialized)) return 0;
        const int32_t count = LobbyStatbookViewStatus(Book());
        if (!QUIB_CHECK_AS(count >= 0, "iStatus >= 0", "LobbyStatbook status error.")) return 0;
        for (int32_t row = 0; row < count; ++row)
            if (IsAdminRow(uint32_t(row))) return uint32_t(row);
        return uint32_t(count);
    }

    // A null name matches the first administrative row. Names are compared without regard to case,
    // and -1 means no match or no view loaded.
    int32_t FindAdminRow(const char* name) override {
        const int32_t count = Book() != nullptr ? LobbyStatbookViewStatus(Book()) : 0;
        for (int32_t row = 0; row < count; ++row) {
            if (!IsAdminRow(uint32_t(row))) continue;
            if (name == nullptr || StringNoCaseCompare(GetRowName(uint32_t(row)), name) == 0) return row;
        }
        return -1;
    }

    const char* GetRowName(uint32_t row) override {
        const LobbyStatbookRowInfoT* info = RowInfo(row);
        return info != nullptr ? info->strName : "";
    }

    const char* GetRowDescription(uint32_t row) override {
        const LobbyStatbookRowInfoT* info = RowInfo(row);
        return info != nullptr ? info->strLabel : "";
    }

    // The text lives in a member buffer that the next call overwrites, so a caller that needs two
    // values must copy the first.
    const char* GetRowValue(uint32_t row) override {
        m_strValue[0] = '\0';
        const LobbyStatbookRowInfoT* info = RowInfo(row);
        if (info == nullptr) return m_strValue;
        // Row names and descriptions need only the view, but a value also needs the user's data to
        // have arrived.
        if (!QUIB_CHECK_AS(LobbyStatbookStatus(Book(), LOBBYSTATBOOK_SLOT) > 0,
                           "LobbyStatbookStatus(m_pLobbyStatbook, LOBBYSTATBOOK_SLOT) > 0", "Statbook not ready."))
            return m_strValue;
        char field[24];
        TagFieldGetDelim(info->strParams, field, sizeof field, "0", 0, '|');
        // The first "|" field holds the numeric type, possibly after a "!". Both "!12" and "12"
        // give 12.
        const int32_t type = ConvertAToI(field[0] == '!' ? field + 1 : field);
        const char* data = LobbyStatbookRowData(Book(), LOBBYSTATBOOK_SLOT, int32_t(row), 0, 0);
        OnlineLeaguesStrategy* strategy = GetOnlineLeaguesStrategy();
        // Without data or a strategy the buffer keeps the empty string set at the top.
        if (data != nullptr && strategy != nullptr) strategy->FormatGameResult(type, data, m_strValue, sizeof m_strValue);
        return m_strValue;
    }

  private:
    LobbyStatbookRefT* Book() const { return m_pLobbyStatbook != nullptr ? m_pLobbyStatbook->Get() : nullptr; }

    const LobbyStatbookRowInfoT* RowInfo(uint32_t row) {
        if (!QUIB_CHECK_AS(Book() != NULL, "m_pLobbyStatbook != NULL", kNotInitialized)) return nullptr;
        const int32_t count = LobbyStatbookViewStatus(Book());
        // The count is tested before the cast because a negative status would turn into a huge
        // unsigned number and let any row through. With 5 rows, row 4 passes and row 5 is refused.
        if (!QUIB_CHECK_AS(count > 0 && row < static_cast<uint32_t>(count),
                           "uRow < static_cast<uint32_t>(LobbyStatbookViewStatus(m_pLobbyStatbook))", "Invalid row index."))
            return nullptr;
        const LobbyStatbookRowInfoT* info = LobbyStatbookRowInfo(Book(), int32_t(row));
        QUIB_CHECK_AS(info != NULL, "pRowInfo != NULL", "LobbyStatbookRowInfo failed.");
        return info;
    }

    // The whole first field must equal "~"; a longer field that merely begins with it does not
    // count. Callers must have made sure that Book() is not null.
    bool IsAdminRow(uint32_t row) {
        const LobbyStatbookRowInfoT* info = LobbyStatbookRowInfo(Book(), int32_t(row));
        if (info == nullptr) return false;
        char field[25];
        QUIB_CHECK_AS(TagFieldGetDelim(info->strParams, field, sizeof field, "", 0, '|') >= 0, "iResult >= 0",
                      "strParam too small");
        return StringCompare(field, "~") == 0;
    }

    RefPtr<StatbookHandle> m_pLobbyStatbook;
    char m_strValue[kValueSize] = {};
};

}  // namespace

OnlineLeaguesStatbook* NewOnlineLeaguesStatbook() {
    return new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) OnlineLeaguesStatbookConcrete();
}

}  // namespace Quib
