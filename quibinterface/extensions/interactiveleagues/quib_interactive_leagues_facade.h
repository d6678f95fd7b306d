// The binding facade of interactive leagues: the extension that embeds the
// interactive-leagues service and makes "QUIB_ILAdaptor".
#pragma once

#include "quibinterface/extensions/common/extension_binding_facade.h"
#include "quibinterface/extensions/interactiveleagues/interactive_leagues_adaptor.h"
#include "quibinterface/extensions/interactiveleagues/interactive_leagues_impl.h"

// The virtual destructor allows deletion through this base.
class QuibInteractiveLeaguesFacade {
  public:
    virtual ~QuibInteractiveLeaguesFacade() = default;
};

// The binding base is given the service and adaptor types and supplies the singleton functions
// wrapped below.
class QuibInteractiveLeaguesFacadeConcrete final
    : public QuibInteractiveLeaguesFacade,
      public ExtensionBindingFacade<QuibInteractiveLeaguesFacadeConcrete, CInteractiveLeagues, InteractiveLeaguesAdaptor> {
  public:
    // The file and line macros expand here, so creation is recorded against this header and not
    // against the caller.
    static void CreateFacade() { CreateSingleton(__FILE__, __LINE__); }
    static void DestroyFacade() { DestroySingleton(); }
    static QuibInteractiveLeaguesFacadeConcrete* GetInstance() { return GetSingleton(); }
    ~QuibInteractiveLeaguesFacadeConcrete() override;
};
