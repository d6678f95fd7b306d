// The facade's statics: creation, destruction and the instance.
#include "quib/core/facade/facade.h"

#include <new>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/facade/facade_concrete.h"

namespace Quib {

Facade::Facade() : m_ProcessObservers(kProcessObserverCapacity, GetPersistentMemoryStrategy()) {}

Facade::~Facade() = default;

void Facade::CreateFacade() {
    if (!QUIB_CHECK_AS(GetInstance() == NULL, "s_pInstance == NULL", "Can't create an instance when one exists."))
        return;
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    if (!QUIB_CHECK(persistent != NULL, kNullObjectMessage)) return;
    void* block = AllocateFrom(persistent, sizeof(FacadeConcrete), __FILE__, __LINE__, 0);
    if (!QUIB_CHECK(block != NULL, "The facade could not be allocated.")) return;
    // The constructor makes it the instance; the rest needs the instance.
    // A start-up that could not get everything it builds (the state machine,
    // a module group, the login slot...) leaves no facade: half-built, the
    // SDK would carry on without parts that nothing later checks for.
    const uint32_t refusedBefore = GetRefusedAllocationCount();
    FacadeConcrete* facade = ::new (block) FacadeConcrete();
    facade->Initialize();
    if (!QUIB_CHECK(GetRefusedAllocationCount() == refusedBefore,
                    "The facade could not be started: memory was refused."))
        DestroyFacade();
}

void Facade::DestroyFacade() {
    Facade* instance = GetInstance();
    if (!QUIB_CHECK_AS(instance != NULL, "s_pInstance != NULL", "Can't destroy an instance that doesn't exist."))
        return;
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    instance->~Facade();
    // The game facade must outlive the SDK's; without it the block is lost
    // rather than freed through nothing.
    if (QUIB_CHECK(persistent != NULL, kNullObjectMessage)) persistent->MemoryDeallocate(instance);
}

Facade* Facade::GetInstance() { return FacadeConcrete::GetInstanceConcrete(); }

bool Facade::IsQuibAvailable() { return GetInstance() != nullptr; }

bool Facade::IsSameUser(const char* name1, const char* name2) {
    if (name1 == nullptr || name2 == nullptr) return name1 == name2;
    return LobbyNameCmp(name1, name2) == 0;
}

}  // namespace Quib
