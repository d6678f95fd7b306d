// Telemetry snapshots as the game hands them back from its file.
#include <cstdint>
#include <vector>

#include "pellnet/lobbylogger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The cap is 1 MiB, so the cast to int32_t cannot turn a large size into a negative length.
    const int32_t length = size > 0x100000 ? 0x100000 : int32_t(size);
    LobbyLoggerSnapshotSize(data, length);
    LobbyLoggerRefT* logger = LobbyLoggerCreate(8, 0);
    if (logger == nullptr) return 0;
    if (LobbyLoggerSnapshotLoad(logger, data, length) > 0) {
        // Room for the header and eight records, the same eight given to LobbyLoggerCreate, so the
        // two numbers must change together.
        std::vector<uint8_t> out(LOBBYLOGGER_SNAPSHOT_HEADER + 8 * LOBBYLOGGER_SNAPSHOT_RECORD);
        LobbyLoggerSnapshotSave(logger, out.data(), int32_t(out.size()));
        LobbyLoggerEntryT entry;
        while (LobbyLoggerPopBack(logger, &entry) != nullptr) {
        }
    }
    LobbyLoggerDestroy(logger);
    return 0;
}
