// Any text as a game text: the record's texts stay terminated inside their
// fields and the player count inside the table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/playrecord.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

template <size_t N>
void Terminated(const char (&field)[N]) {
    Check(memchr(field, 0, N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    LobbyApiPlayT record;
    Check(LobbyApiExtractPlayRecord(&record, text.c_str()) == 0);
    Check(record.iCount >= 0 && record.iCount <= LOBBYAPI_MAX_PLAYERS);
    Terminated(record.strName);
    Terminated(record.strHost);
    Terminated(record.strOwner);
    Terminated(record.strSession);
    Terminated(record.strParams);
    Terminated(record.strAuth);
    for (const LobbyApiPlayerT& player : record.Players) {
        Terminated(player.strPers);
        Terminated(player.strEntryText);
        Terminated(player.strParams);
    }
    return 0;
}
