#include "host/framework/zarn_link.h"

namespace Voro {
namespace {
IZarn* gZarn = nullptr;
}

void SetZarnInterface(IZarn* zarn) { gZarn = zarn; }
IZarn* GetZarnInterface() { return gZarn; }

}  // namespace Voro
