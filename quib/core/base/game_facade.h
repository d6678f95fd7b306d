// The host's single object that serves the SDK its debug sink and heaps. Only
// the slots the SDK core uses so far are declared; the host's implementation
// records itself as the instance on construction.
#pragma once

namespace Quib {

class DebugStrategy;
class MemoryStrategy;

class GameFacade {
  public:
    GameFacade();
    virtual ~GameFacade();

    // The instance, or null before the host made one.
    static GameFacade* GetInstance();

    virtual DebugStrategy* GetDebugStrategy() = 0;
    // Bound to the network memory group 'mdef'.
    virtual MemoryStrategy* GetDefaultMemoryStrategy() = 0;
    // Bound to 'mper'; the collector and long-lived modules live there.
    virtual MemoryStrategy* GetPersistentMemoryStrategy() = 0;

    GameFacade(const GameFacade&) = delete;
    GameFacade& operator=(const GameFacade&) = delete;
};

// Null when there is no game facade yet.
DebugStrategy* GetDebugStrategy();
MemoryStrategy* GetDefaultMemoryStrategy();
MemoryStrategy* GetPersistentMemoryStrategy();

}  // namespace Quib
