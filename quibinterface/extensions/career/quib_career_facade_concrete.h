// QuibCareerFacadeConcrete: the career's binding facade. It embeds the
// career service and makes "QUIB_CareerAdaptor" when the binding layer
// creates its adaptors. The host creates it once the binding layer's facade
// exists and destroys it before that facade goes. Game's thread only.
#pragma once

#include "quibinterface/extensions/career/c_career.h"
#include "quibinterface/extensions/career/career_adaptor.h"
#include "quibinterface/extensions/common/extension_binding_facade.h"

class QuibCareerFacadeConcrete final
    : public ExtensionBindingFacade<QuibCareerFacadeConcrete, CCareer, CareerAdaptor> {
  public:
    static void CreateFacade();
    static void DestroyFacade();
    // The instance, or null.
    static QuibCareerFacadeConcrete* GetInstance();

    QuibCareerFacadeConcrete();
    ~QuibCareerFacadeConcrete() override;
};
