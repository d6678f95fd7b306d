// Finding a user by name through the user finder of the Unsuspending group.
#include "pellnet/finduserapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/text/string_concrete.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_room_list_module.h"

namespace Quib {
namespace {

// Runs a search by name on the finder held by the room-list module and hands the outcome to a
// callback from the operation's own processing step, not from inside the finder's answer. FindUser
// builds the operation, whose constructor starts the search with itself as context. OnResult then
// stores a record or an error and moves the state, which OperationProcess reads to pick the
// callback. Cancelling and destruction both go through CancelOwnSearch first, so that a pending
// search does not keep a pointer to a dead operation.
constexpr uint32_t kNameSize = 64;

class LobbyFindUserOperation final : public NetworkOperationStrategy {
  public:
    // FOUND goes with a copied record; DONE covers the ends that report no user, with m_iError
    // holding the reason.
    enum State : int32_t { IN_PROGRESS = 0, FOUND = 1, DONE = 2 };
    enum Error : int32_t { NONE = 0, BUSY = 1, SETUP = 2, NOT_FOUND = 3, CANCELLED = 4 };

    LobbyFindUserOperation(const char* name, LobbyFindUserCallback* callback, MemoryStrategy* memory)
        : m_Name(kNameSize, GetDefaultMemoryStrategy()), m_pCallback(this, callback), m_pMemory(memory) {
        m_Name.Set(name != nullptr ? name : "");
        QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Lobby find user callback is NULL.");
        LobbyFindUserRefT* finder = GetLobbyFindUserApi();
        const int32_t result = finder != nullptr ? LobbyFindUser(finder, m_Name.GetString(), &OnResult, this, 0, 1)
                                                 : LOBBYFINDUSER_ERR_SETUP;
        // On 0 the search was accepted and its outcome is left to OnResult.
        if (result == 0) return;
        if (result == LOBBYFINDUSER_ERR_SETUP) {
            m_iError = SETUP;
        } else {
            // A code that is neither setup nor busy is logged with its number but still reaches
            // the callback as BUSY (1).
            if (result != LOBBYFINDUSER_ERR_BUSY)
                QUIB_FAIL("false", "Lobby find user setup error (%d) unexpected.", static_cast<int>(result));
            m_iError = BUSY;
        }
        // A failed start is only recorded here; the callback hears of it from the next
        // OperationProcess, after the constructor has returned.
        m_eState = DONE;
    }
    ~LobbyFindUserOperation() override {
        CancelOwnSearch();
        // The record came from m_pMemory, so it goes back there, and that strategy must outlive
        // the operation.
        if (m_pRecord != nullptr) m_pMemory->MemoryDeallocate(m_pRecord);
    }

    bool OperationProcess(Operation*) override {
        if (m_eState == IN_PROGRESS) return true;
        if (m_eState == FOUND) {
            // The record belongs to the operation and is freed with it, so a callback that wants
            // it for longer must copy it.
            if (m_pCallback != nullptr) m_pCallback->LobbyUserFound(m_pRecord);
        } else if (m_iError != CANCELLED && m_pCallback != nullptr) {
            // CANCELLED is left out because OperationCancel has already told the callback; without
            // the test it would hear twice.
            m_pCallback->LobbyUserNotFound(m_Name.GetString(), m_iError);
        }
        return false;
    }

    void OperationCancel(Operation*) override {
        // This must come before the state changes: CancelOwnSearch does nothing once the state is
        // no longer IN_PROGRESS.
        CancelOwnSearch();
        m_iError = CANCELLED;
        m_eState = DONE;
        if (m_pCallback != nullptr) m_pCallback->LobbyUserNotFound(m_Name.GetString(), CANCELLED);
    }

  private:
    // The finder runs one search at a time: only one this operation started
    // and that has not answered is its own to cancel. A search that never
    // started (the finder was busy) or has ended leaves the finder alone,
    // which may hold another user's search by now.
    void CancelOwnSearch() {
        if (m_eState != IN_PROGRESS) return;
        if (LobbyFindUserRefT* finder = LookupFinder()) LobbyFindUserCancel(finder);
    }

    // The quiet counterpart of GetLobbyFindUserApi: a missing module or finder gives null without
    // a report, as can happen during teardown.
    static LobbyFindUserRefT* LookupFinder() {
        FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
        if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::RoomList)) return nullptr;
        auto* module = dynamic_cast<RoomListModule*>(facade->GetGroupModule(GroupModuleId::RoomList));
        return module != nullptr ? module->GetFinder() : nullptr;
    }

    static void OnResult(LobbyFindUserRefT*, const LobbyUserT* record, void* context) {
        auto* self = static_cast<LobbyFindUserOperation*>(context);
        // An answer that comes after the operation has ended is reported and dropped, so it cannot
        // overwrite the outcome.
        if (!QUIB_CHECK_AS(self->m_eState == IN_PROGRESS, "m_eState == IN_PROGRESS", "Lobby find user not in progress."))
            return;
        if (self->m_iError != NONE) {
            self->m_eState = DONE;
            return;
        }
        if (record == nullptr) {
            self->m_iError = NOT_FOUND;
            self->m_eState = DONE;
            return;
        }
        if (!QUIB_CHECK_AS(self->m_pRecord == nullptr, "m_pUserRecord == NULL", "Already allocated a user.  Memory leak!"))
            return;
        self->m_pRecord = static_cast<LobbyUserT*>(self->m_pMemory->MemoryAllocate(sizeof(LobbyUserT), __FILE__, __LINE__, 0));
        // Failing to get memory for the copy is told to the callback as NOT_FOUND (3), the same as
        // a name without a match.
        if (self->m_pRecord == nullptr) {
            self->m_iError = NOT_FOUND;
            self->m_eState = DONE;
            return;
        }
        *self->m_pRecord = *record;
        self->m_eState = FOUND;
    }

    StringConcrete m_Name;
    OperationTargetLink<LobbyFindUserCallback> m_pCallback{this, nullptr};
    MemoryStrategy* m_pMemory;
    State m_eState = IN_PROGRESS;
    int32_t m_iError = NONE;
    LobbyUserT* m_pRecord = nullptr;
};

}  // namespace

// Gives null, after a failed check is reported, when the facade, the room-list module or its
// finder is absent. The operation turns that null into the SETUP error.
LobbyFindUserRefT* GetLobbyFindUserApi() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    RoomListModule* module = nullptr;
    if (facade != nullptr && facade->IsGroupModuleAvailable(GroupModuleId::RoomList))
        module = dynamic_cast<RoomListModule*>(facade->GetGroupModule(GroupModuleId::RoomList));
    LobbyFindUserRefT* finder = module != nullptr ? module->GetFinder() : nullptr;
    QUIB_CHECK_AS(finder != nullptr, "m_pUnsuspendingModules != NULL && m_pLobbyFindUserApi != NULL",
                  "Attempt to use m_pUnsuspendingModules from m_pLobbyFindUserApi while either is NULL.");
    return finder;
}

Operation* LobbyConcrete::FindUser(const char* name, LobbyFindUserCallback* callback) {
    auto* operation = new (__FILE__, __LINE__, 0, m_pMemory) LobbyFindUserOperation(name, callback, m_pMemory);
    OperationManager* manager = GetOperationManager();
    if (operation == nullptr || manager == nullptr) return nullptr;
    AutoRelease(operation);
    return manager->CreateOperation(0, operation, m_pMemory);
}

}  // namespace Quib
