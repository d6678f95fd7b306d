// The facade's services for lower modules; see facade_services.h.
#include "quib/core/state/facade_services.h"

namespace Quib {
namespace {
FacadeServices* gServices = nullptr;
}  // namespace

void SetFacadeServices(FacadeServices* services) { gServices = services; }
FacadeServices* GetFacadeServices() { return gServices; }

}  // namespace Quib
