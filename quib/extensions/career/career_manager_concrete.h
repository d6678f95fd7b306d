// CareerManagerConcrete: the career's work while the SDK is in states 6 to
// 8. During the lobby setup of each rise to Unsuspending it downloads the
// list of career views (its lobby setup participant), then keeps a cache of
// statbooks by (name, slot count) that the presentation objects read; it
// adds its entries to the user action popups for its life.
// Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/statbookapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/settings/lobby_setting_storage.h"

namespace Quib {

class CareerCompareConcrete;
class CareerDynamicLayoutConcrete;
class CareerSpreadsheetConcrete;
class CareerStatbookConcrete;
class CareerTrophiesConcrete;
class UserAction;

// One view of the career: texts of the network library's view record.
class CareerView : public Base {
  public:
    explicit CareerView(const LobbyStatbookViewInfoT* info) : m_pInfo(info) {}
    virtual const char* GetName() { return m_pInfo->strName; }
    virtual const char* GetDescription() { return m_pInfo->strDescription; }
    virtual const char* GetStyle() { return m_pInfo->strStyle; }

  private:
    const LobbyStatbookViewInfoT* m_pInfo;
};

// A target: its views download holds it by a link and ends failed, telling
// nobody, when it goes.
class CareerManagerConcrete : public Base, public OperationTarget {
  public:
    static constexpr uint32_t kMaxViews = 10;
    static constexpr uint32_t kActionCount = 7;

    CareerManagerConcrete();
    ~CareerManagerConcrete() override;

    virtual List<CareerView>* GetViews() { return &m_Views; }
    virtual CareerSpreadsheetConcrete* CreateSpreadsheet(const char* statbook, uint32_t slots);
    virtual CareerDynamicLayoutConcrete* CreateDynamicLayout(const char* statbook, uint32_t slots);
    // The cached statbook, created on first use; null when the cache is
    // full or not there yet (no views downloaded).
    virtual CareerStatbookConcrete* GetStatbook(const char* statbook, uint32_t slots);
    virtual CareerCompareConcrete* CreateCompare(const char* statbook, uint32_t slots);
    virtual CareerTrophiesConcrete* CreateTrophies();

    // The lobby setup's step: starts the views download; answers its
    // operation, or null when it did not start.
    Operation* StartLobbySetup(LobbySetupCallback* callback);
    // The views download's outcome.
    void ViewsDownloaded();
    void ViewsFailed();

  private:
    void ViewsFailedOrDone(bool success);

  public:

    uint32_t GetCachedStatbookCount() const;
    bool HasStatbookCache() const { return m_pStatbooks != nullptr; }

  private:
    void AddActions();
    void RemoveActions();

    RefPtr<List<CareerStatbookConcrete>> m_pStatbooks;
    uint32_t m_uMaxStatbooks;
    LobbyStatbookRefT* m_pLobbyStatbook = nullptr;
    List<CareerView> m_Views;
    RefPtr<UserAction> m_pActions[kActionCount];
    RefPtr<LobbySetupParticipant> m_pParticipant;
    LobbySetupCallback* m_pLobbySetupCallback = nullptr;
    RefPtr<Operation> m_pLobbySetupOperation;
};

}  // namespace Quib
