// Saved-input records and the recording and playback switches.
#include "kiv/script/runtime/kiv_saved_input.h"

#include <cstdio>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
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

uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void Emit(const uint8_t* record, int32_t size) {
    if (sRecording && gKivFuncs.pfnDebugAddSavedInput != nullptr) gKivFuncs.pfnDebugAddSavedInput(record, size);
}

}  // namespace

void KivSetSavedInputRecording(bool on) {
    sRecording = on;
    KivSetRuntimeClock(0);
}

bool KivIsSavedInputRecording() { return sRecording; }

namespace {
void ForgetCheckpoints();
}  // namespace

void KivStartSavedInputPlayback(const void* stream, int32_t size) {
    ForgetCheckpoints();  // a stopped playback may have left some
    gSIPlayback.first = static_cast<const uint8_t*>(stream);
    gSIPlayback.current = gSIPlayback.first;
    gSIPlayback.size = stream != nullptr && size > 0 ? size : 0;
    gSIPlayback.tick = 0;
}

bool KivIsSavedInputPlaying() { return gSIPlayback.first != nullptr; }

void KivStopSavedInputPlayback() {
    KivDebugPrintf(0, "Playing of saved inputs stopped before completion\n");
    gSIPlayback = Playback();
    ForgetCheckpoints();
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

void RecordInputWordWithPayload(uint32_t word, int32_t a, int32_t b, int32_t c, int32_t code) {
    uint8_t record[24];
    Put32(record, static_cast<uint32_t>(KivGetRuntimeClock()));
    Put32(record + 4, word);
    Put32(record + 8, static_cast<uint32_t>(a));
    Put32(record + 12, static_cast<uint32_t>(b));
    Put32(record + 16, static_cast<uint32_t>(c));
    Put32(record + 20, static_cast<uint32_t>(code));
    Emit(record, 24);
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

// ---- Playback ----

namespace {

enum class RecordType { kInput, kCheckpoint, kScreenGrab, kCustom, kFourValues, kUnknown };

struct Record {
    int32_t tick = 0;
    RecordType type = RecordType::kUnknown;
    const uint8_t* body = nullptr;  // after the tick
    size_t size = 0;                // the whole record
};

// False when the record does not fit what is left of the stream.
bool ReadRecord(const uint8_t* at, size_t left, Record& r) {
    if (left < 5) return false;
    r.tick = static_cast<int32_t>(Get32(at));
    r.body = at + 4;
    const uint8_t kind = at[4];
    switch (kind & 3u) {
        case 0:
        case 1: {
            if (left < 8) return false;
            r.type = RecordType::kInput;
            r.size = KivInputState::IsAnalog(Get32(at + 4)) ? 24 : 8;
            return left >= r.size;
        }
        case 2: {
            r.type = RecordType::kCheckpoint;
            const void* end = std::memchr(at + 5, 0, left - 5);
            if (end == nullptr) return false;
            r.size = static_cast<size_t>(static_cast<const uint8_t*>(end) - at) + 1;
            return true;
        }
        default:
            break;
    }
    if (kind == 3) {
        r.type = RecordType::kScreenGrab;
        r.size = 5;
        return true;
    }
    if (left < 8) return false;
    if (Get16(at + 4) == 7) {
        r.type = RecordType::kCustom;
        r.size = 8 + size_t{Get16(at + 6)};
        return left >= r.size;
    }
    if (Get32(at + 4) == 11) {
        r.type = RecordType::kFourValues;
        r.size = 24;
        return left >= r.size;
    }
    r.type = RecordType::kUnknown;
    r.size = 5;
    return true;
}

// The load checkpoints of a playback: the movies the stream recorded as
// placed, against the movies this run resolved. Status 1: recorded, not
// loaded here yet; 2: loaded here, its record not met yet; 3: both. Replay
// waits while any entry has status 1 or 3, and the linker places nothing
// while one has status 1; its update empties the list once it placed what
// was pending, so the movies come in where the recording had them.
struct Checkpoint {
    char name[128];
    int32_t status;
};
constexpr int32_t kMaxCheckpoints = 32;
Checkpoint sCheckpoints[kMaxCheckpoints];
int32_t sCheckpointCount = 0;

bool ResolvedHere(KivTarget& target, const char* name) {
    const KivMovieLayerHooks& layer = KivGetMovieLayerHooks();
    return layer.isFileResolved != nullptr && layer.isFileResolved(target, name);
}

Checkpoint* FindCheckpoint(const char* name) {
    for (int32_t i = 0; i < sCheckpointCount; ++i) {
        if (std::strcmp(sCheckpoints[i].name, name) == 0) return &sCheckpoints[i];
    }
    return nullptr;
}

void AddCheckpoint(const char* name, int32_t status) {
    if (sCheckpointCount == kMaxCheckpoints) return;
    Checkpoint& c = sCheckpoints[sCheckpointCount++];
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.status = status;
}

// A recorded checkpoint met during playback.
void NoteCheckpoint(KivTarget& target, const char* name) {
    if (Checkpoint* c = FindCheckpoint(name)) {
        if (c->status == 2) c->status = 3;
        return;
    }
    AddCheckpoint(name, ResolvedHere(target, name) ? 3 : 1);
}

void ForgetCheckpoints() { sCheckpointCount = 0; }

bool CheckpointsSatisfied() {
    for (int32_t i = 0; i < sCheckpointCount; ++i) {
        if (sCheckpoints[i].status == 1 || sCheckpoints[i].status == 3) return false;
    }
    return true;
}

const uint8_t* StreamEnd() { return gSIPlayback.first + gSIPlayback.size; }

int32_t I32(const uint8_t* at) { return static_cast<int32_t>(Get32(at)); }

void Replay(KivTarget& target, const Record& r) {
    const KivMovieLayerHooks& layer = KivGetMovieLayerHooks();
    switch (r.type) {
        case RecordType::kInput: {
            const uint32_t word = Get32(r.body);
            if (r.size == 24) {
                KivApplyFourValueInput(I32(r.body + 4), I32(r.body + 8), I32(r.body + 12), I32(r.body + 16));
            } else if (layer.queueInput != nullptr && layer.queueInput(target, word)) {
                KivSavedInput::RecordInputWord(word);
            }
            break;
        }
        case RecordType::kCheckpoint:
            NoteCheckpoint(target, reinterpret_cast<const char*>(r.body + 1));
            break;
        case RecordType::kScreenGrab:
            if (!sRecording && gKivFuncs.pfnDebugSetScreenGrabPending != nullptr) {
                char text[16];
                std::snprintf(text, sizeof text, "%06d", gSIPlayback.tick);
                gKivFuncs.pfnDebugSetScreenGrabPending(text);
            }
            break;
        case RecordType::kCustom:
            KIV_ASSERT_MSG(gKivFuncs.pfnCustomSavedInputHandler != nullptr,
                           "Custom Input handler found but not handler present!");
            if (gKivFuncs.pfnCustomSavedInputHandler != nullptr) {
                gKivFuncs.pfnCustomSavedInputHandler(r.body + 4, static_cast<int32_t>(r.size - 8));
            }
            break;
        case RecordType::kFourValues:
            KivApplyFourValueInput(I32(r.body + 4), I32(r.body + 8), I32(r.body + 12), I32(r.body + 16));
            break;
        case RecordType::kUnknown:
            break;
    }
}

// Replays every record up to the current playback tick. A record that does
// not fit or is of no known type ends the stream: there is no way to find
// the next record again.
void ReplayDue(KivTarget& target) {
    while (gSIPlayback.current != nullptr && gSIPlayback.current < StreamEnd()) {
        Record r;
        const size_t left = static_cast<size_t>(StreamEnd() - gSIPlayback.current);
        const bool fits = ReadRecord(gSIPlayback.current, left, r);
        KIV_ASSERT_AS(fits, "(gSIPlayback.pCurSavedInput - gSIPlayback.pSavedInputs) <= gSIPlayback.nInputFileSize");
        KIV_ASSERT_MSG(!fits || r.type != RecordType::kUnknown, "Unknown Saved Input Type Reached!!!");
        if (!fits || r.type == RecordType::kUnknown) {
            gSIPlayback.current = StreamEnd();
            return;
        }
        if (r.tick > gSIPlayback.tick) return;
        KIV_ASSERT_AS(r.tick == gSIPlayback.tick, "nTick == gSIPlayback.nCurTick");
        Replay(target, r);
        if (!KivIsSavedInputPlaying()) return;  // a handler stopped it
        gSIPlayback.current += r.size;
    }
}

bool NextRecordIsLater() {
    if (gSIPlayback.current == nullptr || StreamEnd() - gSIPlayback.current < 4) return false;
    return static_cast<int32_t>(Get32(gSIPlayback.current)) > gSIPlayback.tick + 1;
}

void CompletePlayback() {
    KivDebugPrintf(0, "Playback of inputs completed.\n");
    gSIPlayback = Playback();
    ForgetCheckpoints();
    if (gKivFuncs.pfnSavedInputPlaybackStatus != nullptr) gKivFuncs.pfnSavedInputPlaybackStatus(1, nullptr);
    if (sRecording) {
        KivDebugPrintf(0, "  Turning off saved inputs too.\n");
        KivSetSavedInputRecording(false);
    }
}

}  // namespace

namespace KivSavedInput {

void FileResolved(const char* fileName) {
    if (!KivIsSavedInputPlaying() || fileName == nullptr) return;
    if (Checkpoint* c = FindCheckpoint(fileName)) {
        if (c->status == 1) c->status = 3;
        return;
    }
    AddCheckpoint(fileName, 2);
}

bool WaitingForRecordedLoad() {
    if (!KivIsSavedInputPlaying()) return false;
    for (int32_t i = 0; i < sCheckpointCount; ++i) {
        if (sCheckpoints[i].status == 1) return true;
    }
    return false;
}

void ClearCheckpoints() {
    if (KivIsSavedInputPlaying()) ForgetCheckpoints();
}

}  // namespace KivSavedInput

void KivSavedInputPlaybackStep(KivTarget& target, int32_t elapsedMs, uint32_t levelMask) {
    const KivMovieLayerHooks& layer = KivGetMovieLayerHooks();
    const int32_t until = gSIPlayback.tick + (elapsedMs > 0 ? elapsedMs : 0);
    while (KivIsSavedInputPlaying()) {
        KIV_ASSERT_AS(gSIPlayback.tick <= until, "gSIPlayback.nCurTick <= nTargetTime");
        if (gSIPlayback.tick >= until) return;
        const bool satisfied = CheckpointsSatisfied();
        if (satisfied) {
            ReplayDue(target);
            if (!KivIsSavedInputPlaying()) return;
        } else if (NextRecordIsLater() && layer.advanceTimers != nullptr) {
            layer.advanceTimers(target, 16);
        }
        if (gSIPlayback.current >= StreamEnd()) {
            CompletePlayback();
            return;
        }
        if (satisfied && KivSimulateForPlayback(target, levelMask)) {
            ++gSIPlayback.tick;
            continue;
        }
        if (layer.processLoader != nullptr) layer.processLoader(target);
        return;
    }
}
