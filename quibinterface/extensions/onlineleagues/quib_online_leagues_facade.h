// The binding facade of online leagues: the extension that embeds the
// online-leagues service and makes "QUIB_OLAdaptor".
#pragma once

#include "quibinterface/extensions/common/extension_binding_facade.h"
#include "quibinterface/extensions/onlineleagues/online_leagues_adaptor.h"
#include "quibinterface/extensions/onlineleagues/online_leagues_impl.h"

class QuibOnlineLeaguesFacade {
  public:
    virtual ~QuibOnlineLeaguesFacade() = default;
};

class QuibOnlineLeaguesFacadeConcrete final
    : public QuibOnlineLeaguesFacade,
      public ExtensionBindingFacade<QuibOnlineLeaguesFacadeConcrete, COnlineLeagues, OLAdaptor> {
  public:
    static void CreateFacade() { CreateSingleton(__FILE__, __LINE__); }
    static void DestroyFacade() { DestroySingleton(); }
    static QuibOnlineLeaguesFacadeConcrete* GetInstance() { return GetSingleton(); }
    ~QuibOnlineLeaguesFacadeConcrete() override;
};
