// The game facade's instance pointer and the SDK's accessors for its slots.
#include "quib/core/base/game_facade.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {

// Records the host's facade object when it is constructed, forgets it when it is destroyed, and
// routes the free accessors to its virtual slots. Each accessor asks the facade again on every
// call, so nothing is cached here and a changed answer shows at once.
GameFacade* gInstance = nullptr;

// The call through the member pointer is still virtual, so it reaches the host's override.
template <class T>
T* Slot(T* (GameFacade::*slot)()) {
    return gInstance != nullptr ? (gInstance->*slot)() : nullptr;
}

}  // namespace

GameFacade::GameFacade() {
    QUIB_CHECK_AS(gInstance == nullptr, "gInstance == NULL",
                  "Attempt to create singleton when it is already active.");
    // The check above only reports, so the newest facade becomes the instance even while an older
    // one lives.
    gInstance = this;
}

GameFacade::~GameFacade() {
    // An older facade that was replaced must not clear the newer one's pointer.
    if (gInstance == this) gInstance = nullptr;
}

GameFacade* GameFacade::GetInstance() { return gInstance; }

DebugStrategy* GetDebugStrategy() { return Slot(&GameFacade::GetDebugStrategy); }
DebugManagerStrategy* GetDebugManagerStrategy() { return Slot(&GameFacade::GetDebugManagerStrategy); }
MemoryStrategy* GetDefaultMemoryStrategy() { return Slot(&GameFacade::GetDefaultMemoryStrategy); }
MemoryStrategy* GetPersistentMemoryStrategy() { return Slot(&GameFacade::GetPersistentMemoryStrategy); }
MemoryStrategy* GetWebOfferMemoryStrategy() { return Slot(&GameFacade::GetWebOfferMemoryStrategy); }
// Null as well when the host does not override this slot.
LobbyStrategy* GetLobbyStrategy() { return Slot(&GameFacade::GetLobbyStrategy); }
ProductUpdateStrategy* GetProductUpdateStrategy() { return Slot(&GameFacade::GetProductUpdateStrategy); }
ResourceStrategy* GetResourceStrategy() { return Slot(&GameFacade::GetResourceStrategy); }
SpreadsheetStrategy* GetSpreadsheetStrategy() { return Slot(&GameFacade::GetSpreadsheetStrategy); }
StatsStrategy* GetStatsStrategy() { return Slot(&GameFacade::GetStatsStrategy); }
TelemetryStrategy* GetTelemetryStrategy() { return Slot(&GameFacade::GetTelemetryStrategy); }
SettingStrategy* GetSettingStrategy() { return Slot(&GameFacade::GetSettingStrategy); }
WebOfferStrategy* GetWebOfferStrategy() { return Slot(&GameFacade::GetWebOfferStrategy); }
WebMediaStrategy* GetWebMediaStrategy() { return Slot(&GameFacade::GetWebMediaStrategy); }

}  // namespace Quib
