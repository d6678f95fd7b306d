// The rosters' binding facade: the CRosters service and, once the binding
// layer creates its adaptors, the "QUIB_RostersAdaptor" adaptor.
#pragma once

#include "quibinterface/extensions/common/extension_binding_facade.h"
#include "quibinterface/extensions/rosters/c_rosters.h"
#include "quibinterface/extensions/rosters/rosters_adaptor.h"

class QuibRostersFacadeConcrete final
    : public ExtensionBindingFacade<QuibRostersFacadeConcrete, CRosters, RostersAdaptor> {
  public:
    static void CreateFacade() { CreateSingleton(__FILE__, __LINE__); }
    static void DestroyFacade() { DestroySingleton(); }
    static QuibRostersFacadeConcrete* GetInstance() { return GetSingleton(); }

    ~QuibRostersFacadeConcrete() override;
};
