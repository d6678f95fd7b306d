/*
 * Runs the career's share of the lobby setup, then hands out cached statbooks and the objects
 * built on them. The lobby setup starts the participant, which calls StartLobbySetup; the
 * operation made there polls the view download and reports back to the manager, which answers the
 * stored callback. The statbook list is created only after a download that brought at least one
 * view, so until then GetStatbook and the creators that use it return null.
 */
#include "quib/extensions/career/career_manager_concrete.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/extensions/career/career_compare_concrete.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/extensions/career/career_spreadsheet_concrete.h"
#include "quib/extensions/career/career_statbook_concrete.h"
#include "quib/extensions/career/career_trophies_concrete.h"
#include "quib/extensions/career/career_user_actions.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/lobby/lobby_setup.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// The participant is its own counted object: the lobby setup holds it
// while a setup runs, and the manager clears its back pointer on the way out.
class CareerLobbySetupParticipant final : public LobbySetupParticipant {
  public:
    explicit CareerLobbySetupParticipant(CareerManagerConcrete* manager) : m_pManager(manager) {}
    // Null means that nothing was started, because the manager is gone or could not create the
    // operation.
    Operation* Start(LobbySetupCallback* callback) override {
        return m_pManager != nullptr ? m_pManager->StartLobbySetup(callback) : nullptr;
    }
    void Detach() { m_pManager = nullptr; }

  private:
    CareerManagerConcrete* m_pManager;
};

// Polls one download of the career views, which its constructor already starts. The result of that
// start is kept and acted on in OperationProcess, because during construction the manager has not
// stored the operation yet.
class CareerViewsOperation final : public NetworkOperationStrategy {
  public:
    CareerViewsOperation(LobbyStatbookRefT* statbook, CareerManagerConcrete* manager)
        : m_pStatbook(statbook), m_pManager(this, manager), m_iFetchResult(LobbyStatbookFetchViewInfo(statbook)) {}

    bool OperationProcess(Operation*) override {
        // A cleared link means the manager is gone, and the statbook with it, so this test must
        // come before the status is read.
        if (!m_bRunning || m_pManager == nullptr) return false;
        if (m_iFetchResult != 0) {
            QUIB_FAIL("false", "Unable to download career views.");
            return Finish(false);
        }
        const int32_t status = LobbyStatbookViewInfoStatus(m_pStatbook);
        // Status 0 is still pending and keeps the operation going; a positive status ends it as a
        // success, a negative one as a failure.
        if (status == 0) return true;
        return Finish(status > 0);
    }
    void OperationTimeout(Operation*) override { Finish(false); }
    // The manager's destructor answers the callback itself before it cancels, so there is nothing
    // left to report.
    void OperationCancel(Operation*) override {}

  private:
    // Flag and link are cleared before the manager is called, so a timeout or another process call
    // arriving during or after the report cannot report twice. The result is false in every case,
    // which lets OperationProcess return it directly.
    bool Finish(bool success) {
        m_bRunning = false;
        CareerManagerConcrete* manager = m_pManager;
        m_pManager = nullptr;
        if (manager != nullptr) {
            if (success)
                manager->ViewsDownloaded();
            else
                manager->ViewsFailed();
        }
        return false;
    }

    LobbyStatbookRefT* m_pStatbook;  // the manager's: untouched once the link clears
    OperationTargetLink<CareerManagerConcrete> m_pManager;
    int32_t m_iFetchResult;
    bool m_bRunning = true;
};

// Null when there is no career facade; the callers then fall back to their own defaults.
const CareerGameParameters* Parameters() {
    CareerFacadeConcrete* facade = CareerFacadeConcrete::GetInstance();
    return facade != nullptr ? facade->GetCareerGameParameters() : nullptr;
}

// The object comes back autoreleased, so whoever wants to keep it must take a reference, as the
// manager's RefPtr members and its lists do. Null when the allocation failed.
template <class T, class... Args>
T* NewCareerObject(const char* file, int line, Args... args) {
    T* object = new (file, line, 0, GetDefaultMemoryStrategy()) T(args...);
    return object != nullptr ? AutoRelease(object) : nullptr;
}

}  // namespace

