// The product update manager: the version question and the update's start.
#include "quib/productupdate/product_update_manager.h"

#include <cstdio>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/product_update_strategy.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/productupdate/product_update_info.h"
#include "quib/productupdate/product_update_strategy.h"

namespace Quib {

// The cast is unchecked: it relies on CreateManager, which InstallProductUpdateModule registers
// under this same module id and which builds exactly this type. Without a facade the result is
// null; otherwise the facade's answer is passed on as it is, so a caller tests for null before
// use.
ProductUpdateManagerConcrete* GetProductUpdateManager() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr) return nullptr;
    return static_cast<ProductUpdateManagerConcrete*>(facade->GetGroupModule(GroupModuleId::ProductUpdateManager));
}

namespace {
// The server's version of the product: its regional key, else the general
// one; empty when the server names none.
void ReadServerVersion(char* version, uint32_t size) {
    // Emptied first, so that the early return below leaves the caller an empty string and not an
    // unset buffer.
    version[0] = '\0';
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    if (configuration == nullptr) return;
    const char* region = facade->GetCoreGameParameters()->m_Client.m_pProductUpdateRegion;
    char key[64];
    // For a region "eu" the first key is "QUIB_PRODUCTUPDATE_VERSION_eu". A null region counts as
    // an empty one, and the general key takes over when the key built here does not exist.
    snprintf(key, sizeof key, "%s_%s", "QUIB_PRODUCTUPDATE_VERSION", region != nullptr ? region : "");
    if (!configuration->KeyExists(key)) snprintf(key, sizeof key, "%s", "QUIB_PRODUCTUPDATE_VERSION");
    configuration->GetString(key, "", version, size);
}
}  // namespace

// With no host strategy, or no version from the server, there is nothing to compare and the answer
// is that no update is required.
bool ProductUpdateManagerConcrete::IsUpdateRequired() {
    ProductUpdateStrategy* host = GetProductUpdateStrategy();
    if (host == nullptr) return false;
    char version[ProductUpdateInfo::kVersionSize];
    ReadServerVersion(version, sizeof version);
    if (version[0] == '\0') return false;
    return !host->IsCurrentVersion(version);
}

// The strategy and its operation share the persistent heap. The strategy goes to AutoRelease
// before the operation manager is looked up, so the null return for a missing manager has no
// clean-up of its own.
Operation* ProductUpdateManagerConcrete::StartUpdate(ProductUpdateObserver* observer) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* strategy = new (__FILE__, __LINE__, 0, persistent) ProductUpdateManagerStrategy(observer, persistent);
    if (!QUIB_CHECK(strategy != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    // The version goes in with the files, so that the product installed
    // tells the next login that it is current.
    char version[ProductUpdateInfo::kVersionSize];
    ReadServerVersion(version, sizeof version);
    strategy->GetInfo().SetVersion(version);
    OperationManager* manager = Quib::GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(ProductUpdateManagerStrategy::kTimeoutMs, strategy, persistent) : nullptr;
}

namespace {
Module* CreateManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) ProductUpdateManagerConcrete();
    return manager != nullptr ? AutoRelease(manager) : nullptr;
}
}  // namespace

void InstallProductUpdateModule() {
    SetGroupModuleFactory(GroupModuleId::ProductUpdateManager, GroupModuleFactory{&CreateManager});
}

}  // namespace Quib
