#include "quib/extensions/common/extension_network.h"

#include "quib/core/facade/facade.h"

namespace Quib {

LobbyApiRefT* GetExtensionLobbyApi() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetLobbyApi() : nullptr;
}

}  // namespace Quib
