/*
 * Ties an extension's lifetime to the binding facade's extension list and passes its adaptor to
 * and from the facade. Registering sets the service on the adaptor before listing it.
 * Unregistering finds the adaptor again through the service, so the extension itself stores no
 * adaptor pointer.
 */
#include "quibinterface/common/extension.h"

#include "quib/core/base/debug_report.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/quib_service_base.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"

namespace {
QuibInterfaceFacadeConcrete* Facade() {
    QuibInterfaceFacadeConcrete* facade = QuibInterfaceFacadeConcrete::GetInstance();
    QUIB_CHECK_AS(facade != nullptr, "QuibInterfaceFacadeConcrete::GetInstance() != NULL",
                  "An extension needs the binding facade");
    return facade;
}
}  // namespace

Extension::Extension() {
    Quib::PrintText("Extension::Extension()");
    if (QuibInterfaceFacadeConcrete* facade = Facade()) facade->RegisterExtensionFacade(this);
}

Extension::~Extension() {
    Quib::PrintText("Extension::~Extension()");
    // Asks GetInstance directly instead of Facade(), so a missing facade at this point skips the
    // call without a failed check.
    if (QuibInterfaceFacadeConcrete* facade = QuibInterfaceFacadeConcrete::GetInstance())
        facade->UnregisterExtensionFacade(this);
}

void Extension::RegisterAdaptor(BaseOnlineAdaptor* adaptor, QuibServiceBase* service) {
    if (adaptor == nullptr) return;
    adaptor->SetServiceInterface(service);
    if (QuibInterfaceFacadeConcrete* facade = Facade()) facade->RegisterExtension(adaptor);
}

void Extension::UnregisterAdaptor(QuibServiceBase* service) {
    BaseOnlineAdaptor* adaptor = service != nullptr ? service->GetAdaptor() : nullptr;
    if (adaptor == nullptr) return;
    if (QuibInterfaceFacadeConcrete* facade = Facade()) facade->UnregisterExtension(adaptor);
}
