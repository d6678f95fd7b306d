// Four-character codes as text for the lobby's diagnostics.
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

void FourCharText(uint32_t code, char (&out)[5]) {
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = (code >> (24 - 8 * i)) & 0xFFu;
        out[i] = byte >= 0x20 && byte <= 0x7A ? static_cast<char>(byte) : '?';
    }
    if (code < 0x20000000u || code > 0x7AFFFFFFu) out[0] = '?';
    out[4] = '\0';
}

}  // namespace Quib
