// Saved-input records and the recording and playback switches.
#include "kiv/script/runtime/kiv_saved_input.h"

#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"

namespace {

bool sRecording = false;

struct Playback {
    const uint8_t* first = nullptr;
    const uint8_t* current = nullptr;
    int32_t size = 0;
    int32_t tick = 0;
};
Playback gSIPlayback;

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Emit(const uint8_t* record, int32_t size) {
    if (sRecording && gKivFuncs.pfnDebugAddSavedInput != nullptr) gKivFuncs.pfnDebugAddSavedInput(record, size);
}

}  // namespace

void KivSetSavedInputRecording(bool on) {
    sRecording = on;
    KivSetRuntimeClock(0);
}

bool KivIsSavedInputRecording() { return sRecording; }

void KivStartSavedInputPlayback(const void* stream, int32_t size) {
    gSIPlayback.first = static_cast<const uint8_t*>(stream);
    gSIPlayback.current = gSIPlayback.first;
    gSIPlayback.size = stream != nullptr && size > 0 ? size : 0;
    gSIPlayback.tick = 0;
}

bool KivIsSavedInputPlaying() { return gSIPlayback.first != nullptr; }

void KivStopSavedInputPlayback() {
    KivDebugPrintf(0, "Playing of saved inputs stopped before completion\n");
    gSIPlayback = Playback();
    sRecording = false;
    if (gKivFuncs.pfnSavedInputPlaybackStatus != nullptr) gKivFuncs.pfnSavedInputPlaybackStatus(1, "Playback Stopped.");
}

void KivAddCustomSavedInput(const void* data, int32_t size) {
    KIV_ASSERT_MSG(size <= 0xFFFF, "Saved Custom Event handler cannot handle a buffer of this size!");
    if (!sRecording || size < 0 || size > 0xFFFF || (size > 0 && data == nullptr)) return;
    auto* record = static_cast<uint8_t*>(KivAllocateSized(8 + static_cast<size_t>(size)));
    if (record == nullptr) return;
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    Put16(record + 4, 7);
    Put16(record + 6, static_cast<uint16_t>(size));
    if (size > 0) std::memcpy(record + 8, data, static_cast<size_t>(size));
    Emit(record, 8 + size);
    KivFreeSized(record);
}

namespace KivSavedInput {

void RecordInputWord(uint32_t word) {
    uint8_t record[8];
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    Put32(record + 4, word);
    Emit(record, 8);
}

void RecordScreenGrab() {
    uint8_t record[5];
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    record[4] = 3;
    Emit(record, 5);
}

void RecordCheckpoint(const char* fileName) {
    if (fileName == nullptr) return;
    const size_t length = std::strlen(fileName);
    if (length > 1024) return;
    uint8_t record[6 + 1024];
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    record[4] = 6;
    std::memcpy(record + 5, fileName, length + 1);
    Emit(record, static_cast<int32_t>(6 + length));
}

void RecordFourValues(int32_t a, int32_t b, int32_t c, int32_t code) {
    uint8_t record[24];
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    Put32(record + 4, 11);
    Put32(record + 8, static_cast<uint32_t>(a));
    Put32(record + 12, static_cast<uint32_t>(b));
    Put32(record + 16, static_cast<uint32_t>(c));
    Put32(record + 20, static_cast<uint32_t>(code));
    Emit(record, 24);
}

}  // namespace KivSavedInput