CareerManagerConcrete::CareerManagerConcrete() : m_Views(kMaxViews, GetDefaultMemoryStrategy()) {
    const CareerGameParameters* parameters = Parameters();
    m_uMaxStatbooks = parameters != nullptr ? parameters->m_uCareerParametersMaxStatbooks : 8;
    m_pLobbyStatbook = LobbyStatbookCreate(GetExtensionLobbyApi(), 1);
    QUIB_CHECK(m_pLobbyStatbook != NULL, "LobbyStatbookCreate failed.");
    m_pParticipant = NewCareerObject<CareerLobbySetupParticipant>(__FILE__, __LINE__, this);
    // Registered only after the lobby statbook exists, because a setup started through the
    // participant hands that statbook to the download.
    if (m_pParticipant != nullptr) RegisterWithLobbySetup(m_pParticipant);
    AddActions();
}

CareerManagerConcrete::~CareerManagerConcrete() {
    if (QUIB_CHECK(m_pLobbyStatbook != NULL, "LobbyStatbook has not been created.")) {
        LobbyStatbookDestroy(m_pLobbyStatbook);
        m_pLobbyStatbook = nullptr;
    }
    RemoveActions();
    // The cast holds because the constructor stores no other kind of participant.
    if (m_pParticipant != nullptr) static_cast<CareerLobbySetupParticipant*>(m_pParticipant.Get())->Detach();
    if (m_pLobbySetupOperation != nullptr) {
        QUIB_CHECK(m_pLobbySetupCallback != NULL, "Callback has already been cleared");
        // The local reference keeps the operation alive through the callback and the cancel after
        // the member was cleared. A setup still running is thus answered with a failure and not
        // left waiting.
        RefPtr<Operation> operation = m_pLobbySetupOperation;
        LobbySetupCallback* callback = m_pLobbySetupCallback;
        m_pLobbySetupOperation = nullptr;
        m_pLobbySetupCallback = nullptr;
        if (callback != nullptr) callback->LobbySetupStrategyComplete(operation, false);
        operation->Cancel();
    }
    m_Views.RemoveAllElements();
    m_pStatbooks = nullptr;
}

// Without parameters both actions are added. Entries left null are skipped.
void CareerManagerConcrete::AddActions() {
    const CareerGameParameters* parameters = Parameters();
    const bool viewCareer = parameters == nullptr || parameters->m_bAddViewCareerToActionPop != 0;
    const bool viewCompare = parameters == nullptr || parameters->m_bAddViewCompareToActionPop != 0;
    CreateCareerUserActions(m_pActions, viewCareer, viewCompare);
    if (UserManager* users = GetUserManager())
        for (RefPtr<UserAction>& action : m_pActions)
            if (action != nullptr) users->AddUserAction(action);
}

// The references are dropped even when the user manager no longer exists.
void CareerManagerConcrete::RemoveActions() {
    UserManager* users = GetUserManager();
    for (RefPtr<UserAction>& action : m_pActions) {
        if (action != nullptr && users != nullptr) users->RemoveUserAction(action);
        action = nullptr;
    }
}

Operation* CareerManagerConcrete::StartLobbySetup(LobbySetupCallback* callback) {
    QUIB_CHECK(m_pLobbySetupCallback == NULL, "Operation already started.");
    QUIB_CHECK(m_pLobbySetupOperation == NULL, "Operation already started.");
    // Every failing path below clears the callback again, so after a null result both members are
    // empty and a later setup can start.
    m_pLobbySetupCallback = callback;
    auto* views = NewCareerObject<CareerViewsOperation>(__FILE__, __LINE__, m_pLobbyStatbook, this);
    OperationManager* operations = GetOperationManager();
    if (views == nullptr || operations == nullptr) {
        m_pLobbySetupCallback = nullptr;
        return nullptr;
    }
    m_pLobbySetupOperation = operations->CreateOperation(0, views, nullptr);
    if (m_pLobbySetupOperation == nullptr) m_pLobbySetupCallback = nullptr;
    // The caller gets a plain pointer; the manager's reference holds the operation until the setup
    // is answered.
    return m_pLobbySetupOperation;
}

// A download without views is reported but still completes the setup as a success. No statbook
// list is made then, so GetStatbook has no room to offer.
void CareerManagerConcrete::ViewsDownloaded() {
    const int32_t iNumViews = LobbyStatbookViewCount(m_pLobbyStatbook);
    QUIB_CHECK(iNumViews > 0, "No Career views defined.");
    if (iNumViews > 0) {
        for (int32_t i = 0; i < iNumViews; ++i) {
            const LobbyStatbookViewInfoT* pViewInfo = LobbyStatbookViewInfo(m_pLobbyStatbook, i);
            if (!QUIB_CHECK(pViewInfo != NULL, "Career view is NULL.")) continue;
            // Views beyond the list's room are reported by the list and left out.
            if (m_Views.GetNumberOfElements() >= kMaxViews) {
                QUIB_FAIL("false", "You cannot insert into a list that is full.");
                break;
            }
            if (CareerView* view = NewCareerObject<CareerView>(__FILE__, __LINE__, pViewInfo)) m_Views.AddElement(view);
        }
        // A fresh list replaces an earlier one, so statbooks cached before a repeated setup are no
        // longer found. Its capacity is the limit GetStatbook tests against.
        m_pStatbooks = NewCareerObject<List<CareerStatbookConcrete>>(__FILE__, __LINE__, m_uMaxStatbooks,
                                                                       GetDefaultMemoryStrategy());
    }
    ViewsFailedOrDone(true);
}

