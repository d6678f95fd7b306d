// The rosters' SDK facade: lives as long as the SDK facade and keeps a
// RostersManager while the SDK is between Unsuspending and Front End.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/common/extension_manager_observer.h"
#include "quib/extensions/rosters/rosters_manager.h"

namespace Quib {

class RostersFacade : public Module {
  public:
    ~RostersFacade() override = default;
    virtual RostersManager* GetRostersManager() = 0;
};

class RostersFacadeConcrete final : public RostersFacade, public ExtensionManagerObserver {
  public:
    // Made from the SDK's persistent strategy.
    static void CreateFacade();
    static void DestroyFacade();
    static RostersFacadeConcrete* GetInstance();
    // The instance or null, without a report.
    static RostersFacadeConcrete* GetInstanceIfAny() { return s_pInstance; }

    RostersFacadeConcrete();
    ~RostersFacadeConcrete() override;

    RostersManager* GetRostersManager() override { return m_pManager; }
    virtual RostersManager* GetRostersManagerConcrete() { return m_pManager; }

  protected:
    void CreateManager() override;
    void ReleaseManager() override { m_pManager = nullptr; }

  private:
    static inline RostersFacadeConcrete* s_pInstance = nullptr;

    RefPtr<RostersManager> m_pManager;
};

}  // namespace Quib
