#include "kodb/objects/dbo_utf8.h"

namespace Vy::Kodb {

// UTF-8 byte order is code-point order, so a byte compare gives the
// collation order of the code points.
int CompareUTF8StringsN(const char* a, const char* b, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace Vy::Kodb
