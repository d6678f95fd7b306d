// What the SDK core needs to know of the SDK facade before the facade exists
// as a module: whether it is running, the modules it hands out (the debug
// manager, the operation manager, the lobby handle, the activity manager's
// network count) and its state memory strategy. The facade sets them; the
// core reads them. Every value may be null while the facade has none.
#pragma once

struct LobbyApiRefT;

namespace Quib {

class DebugManager;
class MemoryStrategy;
struct CoreGameParameters;
class Observable;
class OperationManager;

using ModuleLogFunction = void (*)(const char* moduleName, const char* text);

void SetQuibAvailable(bool available);
bool IsQuibAvailable();

// Null while the debug manager is unavailable.
void SetDebugManagerLog(ModuleLogFunction log);
ModuleLogFunction GetDebugManagerLog();

// The facade's debug manager, which every debug client registers with.
void SetDebugManager(DebugManager* manager);
DebugManager* GetDebugManager();

// The facade's operation manager, which runs every operation once per frame.
void SetOperationManager(OperationManager* manager);
OperationManager* GetOperationManager();

// The facade's lobby handle, through which lobby requests are sent.
void SetLobbyHandle(LobbyApiRefT* lobby);
LobbyApiRefT* GetLobbyHandle();

// Counts the life of every network strategy as network activity; the
// activity manager implements it.
class NetworkActivityListener {
  public:
    virtual void NetworkActivityBegin() = 0;
    virtual void NetworkActivityEnd() = 0;

  protected:
    ~NetworkActivityListener() = default;
};
void SetNetworkActivityListener(NetworkActivityListener* listener);
NetworkActivityListener* GetNetworkActivityListener();

// The facade's list of ProcessObservers (an ObserverList<ProcessObserver>),
// which modules join to hear of the end of every frame.
void SetProcessObservers(Observable* observers);
Observable* GetProcessObservers();

// The facade's core game parameters (client and server parts).
void SetCoreGameParameters(CoreGameParameters* parameters);
CoreGameParameters* GetCoreGameParameters();

// The persistent strategy below the Front End state, the default one in it.
// Until the facade names one, the game facade's persistent strategy.
void SetStateMemoryStrategy(MemoryStrategy* strategy);
MemoryStrategy* GetStateMemoryStrategy();

}  // namespace Quib
