#include "engine/core/debug/assert.h"
#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

namespace {
// A continuation byte's six bits; a byte that is not 10xxxxxx is reported
// and its low six bits are used all the same.
uint16_t Continuation(uint8_t byte) {
    QV_ASSERT_MSG((byte & 0xC0) == 0x80, "Not a valid UTF-8 character!!");
    return static_cast<uint16_t>(byte & 0x3F);
}
}  // namespace

int32_t IString::UTF8ToUCS2(const char* text, int32_t length, uint16_t* destination) {
    const auto* in = reinterpret_cast<const uint8_t*>(text);
    int32_t read = 0;
    int32_t written = 0;
    while (read < length) {
        const uint8_t lead = in[read];
        if (lead < 0x80) {
            destination[written++] = lead;
            read += 1;
        } else if ((lead & 0xE0) == 0xC0) {
            // A sequence cut by the end of the text decodes no further.
            if (read + 1 >= length) break;
            destination[written++] = static_cast<uint16_t>((lead & 0x1F) << 6 | Continuation(in[read + 1]));
            read += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            if (read + 2 >= length) break;
            destination[written++] = static_cast<uint16_t>((lead & 0x0F) << 12 | Continuation(in[read + 1]) << 6 |
                                                           Continuation(in[read + 2]));
            read += 3;
        } else if ((lead & 0xF8) == 0xF0) {
            QV_FAIL_MSG("The string is probably corrupted! (UCS-4 Character encountered, this is not supported)");
            read += 4;
        } else {
            QV_FAIL_MSG("Invalid Unicode Sequence Encountered");
            destination[written++] = '?';
            break;
        }
    }
    destination[written] = 0;
    return written;
}

}  // namespace Vy::kivaux::runtime
