/*
 * Loads career statbook cells by polling the lobby library from operation strategies that the
 * operation manager runs. The single load is a small state machine that goes from the visibility
 * check through the layout to the player's cells. The load-all walks the slots, starts one load at
 * a time through the statbook and passes itself as that load's callback. Its callback methods only
 * record the outcome, and its next poll acts on it. In both, OperationProcess returns true to be
 * polled again and false once it has finished.
 */
#include "quib/extensions/career/career_statbook_load.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/career/career_statbook_concrete.h"

namespace Quib {
namespace {

Operation* Run(OperationStrategy* strategy, uint32_t timeoutMs) {
    OperationManager* manager = GetOperationManager();
    if (strategy == nullptr) return nullptr;
    // The strategy is handed to the collector before the manager is checked, so it is also
    // released when there is no manager to make an operation.
    AutoRelease(strategy);
    if (!QUIB_CHECK(manager != NULL, kNullObjectMessage)) return nullptr;
    return manager->CreateOperation(timeoutMs, strategy, nullptr);
}

class CareerStatbookLoadOperation final : public NetworkOperationStrategy {
  public:
    enum State : int32_t { kStart = 0, kLayout = 1, kCells = 2, kFailed = 3 };

    CareerStatbookLoadOperation(CareerStatbookConcrete* statbook, const char* user, uint32_t slot,
                                CareerStatbookCallback* callback)
        : m_pStatbook(statbook), m_uSlot(slot), m_pCallback(this, callback) {
        StringnCopyTerminated(m_strUser, user, sizeof m_strUser);
    }

    bool OperationProcess(Operation*) override {
        LobbyStatbookRefT* handle = m_pStatbook->GetLobbyStatbook();
        switch (m_eState) {
            case kStart:
                m_eState = kLayout;
                if (!MayViewCareerStatbook(m_strUser)) return Fail(CAREER_FAILURE_NOT_VISIBLE);
                // A layout that is already there (status above 0) is not fetched again, and the
                // fall-through then asks for the cells in this same poll. Zero or a negative
                // status starts a fetch.
                if (LobbyStatbookViewStatus(handle) <= 0 && LobbyStatbookFetchView(handle, m_pStatbook->GetName()) != 0)
                    return Fail(CAREER_FAILURE_ERROR);
                [[fallthrough]];
            case kLayout: {
                // A failed layout waits too, until the time-out.
                if (LobbyStatbookViewStatus(handle) < 1) return true;
                // The state moves on before the fetch, so the cells are requested only once. If
                // the fetch is refused, Fail replaces the state with kFailed.
                m_eState = kCells;
                NetworkMemoryGroup group(kNetMemGroupDefault);
                if (LobbyStatbookFetch(handle, int32_t(m_uSlot), m_strUser) != 0) return Fail(CAREER_FAILURE_ERROR);
                return true;
            }
            case kCells: {
                const int32_t status = LobbyStatbookStatus(handle, int32_t(m_uSlot));
                // Zero means the cells are still on their way, a negative status is an error, and
                // a positive one means they have arrived.
                if (status == 0) return true;
                if (status < 0)
                    return Fail(status == LOBBYSTATBOOK_STATUS_NOBOOK ? CAREER_FAILURE_NO_STATBOOK
                                                                      : CAREER_FAILURE_ERROR);
                m_pStatbook->Dump();
                if (m_pCallback != nullptr) m_pCallback->CareerLoadSuccess(m_pStatbook);
                return false;
            }
            case kFailed:
                QUIB_FAIL("false", "Error state should not be null.");
                return false;
        }
        QUIB_FAIL("false", "Unknown load state.");
        return false;
    }
    void OperationTimeout(Operation*) override {
        if (m_pCallback != nullptr) m_pCallback->CareerLoadFailure(CAREER_FAILURE_TIMEOUT);
    }
    void OperationCancel(Operation*) override { LobbyStatbookCancel(m_pStatbook->GetLobbyStatbook()); }

  private:
    // Returns false so that a caller can report the code and end the operation in a single return
    // statement.
    bool Fail(int32_t code) {
        m_eState = kFailed;
        if (m_pCallback != nullptr) m_pCallback->CareerLoadFailure(code);
        return false;
    }

