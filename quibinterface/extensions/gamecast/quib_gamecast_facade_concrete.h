// The gamecast's binding facade: the CGamecast service and, once the binding
// layer creates its adaptors, the "QUIB_GamecastAdaptor" adaptor. It reads
// the SDK half's parameters, so the SDK half's facade must exist first.
#pragma once

#include "quibinterface/extensions/common/extension_binding_facade.h"
#include "quibinterface/extensions/gamecast/gamecast_adaptor.h"
#include "quibinterface/extensions/gamecast/gamecast_impl.h"

class QuibGamecastFacadeConcrete final
    : public ExtensionBindingFacade<QuibGamecastFacadeConcrete, CGamecast, GamecastAdaptor> {
  public:
    static void CreateFacade();
    static void DestroyFacade();
    static QuibGamecastFacadeConcrete* GetInstance() { return GetSingleton(); }

    QuibGamecastFacadeConcrete();
    ~QuibGamecastFacadeConcrete() override;
};
