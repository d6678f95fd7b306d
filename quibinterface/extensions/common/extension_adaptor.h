// ExtensionAdaptor: the base of every extension's script adaptor. It is a
// singleton (s_pInstance, "Attempt to create singleton when it is already
// active." on a second one), registered with the runtime in Front End and
// in no other SDK state, so the scripts see an extension exactly while the
// SDK is in Front End; leaving Front End unregisters it and terminates its
// service (BaseOnlineAdaptor::OnUnregistered).
//
// Its member table starts with "InitializeAdaptor" (the extension's own, as
// its arguments differ) and "TerminateAdaptor", which every extension shares:
//
//     constexpr AdaptorMethod kMethods[] = {
//         {"InitializeAdaptor", InitializeAdaptor},
//         {"TerminateAdaptor", CareerAdaptor::TerminateAdaptor},
//         ...
//     };
//
// Self names its service interface for the reports:
//     static constexpr const char kServiceInterfaceName[] = "ICareer";
// Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/quib_service_base.h"

// "Attempt to terminate <Interface> when it isn't active." with the
// expression "s_pInstance->m_p<Interface> != NULL"; answers whether it held.
bool CheckExtensionServiceActive(bool active, const char* interfaceName);

template <class Self, class Service>
class ExtensionAdaptor : public BaseOnlineAdaptor {
  public:
    static inline Self* s_pInstance = nullptr;
    static Self* GetInstance() { return s_pInstance; }

    explicit ExtensionAdaptor(int32_t memberCount) : BaseOnlineAdaptor(memberCount) {
        AdaptorSingletonCreate(s_pInstance, SelfAddress());
        SetRegistrationModes(Quib::QUIB_STATE_NONE, Quib::QUIB_STATE_PASSIVE, ADAPTOR_REG_NEVER);
        SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
    }
    ~ExtensionAdaptor() override { AdaptorSingletonDestroy(s_pInstance, SelfAddress()); }

    void SetServiceInterface(QuibServiceBase* service) override {
        BaseOnlineAdaptor::SetServiceInterface(service);
        m_pService = static_cast<Service*>(service);
    }
    void ClearServiceInterface() override {
        BaseOnlineAdaptor::ClearServiceInterface();
        m_pService = nullptr;
    }

    // The adaptor's service, or null (with the report) when none is set.
    static Service* ActiveService() {
        Self* self = s_pInstance;
        Service* service = self != nullptr ? self->m_pService : nullptr;
        return CheckExtensionServiceActive(service != nullptr, Self::kServiceInterfaceName) ? service : nullptr;
    }

    // The shared script member "TerminateAdaptor".
    static KivValue* TerminateAdaptor(KivValue*, int32_t) {
        if (Service* service = ActiveService()) service->Terminate();
        return KivExtObject::GetUndefinedValue();
    }

    Service* m_pService = nullptr;

  private:
    // This object's address as Self while the Self part is not there (yet,
    // or any more): no conversion is made on it, so nothing reads its type.
    // Self derives from this class alone, which sits at its start; the
    // binding facade checks that once it has made the adaptor.
    Self* SelfAddress() { return reinterpret_cast<Self*>(this); }
};
