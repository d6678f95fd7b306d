// CareerFacadeConcrete: the career's SDK half. It lives as long as the SDK
// facade (the host creates and destroys it), owns the career's game
// parameters (filled by the host's career game facade, then listed and
// checked) and, while the SDK is in states 6 to 8, the career manager.
// Game's thread only.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/extensions/career/career_game_parameters.h"
#include "quib/extensions/career/career_manager_concrete.h"
#include "quib/extensions/common/extension_manager_observer.h"

namespace Quib {

class CareerFacade : public Module {
  public:
    ~CareerFacade() override = default;
    virtual CareerManagerConcrete* GetCareerManager() = 0;
    virtual CareerGameParameters* GetCareerGameParameters() = 0;
};

class CareerFacadeConcrete final : public CareerFacade, public ExtensionManagerObserver {
  public:
    static void CreateFacade();
    static void DestroyFacade();
    // The instance; reported when there is none.
    static CareerFacadeConcrete* GetInstance();
    // The instance or null, without a report.
    static CareerFacadeConcrete* PeekInstance() { return s_pInstance; }

    CareerFacadeConcrete();
    ~CareerFacadeConcrete() override;

    CareerManagerConcrete* GetCareerManager() override { return m_pManager; }
    CareerGameParameters* GetCareerGameParameters() override { return &m_GameParameters; }
    CareerManagerConcrete* GetCareerManagerConcrete() { return m_pManager; }

  protected:
    // Inside the network library's memory group 'mdef'.
    void CreateManager() override;
    void ReleaseManager() override { m_pManager = nullptr; }

  private:
    static CareerFacadeConcrete* s_pInstance;

    RefPtr<CareerManagerConcrete> m_pManager;
    CareerGameParameters m_GameParameters;
};

}  // namespace Quib
