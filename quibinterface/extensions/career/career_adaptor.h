// CareerAdaptor: the career's script adaptor, "QUIB_CareerAdaptor",
// registered in Front End only. Its 17 members call the career service;
// tables come back as fresh script arrays.
#pragma once

#include "quibinterface/extensions/career/i_career.h"
#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class CareerAdaptor final : public ExtensionAdaptor<CareerAdaptor, ICareer> {
  public:
    static constexpr const char kServiceInterfaceName[] = "ICareer";
    static constexpr int32_t kMemberCount = 17;

    CareerAdaptor() : ExtensionAdaptor(kMemberCount) {}

    const char* GetExtObjectName() override { return "QUIB_CareerAdaptor"; }
    void RegisterMethods() override;

    CSetStringVector m_Strings;
    CSetDataCollectionVector m_Objects;
};
