// The host's single object that serves the SDK everything it needs of the
// game: the debug sinks, the heaps, the product's parameters and the
// per-module strategies. The host's implementation records itself as the
// instance on construction. The slots keep this order, which the host relies
// on; the strategies behind slots 6 to 14 belong to the modules that use them.
#pragma once

namespace Quib {

class CoreGameParametersClient;
class DebugManagerStrategy;
class DebugStrategy;
class LobbyStrategy;
class MemoryStrategy;
class ProductUpdateStrategy;
class ResourceStrategy;
class SettingStrategy;
class SpreadsheetStrategy;
class StatsStrategy;
class TelemetryStrategy;
class WebMediaStrategy;
class WebOfferStrategy;

class GameFacade {
  public:
    GameFacade();

    // The instance, or null before the host made one.
    static GameFacade* GetInstance();

    // Sets every field of the client part; a field left unset fails validation.
    virtual void FillGameParameters(CoreGameParametersClient& parameters) = 0;
    virtual DebugStrategy* GetDebugStrategy() = 0;
    virtual DebugManagerStrategy* GetDebugManagerStrategy() = 0;
    // Bound to the network memory group 'mdef'.
    virtual MemoryStrategy* GetDefaultMemoryStrategy() = 0;
    // Bound to 'mper'; the collector and long-lived modules live there.
    virtual MemoryStrategy* GetPersistentMemoryStrategy() = 0;
    virtual MemoryStrategy* GetWebOfferMemoryStrategy() = 0;
    virtual LobbyStrategy* GetLobbyStrategy() { return nullptr; }
    virtual ProductUpdateStrategy* GetProductUpdateStrategy() { return nullptr; }
    virtual ResourceStrategy* GetResourceStrategy() = 0;
    virtual SpreadsheetStrategy* GetSpreadsheetStrategy() = 0;
    virtual StatsStrategy* GetStatsStrategy() = 0;
    virtual TelemetryStrategy* GetTelemetryStrategy() = 0;
    virtual SettingStrategy* GetSettingStrategy() = 0;
    virtual WebOfferStrategy* GetWebOfferStrategy() = 0;
    virtual WebMediaStrategy* GetWebMediaStrategy() { return nullptr; }
    virtual ~GameFacade();

    GameFacade(const GameFacade&) = delete;
    GameFacade& operator=(const GameFacade&) = delete;
};

// The slots through the instance; null when there is no game facade yet.
DebugStrategy* GetDebugStrategy();
DebugManagerStrategy* GetDebugManagerStrategy();
MemoryStrategy* GetDefaultMemoryStrategy();
MemoryStrategy* GetPersistentMemoryStrategy();
MemoryStrategy* GetWebOfferMemoryStrategy();
LobbyStrategy* GetLobbyStrategy();
ProductUpdateStrategy* GetProductUpdateStrategy();
ResourceStrategy* GetResourceStrategy();
SpreadsheetStrategy* GetSpreadsheetStrategy();
StatsStrategy* GetStatsStrategy();
TelemetryStrategy* GetTelemetryStrategy();
SettingStrategy* GetSettingStrategy();
WebOfferStrategy* GetWebOfferStrategy();
WebMediaStrategy* GetWebMediaStrategy();

}  // namespace Quib
