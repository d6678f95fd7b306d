// ExtensionBindingFacade: the base of every extension's binding facade. It
// is the extension's Extension (constructing it registers the facade with
// the binding layer's facade, which must exist first), embeds the
// extension's service by value, and makes the extension's adaptor when the
// binding layer creates its adaptors (Register: a new Adaptor paired with
// the service and added to the binding layer's list).
//
// Destruction, in this order: the derived class's trace, its adaptor taken
// off the runtime and the list (Unregister: only when the service holds
// one), the service (whose destructor terminates it and drops the adaptor),
// then the Extension, which unregisters the facade.
//
// The singleton statics: the facade is made from the SDK's persistent heap
// with the creator's file and line and freed through the same heap; create
// checks nothing, destroy does nothing without an instance, and the
// accessor answers the instance or null:
//
//     static void CreateFacade() { CreateSingleton(__FILE__, __LINE__); }
//     static void DestroyFacade() { DestroySingleton(); }
//     static QuibCareerFacadeConcrete* GetInstance() { return GetSingleton(); }
//
// Game's thread only.
#pragma once

#include <new>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quibinterface/common/extension.h"

template <class Self, class Service, class Adaptor>
class ExtensionBindingFacade : public Extension {
  public:
    Service& GetService() { return m_Service; }

  protected:
    ExtensionBindingFacade() = default;
    ~ExtensionBindingFacade() override { Unregister(); }

    void Register() override {
        Adaptor* adaptor = new Adaptor();
        QUIB_CHECK_AS(adaptor == nullptr || Adaptor::s_pInstance == adaptor, "Adaptor::s_pInstance == adaptor",
                      "The adaptor does not start with its ExtensionAdaptor base.");
        RegisterAdaptor(adaptor, &m_Service);
    }
    void Unregister() override { UnregisterAdaptor(&m_Service); }

    static void CreateSingleton(const char* file, int line) {
        Quib::MemoryStrategy* strategy = Quib::GetPersistentMemoryStrategy();
        if (strategy == nullptr) return;
        void* block = strategy->MemoryAllocate(sizeof(Self), file, line, 0);
        if (block == nullptr) return;
        s_pStrategy = strategy;
        s_pInstance = ::new (block) Self();
    }
    static void DestroySingleton() {
        Self* instance = s_pInstance;
        if (instance == nullptr) return;
        Quib::MemoryStrategy* strategy = s_pStrategy;
        s_pInstance = nullptr;
        s_pStrategy = nullptr;
        instance->~Self();
        strategy->MemoryDeallocate(instance);
    }
    static Self* GetSingleton() { return s_pInstance; }

    Service m_Service;

  private:
    static inline Self* s_pInstance = nullptr;
    static inline Quib::MemoryStrategy* s_pStrategy = nullptr;
};
