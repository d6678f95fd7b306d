// The facade facts, set and read on the game's thread only.
#include "quib/core/base/facade_link.h"

#include "quib/core/base/game_facade.h"

namespace Quib {
namespace {

// Keeps one global per facade fact, written by its setter and handed back by its getter. Nothing
// here allocates, counts references or frees: a setter just overwrites the old pointer, so an
// object must be replaced or set to null here before it goes away. Until set, the getters answer
// null or false, except the state strategy's, which falls back on the game facade.
bool gQuibAvailable = false;
ModuleLogFunction gDebugManagerLog = nullptr;
DebugManager* gDebugManager = nullptr;
OperationManager* gOperationManager = nullptr;
LobbyApiRefT* gLobby = nullptr;
NetworkActivityListener* gNetworkActivity = nullptr;
MemoryStrategy* gStateStrategy = nullptr;
Observable* gProcessObservers = nullptr;
CoreGameParameters* gCoreGameParameters = nullptr;

}  // namespace

void SetQuibAvailable(bool available) { gQuibAvailable = available; }
bool IsQuibAvailable() { return gQuibAvailable; }
void SetDebugManagerLog(ModuleLogFunction log) { gDebugManagerLog = log; }
ModuleLogFunction GetDebugManagerLog() { return gDebugManagerLog; }
void SetDebugManager(DebugManager* manager) { gDebugManager = manager; }
DebugManager* GetDebugManager() { return gDebugManager; }
void SetOperationManager(OperationManager* manager) { gOperationManager = manager; }
OperationManager* GetOperationManager() { return gOperationManager; }
void SetLobbyHandle(LobbyApiRefT* lobby) { gLobby = lobby; }
LobbyApiRefT* GetLobbyHandle() { return gLobby; }
void SetNetworkActivityListener(NetworkActivityListener* listener) { gNetworkActivity = listener; }
NetworkActivityListener* GetNetworkActivityListener() { return gNetworkActivity; }
void SetProcessObservers(Observable* observers) { gProcessObservers = observers; }
Observable* GetProcessObservers() { return gProcessObservers; }
void SetCoreGameParameters(CoreGameParameters* parameters) { gCoreGameParameters = parameters; }
CoreGameParameters* GetCoreGameParameters() { return gCoreGameParameters; }
void SetStateMemoryStrategy(MemoryStrategy* strategy) { gStateStrategy = strategy; }

// The fallback is looked up on each call and not stored, so a strategy set later takes over at
// once and setting null brings the persistent one back.
MemoryStrategy* GetStateMemoryStrategy() {
    return gStateStrategy != nullptr ? gStateStrategy : GetPersistentMemoryStrategy();
}

}  // namespace Quib
