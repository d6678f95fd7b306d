/*
 * Manages the single career facade and ties it to the SDK facade's state changes. Construction
 * publishes the instance, collects the host's parameters once and then starts observing;
 * destruction stops observing before it lets go of the manager.
 */
#include "quib/extensions/career/career_facade_concrete.h"

#include "quib/core/facade/facade.h"
#include "quib/core/netlib/network_library.h"
#include "quib/extensions/common/extension_facade_singleton.h"

namespace Quib {

CareerFacadeConcrete* CareerFacadeConcrete::s_pInstance = nullptr;

void CareerFacadeConcrete::CreateFacade() {
    CreateExtensionFacade(s_pInstance, "CareerFacadeConcrete", __FILE__, __LINE__);
}

void CareerFacadeConcrete::DestroyFacade() { DestroyExtensionFacade(s_pInstance, "CareerFacadeConcrete"); }

CareerFacadeConcrete* CareerFacadeConcrete::GetInstance() {
    return GetExtensionFacade(s_pInstance, "CareerFacadeConcrete", "CareerFacade");
}

CareerFacadeConcrete::CareerFacadeConcrete() {
    CheckSingletonConstruct(s_pInstance);
    // Published before the host is called, so code reached from there can already find the
    // instance.
    s_pInstance = this;
    // Without a host facade the parameters keep their defaults.
    if (CareerGameFacade* game = CareerGameFacade::GetInstance()) game->FillCareerGameParameters(m_GameParameters);
    m_GameParameters.Print();
    m_GameParameters.Validate();
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

CareerFacadeConcrete::~CareerFacadeConcrete() {
    CheckSingletonDestruct(s_pInstance, this);
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    m_pManager = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

void CareerFacadeConcrete::CreateManager() {
    // The group stays open until the function returns, so it also covers the manager's
    // constructor, which creates the lobby statbook.
    NetworkMemoryGroup group(kNetMemGroupDefault);
    m_pManager = NewExtensionManager<CareerManagerConcrete>(__FILE__, __LINE__);
}

}  // namespace Quib
