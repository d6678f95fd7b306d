#include "quib/extensions/common/extension_network.h"

#include "quib/core/base/facade_link.h"

namespace Quib {

// The handle the facade's Connected to ISP group made and published, the
// one every lobby request of the SDK goes through.
LobbyApiRefT* GetExtensionLobbyApi() { return GetLobbyHandle(); }

}  // namespace Quib
