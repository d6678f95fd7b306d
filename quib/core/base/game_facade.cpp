// The game facade's instance pointer and the SDK's accessors for its slots.
#include "quib/core/base/game_facade.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {

GameFacade* gInstance = nullptr;

}  // namespace

GameFacade::GameFacade() {
    QUIB_CHECK_AS(gInstance == nullptr, "gInstance == NULL",
                  "Attempt to create singleton when it is already active.");
    gInstance = this;
}

GameFacade::~GameFacade() {
    if (gInstance == this) gInstance = nullptr;
}

GameFacade* GameFacade::GetInstance() { return gInstance; }

DebugStrategy* GetDebugStrategy() { return gInstance != nullptr ? gInstance->GetDebugStrategy() : nullptr; }

MemoryStrategy* GetDefaultMemoryStrategy() {
    return gInstance != nullptr ? gInstance->GetDefaultMemoryStrategy() : nullptr;
}

MemoryStrategy* GetPersistentMemoryStrategy() {
    return gInstance != nullptr ? gInstance->GetPersistentMemoryStrategy() : nullptr;
}

}  // namespace Quib
