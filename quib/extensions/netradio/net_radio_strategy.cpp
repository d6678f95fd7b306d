// The registration of the host's net radio side.
#include "quib/extensions/netradio/net_radio_strategy.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {

NetRadioGameFacade* s_pNetRadioGameFacade = nullptr;

}  // namespace

NetRadioGameFacade* NetRadioGameFacade::GetInstance() { return s_pNetRadioGameFacade; }

NetRadioGameFacade::NetRadioGameFacade() {
    QUIB_CHECK(s_pNetRadioGameFacade == NULL, "Attempt to create singleton when it is already active.");
    s_pNetRadioGameFacade = this;
}

NetRadioGameFacade::~NetRadioGameFacade() {
    if (s_pNetRadioGameFacade == this) s_pNetRadioGameFacade = nullptr;
}

}  // namespace Quib
