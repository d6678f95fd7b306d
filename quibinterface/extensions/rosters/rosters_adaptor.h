// The script face of IRosters: "QUIB_RostersAdaptor", seen in Front End only.
#pragma once

#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/extensions/rosters/i_rosters.h"

class RostersAdaptor final : public ExtensionAdaptor<RostersAdaptor, IRosters> {
  public:
    static constexpr const char kServiceInterfaceName[] = "IRosters";
    static constexpr int32_t kMemberCount = 6;

    RostersAdaptor() : ExtensionAdaptor(kMemberCount) {}
    const char* GetExtObjectName() override { return "QUIB_RostersAdaptor"; }
    void RegisterMethods() override;
};
