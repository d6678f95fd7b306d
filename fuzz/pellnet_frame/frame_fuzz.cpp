// Feeds arbitrary bytes to the lobby frame parser as a stream, the way a
// session reads them: every frame it accepts must lie inside the input,
// encode back to exactly the bytes it came from, and its body must read as
// a user text without touching memory outside it. A refused stream stops
// the walk, as a closed connection would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pellnet/frame.h"
#include "pellnet/lobbyapi.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(PELLFRAME_HEADER_SIZE + PELLFRAME_MAX_BODY) * 4) return 0;
    // A private copy, so a read past the input is caught by the sanitizers.
    std::vector<uint8_t> bytes(data, data + size);
    size_t offset = 0;
    while (offset < bytes.size()) {
        PellFrameT frame{};
        const int32_t remaining = int32_t(bytes.size() - offset);
        const int32_t taken = PellFrameParse(bytes.data() + offset, remaining, &frame);
        if (taken <= 0) {
            Check(taken == 0 || taken == PELLFRAME_ERR_COMMAND || taken == PELLFRAME_ERR_SIZE ||
                  taken == PELLFRAME_ERR_BODY);
            break;
        }
        Check(taken <= remaining);
        Check(frame.iBodySize >= 0 && frame.iBodySize <= PELLFRAME_MAX_BODY);
        Check(taken == PELLFRAME_HEADER_SIZE + frame.iBodySize);
        Check(PellFrameIsCommand(frame.uCommand) != 0);

        std::vector<uint8_t> again(static_cast<size_t>(taken));
        const int32_t written = PellFrameEncode(again.data(), taken, frame.uCommand, frame.uIdent, frame.uCode,
                                                frame.pBody, frame.iBodySize);
        Check(written == taken);
        Check(memcmp(again.data(), bytes.data() + offset, size_t(taken)) == 0);

        const std::string body(frame.pBody, size_t(frame.iBodySize));
        LobbyUserT user;
        Check(LobbyApiExtractUserRecord(&user, body.c_str()) == 0);
        Check(memchr(user.strPersona, 0, sizeof(user.strPersona)) != nullptr);
        Check(memchr(user.strStats, 0, sizeof(user.strStats)) != nullptr);
        offset += size_t(taken);
    }
    return 0;
}