    RefPtr<CareerStatbookConcrete> m_pStatbook;
    uint32_t m_uSlot;
    char m_strUser[CareerStatbookConcrete::kUserSize] = {};
    OperationTargetLink<CareerStatbookCallback> m_pCallback{this, nullptr};
    State m_eState = kStart;
};

// With the slot users "A", "-" and "B", the first poll starts slot 0. After its success the next
// poll skips slot 1 and starts slot 2. After that one m_uNext is 3, so the loop ends and success
// is reported in the same poll.
class CareerStatbookLoadAllOperation final : public NetworkOperationStrategy, private CareerStatbookCallback {
  public:
    CareerStatbookLoadAllOperation(CareerStatbookConcrete* statbook, CareerStatbookCallback* callback)
        : m_pStatbook(statbook), m_pCallback(this, callback) {}

    bool OperationProcess(Operation*) override {
        // A failure recorded since the last poll ends the run here. The remaining slots are not
        // tried, and those loaded before are left as they are.
        if (m_iFailure != -1) {
            QUIB_CHECK_AS(m_bContinue == false, "m_bContinue == false",
                          "This should have been set back in the Failure callback");
            if (m_pCallback != nullptr) m_pCallback->CareerLoadFailure(m_iFailure);
            return false;
        }
        // Goes on until a load is under way or the slots run out, so several unused slots can be
        // passed in one poll.
        while (m_bContinue && m_pLoad == nullptr) {
            if (m_uNext >= m_pStatbook->GetNumSlots()) {
                m_bContinue = false;
                break;
            }
            const uint32_t slot = m_uNext++;
            const char* user = m_pStatbook->GetSlotUser(slot);
            if (strcmp(user, "-") == 0) continue;
            m_pLoad = m_pStatbook->Load(user, slot, this);
            // A load that reported through CareerLoadFailure before returning null keeps its own
            // code. Only a null without a report becomes the general error.
            if (m_pLoad == nullptr && m_iFailure == -1) {
                m_iFailure = CAREER_FAILURE_ERROR;
                m_bContinue = false;
            }
        }
        if (m_bContinue) return true;
        // Calls itself once to reach the failure branch at the top, so a load that could not start
        // is reported in this poll.
        if (m_iFailure != -1) return OperationProcess(nullptr);
        if (m_pCallback != nullptr) m_pCallback->CareerLoadSuccess(m_pStatbook);
        return false;
    }
    void OperationTimeout(Operation*) override { CancelLoad(); }
    void OperationCancel(Operation*) override { CancelLoad(); }

  private:
    // Emptying m_pLoad is what lets the next poll start the next slot.
    void CareerLoadSuccess(CareerStatbookConcrete*) override { m_pLoad = nullptr; }
    void CareerLoadFailure(int32_t code) override {
        m_iFailure = code;
        m_pLoad = nullptr;
        m_bContinue = false;
    }
    void CancelLoad() {
        // The local reference keeps the load alive through Cancel, while m_pLoad is already empty
        // if the cancel calls back.
        RefPtr<Operation> load = m_pLoad;
        m_pLoad = nullptr;
        if (load != nullptr) load->Cancel();
    }

    RefPtr<CareerStatbookConcrete> m_pStatbook;
    OperationTargetLink<CareerStatbookCallback> m_pCallback{this, nullptr};
    RefPtr<Operation> m_pLoad;
    bool m_bContinue = true;
    uint32_t m_uNext = 0;
    // -1 stands for no failure, so no failure code may have that value.
    int32_t m_iFailure = -1;
};

}  // namespace

Operation* StartCareerStatbookLoad(CareerStatbookConcrete* statbook, const char* user, uint32_t slot,
                                   CareerStatbookCallback* callback) {
    auto* strategy = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        CareerStatbookLoadOperation(statbook, user, slot, callback);
    return Run(strategy, CareerStatbookConcrete::kLoadTimeoutMs);
}

Operation* StartCareerStatbookLoadAll(CareerStatbookConcrete* statbook, CareerStatbookCallback* callback) {
    auto* strategy =
        new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) CareerStatbookLoadAllOperation(statbook, callback);
    return Run(strategy, 0);
}

}  // namespace Quib
