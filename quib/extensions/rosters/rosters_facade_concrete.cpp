// The rosters' SDK facade; see rosters_facade_concrete.h.
#include "quib/extensions/rosters/rosters_facade_concrete.h"

#include "quib/core/facade/facade.h"
#include "quib/extensions/common/extension_facade_singleton.h"

namespace Quib {

// Ties the one rosters facade to the SDK facade's state changes: construction registers the
// instance and subscribes it as an observer, and destruction undoes both. The manager comes and
// goes through CreateManager and ReleaseManager, so callers get null while there is none.
void RostersFacadeConcrete::CreateFacade() {
    CreateExtensionFacade<RostersFacadeConcrete>(s_pInstance, "RostersFacadeConcrete", __FILE__, __LINE__);
}

void RostersFacadeConcrete::DestroyFacade() { DestroyExtensionFacade(s_pInstance, "RostersFacadeConcrete"); }

RostersFacadeConcrete* RostersFacadeConcrete::GetInstance() {
    return GetExtensionFacade(s_pInstance, "RostersFacadeConcrete", "RostersFacade");
}

RostersFacadeConcrete::RostersFacadeConcrete() {
    CheckSingletonConstruct(s_pInstance);
    s_pInstance = this;
    // The SDK facade is used without a test, so it must exist before this object is made.
    Facade::GetInstance()->AddStateObserver(this);
}

RostersFacadeConcrete::~RostersFacadeConcrete() {
    CheckSingletonDestruct(s_pInstance, this);
    // By now the SDK facade may be gone, and then there is nothing to unsubscribe from.
    if (Facade::IsQuibAvailable()) Facade::GetInstance()->RemoveStateObserver(this);
    if (s_pInstance == this) s_pInstance = nullptr;
    // The manager goes with the RefPtr, after the instance is cleared.
}

void RostersFacadeConcrete::CreateManager() {
    m_pManager = NewExtensionManager<RostersManagerConcrete>(__FILE__, __LINE__);
}

}  // namespace Quib
