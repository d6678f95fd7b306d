// The gamecast's binding facade; see quib_gamecast_facade_concrete.h.
#include "quibinterface/extensions/gamecast/quib_gamecast_facade_concrete.h"

#include "quib/core/base/debug_report.h"

// Creates and destroys the single instance that ties the gamecast service to its script adaptor.
// The methods here add only trace lines; the singleton handling and the building of both parts are
// left to the base ExtensionBindingFacade.
void QuibGamecastFacadeConcrete::CreateFacade() {
    Quib::PrintText("[Gamecast][Interface Facade] CreateFacade");
    CreateSingleton(__FILE__, __LINE__);
}

void QuibGamecastFacadeConcrete::DestroyFacade() {
    Quib::PrintText("[Gamecast][Interface Facade] DestroyFacade");
    DestroySingleton();
}

QuibGamecastFacadeConcrete::QuibGamecastFacadeConcrete() {
    Quib::PrintText("[Gamecast][Interface Facade] Constructor");
}

QuibGamecastFacadeConcrete::~QuibGamecastFacadeConcrete() {
    Quib::PrintText("[Gamecast][Interface Facade] Destructor");
}
