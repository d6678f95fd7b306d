// The ticker as a module of the Suspended group.
#include "quib/content/ticker/ticker.h"
#include "quib/core/facade/group_modules.h"

namespace Quib {
namespace {

Module* CreateTicker(MemoryStrategy* strategy, uint32_t) {
    auto* ticker = new (__FILE__, __LINE__, 0, strategy) TickerConcrete(strategy);
    return ticker != nullptr ? AutoRelease(static_cast<Ticker*>(ticker)) : nullptr;
}

void* TickerApiOf(Module* module) {
    return static_cast<TickerConcrete*>(static_cast<Ticker*>(module))->GetTickerApi();
}

}  // namespace

void InstallTickerModules() {
    GroupModuleFactory factory;
    factory.create = &CreateTicker;
    factory.networkHandle = &TickerApiOf;
    factory.buddyStatusText = &TickerConcrete::FormatBuddyStatus;
    SetGroupModuleFactory(GroupModuleId::Ticker, factory);
}

}  // namespace Quib