void CareerManagerConcrete::ViewsFailed() { ViewsFailedOrDone(false); }

// Both members are emptied before the callback runs, so a new setup started from inside it finds
// no old one. The local reference keeps the operation valid for the call.
void CareerManagerConcrete::ViewsFailedOrDone(bool success) {
    RefPtr<Operation> operation = m_pLobbySetupOperation;
    LobbySetupCallback* callback = m_pLobbySetupCallback;
    m_pLobbySetupCallback = nullptr;
    m_pLobbySetupOperation = nullptr;
    if (callback != nullptr) callback->LobbySetupStrategyComplete(operation, success);
}

uint32_t CareerManagerConcrete::GetCachedStatbookCount() const {
    return m_pStatbooks != nullptr ? m_pStatbooks->GetNumberOfElements() : 0;
}

// Returns the cached statbook with this name and slot count, or creates and caches one. Both must
// match: the same name with 2 and with 4 slots takes two entries. A null name counts as "".
CareerStatbookConcrete* CareerManagerConcrete::GetStatbook(const char* statbook, uint32_t slots) {
    const char* name = statbook != nullptr ? statbook : "";
    const uint32_t count = GetCachedStatbookCount();
    for (uint32_t i = 0; i < count; ++i) {
        CareerStatbookConcrete* entry = m_pStatbooks->GetElementAt(i);
        if (strcmp(entry->GetName(), name) == 0 && entry->GetNumSlots() == slots) return entry;
    }
    // Nothing is evicted. With a limit of 8, a count of 7 still gives index 7, while a count of 8
    // gives -1 and the request is refused. The index only tells whether there is room; the element
    // is appended.
    const int32_t iInsertIndex = m_pStatbooks != nullptr && count < m_uMaxStatbooks ? int32_t(count) : -1;
    if (!QUIB_CHECK(iInsertIndex != -1, "No room available.")) return nullptr;
    NetworkMemoryGroup group(kNetMemGroupDefault);
    CareerStatbookConcrete* created = NewCareerObject<CareerStatbookConcrete>(__FILE__, __LINE__, name, slots);
    // The list's reference is what keeps the statbook beyond the autorelease. After a failed
    // allocation the cache is unchanged and null is returned.
    if (created != nullptr) m_pStatbooks->AddElement(created);
    return created;
}

// Each call makes a new spreadsheet, but those with equal name and slot count share one cached
// statbook, and so its slots and loaded data. The dynamic layout and compare creators work the
// same way.
CareerSpreadsheetConcrete* CareerManagerConcrete::CreateSpreadsheet(const char* statbook, uint32_t slots) {
    CareerStatbookConcrete* cached = GetStatbook(statbook, slots);
    return cached != nullptr ? NewCareerObject<CareerSpreadsheetConcrete>(__FILE__, __LINE__, cached) : nullptr;
}

CareerDynamicLayoutConcrete* CareerManagerConcrete::CreateDynamicLayout(const char* statbook, uint32_t slots) {
    CareerStatbookConcrete* cached = GetStatbook(statbook, slots);
    return cached != nullptr ? NewCareerObject<CareerDynamicLayoutConcrete>(__FILE__, __LINE__, cached) : nullptr;
}

CareerCompareConcrete* CareerManagerConcrete::CreateCompare(const char* statbook, uint32_t slots) {
    CareerStatbookConcrete* cached = GetStatbook(statbook, slots);
    return cached != nullptr ? NewCareerObject<CareerCompareConcrete>(__FILE__, __LINE__, cached) : nullptr;
}

// Takes no statbook, so it does not depend on the list or its limit.
CareerTrophiesConcrete* CareerManagerConcrete::CreateTrophies() {
    return NewCareerObject<CareerTrophiesConcrete>(__FILE__, __LINE__);
}

}  // namespace Quib
