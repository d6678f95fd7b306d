// Saved input: while recording, the runtime hands records to the host's
// pfnDebugAddSavedInput, each beginning with the 32-bit runtime clock
// (little-endian) and packed back to back. Playback replays a recorded
// stream; the replay step itself belongs to the update tick with the movie
// layer.
#pragma once

#include <cstdint>

void KivSetSavedInputRecording(bool on);
bool KivIsSavedInputRecording();
void KivStartSavedInputPlayback(const void* stream, int32_t size);
void KivStopSavedInputPlayback();
bool KivIsSavedInputPlaying();
// While recording: a custom record of `size` bytes (at most 0xFFFF).
void KivAddCustomSavedInput(const void* data, int32_t size);

class KivTarget;

// The update tick's step while a stream plays back: replays the records up
// to the tick reached, one simulated frame per replayed tick, and waits for
// the movies the stream recorded as loaded.
void KivSavedInputPlaybackStep(KivTarget& target, int32_t elapsedMs, uint32_t levelMask);

namespace KivSavedInput {
// The record writers used by the ticks and the input calls while recording.
void RecordInputWord(uint32_t word);
// An analog stick's event word with the four values of its input.
void RecordInputWordWithPayload(uint32_t word, int32_t a, int32_t b, int32_t c, int32_t code);
void RecordScreenGrab();
void RecordCheckpoint(const char* fileName);
void RecordFourValues(int32_t a, int32_t b, int32_t c, int32_t code);

// The load checkpoints of a playback, kept by the movies' linker: a movie
// file became resolved; whether a recorded load has not come in yet (the
// linker then places nothing); the linker placed what was pending.
void FileResolved(const char* fileName);
bool WaitingForRecordedLoad();
void ClearCheckpoints();
}  // namespace KivSavedInput
