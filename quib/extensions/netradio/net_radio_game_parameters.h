// The net radio's game parameters, filled by the host. A field whose bits
// are all set was not filled.
#pragma once

#include <cstdint>

#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/gameparams/game_param.h"

namespace Quib {

struct NetRadioGameParameters {
    NetRadioGameParameters() = default;
    virtual ~NetRadioGameParameters() = default;

    // MODULE_PERSISTENT keeps one module from Suspended on; MODULE_SUSPENDED
    // makes a new one for every stay at Passive or Front End.
    int32_t m_eModulePersistenceNetRadio = MODULE_SUSPENDED;
    // Stream the content through a virtual drive instead of downloading it.
    GameParamBool m_bUseStream = 0;
};

}  // namespace Quib
