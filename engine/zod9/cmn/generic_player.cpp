/*
 * Chooses a format player for a sound, attaches it and forwards controls to it. PlayMem detects
 * and starts at once; PlayFile only queues a request, and the stream's thread does the detection
 * later in ParseLocked, when enough bytes have arrived. From then on mpDriver and mpState belong
 * together until Stop clears them. The System lock guards this state between callers and the
 * stream thread, and mStreamRequest tells current data from stale data. Parameters live in
 * mParams, so they can be set before any format player is attached.
 */
#include "engine/zod9/cmn/generic_player.h"

#include <cstring>
#include <new>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

using qv::core::filesys::Stream;

constexpr int kStreamRequests = 5;
constexpr uint32_t kDetectBytes = 16384;  // what a file must bring before its format is chosen
constexpr int kRecognised = 95;

PlayerDriverLink* gFormats = nullptr;  // newest first

int ReportNull(const char* operation) {
    SND_REPORT("GenericPlayer::%s - Player not initialized\nPlease call CreateInstance()\n", operation);
    return RESULT_INVALIDOBJECT;
}

}  // namespace

// Puts the link at the front, so after registering A and then B, Detect asks B first. The list
// keeps the pointer itself: the link must outlive its use and must not be in the list already, as
// both its pointers are overwritten.
void GenericPlayer::RegisterFormat(PlayerDriverLink* link) {
    link->previous = nullptr;
    link->next = gFormats;
    if (gFormats != nullptr) gFormats->previous = link;
    gFormats = link;
}

// Writes the outputs only on success. A detector can report enough confidence and still leave the
// driver null, which is why callers test the driver as well as the result.
bool GenericPlayer::Detect(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format) {
    for (PlayerDriverLink* link = gFormats; link != nullptr; link = link->next) {
        const PlayerDriver* found = nullptr;
        int code = 0;
        if (link->detect(data, bytes, &found, &code) >= kRecognised) {
            *driver = found;
            *format = code;
            return true;
        }
    }
    return false;
}

// Common entry check of the operations: fails while the library is not initialized, and checks the
// lock only if a System exists.
bool GenericPlayer::Enter(const char* name) const {
    if (!gSnd.initialized) return false;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, name);
    return true;
}

int GenericPlayer::CreateInstance(GenericPlayer** player) {
    if (player == nullptr) return ReportNull("CreateInstance");
    *player = nullptr;
    const int buses = MIX_getbuscount();
    // The wet levels sit directly behind the object in the same block, one float per bus: 4 buses
    // add 16 bytes. A single free therefore releases both.
    const int bytes = int(sizeof(GenericPlayer)) + buses * int(sizeof(float));
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) system->Lock();
    void* memory = SNDI_alloc(bytes, "GenericPlayerPrivate Instance");
    if (memory != nullptr) {
        auto* created = new (memory) GenericPlayer();
        // The wet pointer and the fade client's context below both hold addresses in this block,
        // so a player must stay where it was created.
        created->mParams = PlayParams{1.0f, 1.0f, 1.0f, reinterpret_cast<float*>(created + 1), 44000.0f, 0.0f};
        for (int b = 0; b < buses; ++b) created->mParams.wet[b] = 0.0f;
        created->mAutoVolumeClient = SNDCLIENT{nullptr, nullptr, &AutoVolumeTick, created};
        *player = created;
    }
    if (system != nullptr) system->Unlock();
    return memory != nullptr ? RESULT_OK : RESULT_OUTOFMEMORY;
}

int GenericPlayer::Release() {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    // The lock must not be held on entry, because the stream is taken down below with it released.
    if (system != nullptr && system->IsLocked())
        qv::audio::core::ReportInsideLock("GenericPlayer::Release", __FILE__, __LINE__, system);
    if (system != nullptr) system->Lock();
    Stop();
    // ParseStream takes this same lock on the stream's thread. Keeping it while the stream is
    // cancelled and destroyed could leave both sides waiting for each other.
    if (system != nullptr) system->Unlock();
    // The stream's device thread may call the parse function until it is gone.
    if (mpStream != nullptr) {
        Stream::CancelAllRequests(mpStream);
        Stream::Destroy(mpStream);
        mpStream = nullptr;
    }
    if (system != nullptr) system->Lock();
    // Stop normally clears the state. It is still set here if Stop returned early because the
    // library is no longer initialized, so the driver is told to free it directly.
    if (mpState != nullptr) {
        SND_REPORT("GenericPlayer::~GenericPlayer - Driver Format State Not Freed!\n");
        if (mpDriver != nullptr) mpDriver->stop(mpState);
        mpState = nullptr;
    }
    // The object was built with placement new in SNDI_alloc memory, so it is destroyed explicitly
    // and its block handed back to SNDI_free.
    this->~GenericPlayer();
    SNDI_free(this);
    if (system != nullptr) system->Unlock();
    return RESULT_OK;
}

int GenericPlayer::SetStreamBuffer(void* buffer, int size, int readBlockSize) {
    if (!Enter("GenericPlayer::SetStreamBuffer")) return RESULT_INVALIDOBJECT;
    if (mpStream != nullptr) {
        SND_REPORT("GenericPlayer::SetStreamBuffer -BUFFER ALREADY SET UP!\n");
        return RESULT_ALREADYSETUP;
    }
    // A small buffer is only reported; setup goes on with it.
    if (size < kMinimumStreamBuffer) SND_REPORT("GenericPlayer::SetStreamBuffer - Buffer too small\n");
    auto* start = static_cast<uint8_t*>(buffer);
    // Bytes to the next 16-byte boundary: an address ending in hex 4 skips 12. The outer remainder
    // turns 16 into 0 for a start that is already aligned.
    const uintptr_t skip = (16 - reinterpret_cast<uintptr_t>(start) % 16) % 16;
    if (start == nullptr || size <= int(skip)) {
        SND_REPORT("GenericPlayer::SetStreamBuffer - Could not Create stream!\n");
        return RESULT_OK;
    }
    mpStreamBuffer = start + skip;
    mStreamBufferSize = size - int(skip);
    std::memset(mpStreamBuffer, 0, size_t(mStreamBufferSize));
    mStatus = kStopped;
    // A negative block size is passed as 0, since the conversion to unsigned would make it a huge
    // number.
    mpStream = Stream::Create(kStreamRequests, mpStreamBuffer, uint32_t(mStreamBufferSize),
                              uint32_t(readBlockSize < 0 ? 0 : readBlockSize), &ParseStream, this);
    if (mpStream == nullptr) SND_REPORT("GenericPlayer::SetStreamBuffer - Could not Create stream!\n");
    return RESULT_OK;
}

// -5 while the attached format player still plays or pauses; a finished or
// stopped one is stopped first.
int GenericPlayer::BusyCheck() {
    // A queued file that is not yet recognised has no driver and does not count as busy. A further
    // PlayFile then replaces its request number, and ParseLocked drops the older data.
    if (mpDriver == nullptr) return RESULT_OK;
    int status = kFinished;
    mpDriver->getStatus(mpState, &status);
    if (status == kPlaying || status == kPaused) return RESULT_BUSY;
    Stop();
    return RESULT_OK;
}

int GenericPlayer::PlayFile(const char* name, int64_t offset, int size) {
    if (!Enter("GenericPlayer::PlayFile")) return RESULT_INVALIDOBJECT;
    if (mpStreamBuffer == nullptr) {
        SND_REPORT("GenericPlayer::PlayFile - Buffer uninitialized\nPlease call SetStreamBuffer()\n");
        return RESULT_INVALIDOBJECT;
    }
    if (BusyCheck() != RESULT_OK) return RESULT_BUSY;
    // Only the pointer is kept, and startStream receives it later on the stream's thread, so the
    // caller's string must stay valid until then.
    mpName = name;
    mFileSize = size;
    // Reached when SetStreamBuffer accepted the buffer but Stream::Create returned null.
    if (mpStream == nullptr) {
        SND_REPORT("GenericPlayer::PlayFile - No stream open - make sure you call SetStreamBuffer first!\n");
        return RESULT_OK;
    }
    // The caller's lock keeps ParseStream waiting until the new request number is stored, so even
    // a very early callback compares against the right one.
    mStreamRequest = Stream::QueueFile(mpStream, name, uint64_t(offset), &ParseStream, this);
    // 0 means that nothing was queued; the request is tried once more.
    if (mStreamRequest == 0) {
        SND_REPORT("GenericPlayer::PlayFile - Couldn't Queue File!\n");
        mStreamRequest = Stream::QueueFile(mpStream, name, uint64_t(offset), &ParseStream, this);
    }
    return RESULT_OK;
}

int GenericPlayer::PlayMem(const void* data, int bytes) {
    if (!Enter("GenericPlayer::PlayMem")) return RESULT_INVALIDOBJECT;
    if (BusyCheck() != RESULT_OK) return RESULT_BUSY;
    // Empty input counts as a sound that has already ended, not as an error.
    if (bytes <= 0 || data == nullptr) {
        mStatus = kFinished;
        return RESULT_OK;
    }
    const PlayerDriver* driver = nullptr;
    int format = 0;
    if (!Detect(static_cast<const uint8_t*>(data), bytes, &driver, &format)) {
        mStatus = kFinished;
        return RESULT_OUTOFMEMORY;
    }
    if (driver == nullptr) {
        SND_REPORT("GenericPlayer::PlayMem - No Player Driver obtained.\n");
        mStatus = kFinished;
        return RESULT_OUTOFMEMORY;
    }
    mpDriver = driver;
    mFormat = format;
    mpState = driver->startMem(&mParams, static_cast<const uint8_t*>(data), bytes);
    // The status is read back from the driver instead of being assumed to be playing, as the start
    // may not have succeeded.
    driver->getStatus(mpState, &mStatus);
    return RESULT_OK;
}

// Runs on the stream's reading thread: the player's state is guarded by the
// System lock like every other access to it.
Stream::ParseReturnValue GenericPlayer::ParseStream(const uint8_t* data, uint32_t available, uint32_t requestId,
                                                    void* context, Stream::FilterFunction, void*,
                                                    uint32_t* chunkSize) {
    auto* self = static_cast<GenericPlayer*>(context);
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) system->Lock();
    const Stream::ParseReturnValue result = self->ParseLocked(data, available, requestId, chunkSize);
    if (system != nullptr) system->Unlock();
    return result;
}

// Handles a callback in three stages: data of another request is discarded, data for an attached
// driver is forwarded, and otherwise the format is detected and its player started. The caller
// must hold the System lock.
Stream::ParseReturnValue GenericPlayer::ParseLocked(const uint8_t* data, uint32_t available, uint32_t requestId,
                                                    uint32_t* chunkSize) {
    // After Stop the current number is 0 and a late callback is expected, so it is dropped without
    // a report.
    if (mStreamRequest != 0 && requestId != mStreamRequest) SND_REPORT("NON-MATCHING REQUEST IDS!\n");
    // Data of a request the player has stopped or replaced is not played:
    // the request ends with what has arrived (a chunk is never empty).
    if (requestId != mStreamRequest) {
        *chunkSize = available;
        return Stream::PARSE_LAST_CHUNK;
    }
    // The driver's 0, 1 and 2 are cast straight to the stream's enumeration, so both sets of
    // values must stay in step.
    if (mpDriver != nullptr)
        return Stream::ParseReturnValue(mpDriver->parse(data, available, requestId, mpState, chunkSize));
    if (mStatus == kPlaying) SND_REPORT("No driver, but playing!\n");
    // A file shorter than the detection window is judged once it is all there.
    const uint64_t fileSize = Stream::GetCurrentSize(mpStream);
    // A file of 9000 bytes is judged at 9000, a larger one at 16384. A reported size of 0 also
    // waits for 16384.
    const uint32_t needed = fileSize > 0 && fileSize < kDetectBytes ? uint32_t(fileSize) : kDetectBytes;
    if (available < needed) return Stream::PARSE_NONE;
    const PlayerDriver* driver = nullptr;
    int format = 0;
    const bool recognised = Detect(data, int(available), &driver, &format);
    if (recognised && driver == nullptr) SND_REPORT("NO PLAYER DRIVER OBTAINED!\n");
    if (!recognised || driver == nullptr) {
        // Taking everything as the last chunk ends the request, so a file that nobody recognises
        // is not offered again.
        mStatus = kFinished;
        *chunkSize = available;
        return Stream::PARSE_LAST_CHUNK;
    }
    mFormat = format;
    int consumed = 0;
    // The format player is given the address of mParams, not a copy made here, so later parameter
    // changes are visible through it.
    void* state = driver->startStream(&mParams, data, int(available), mpName, mpStream, &consumed, mFileSize);
    mpDriver = driver;
    mpState = state;
    driver->getStatus(state, &mStatus);
    // Bytes used up by the start, such as a header, form the first chunk; the next callback goes
    // directly to the driver's parse.
    if (consumed != 0) {
        *chunkSize = uint32_t(consumed);
        return Stream::PARSE_CHUNK;
    }
    // A format player that took nothing cuts its first chunk now: the stream
    // may not offer this data again once the whole file is in.
    return Stream::ParseReturnValue(driver->parse(data, available, requestId, state, chunkSize));
}

int GenericPlayer::Pause() {
    if (!Enter("GenericPlayer::Pause")) return RESULT_INVALIDOBJECT;
    // Freezes a running fade along with the sound, so that it does not run on while nothing is
    // heard. This happens even without a driver.
    if (mAutoActive != 0) mAutoPaused = 1;
    if (mpDriver == nullptr) return RESULT_OK;
    const int result = mpDriver->pause(mpState);
    mpDriver->getStatus(mpState, &mStatus);
    return result;
}

int GenericPlayer::Resume() {
    if (!Enter("GenericPlayer::Resume")) return RESULT_INVALIDOBJECT;
    if (mAutoActive != 0) mAutoPaused = 0;
    if (mpDriver == nullptr) return RESULT_OK;
    const int result = mpDriver->resume(&mParams, mpState);
    mpDriver->getStatus(mpState, &mStatus);
    return result;
}

// The flag mirrors whether the client is in the mixer's list, so calling this with no fade running
// does nothing and the client is never removed twice.
void GenericPlayer::EndAutoVolume() {
    if (mAutoActive == 0) return;
    SNDI_clientremove(&mAutoVolumeClient);
    mAutoActive = 0;
}

int GenericPlayer::Stop() {
    if (!Enter("GenericPlayer::Stop")) return RESULT_INVALIDOBJECT;
    EndAutoVolume();
    if (mpStream != nullptr && mStreamRequest != 0) Stream::CancelRequest(mpStream, mStreamRequest);
    // With the number at 0, a callback that was already waiting for the lock no longer matches and
    // its data is discarded.
    mStreamRequest = 0;
    if (mpDriver == nullptr) return RESULT_OK;
    // The driver's stop also frees the state, so both pointers are cleared together and nothing
    // can be forwarded to it afterwards. Without a driver the status is left alone: a file that
    // was not recognised still reads as finished.
    const int result = mpDriver->stop(mpState);
    mpDriver = nullptr;
    mpState = nullptr;
    mStatus = kStopped;
    return result;
}

// A level above 1.0 is reported and the previous one kept. With no driver the value just waits in
// mParams for the next start; the other setters store theirs in the same way.
int GenericPlayer::SetDry(float level) {
    if (!Enter("GenericPlayer::SetDry")) return RESULT_INVALIDOBJECT;
    if (level > 1.0f)
        SND_REPORT("GenericPlayer::SetDry - Volume cannot be more than 1.0\n");
    else
        mParams.dry = level;
    return mpDriver != nullptr ? mpDriver->setDry(&mParams, mpState) : RESULT_OK;
}

int GenericPlayer::SetWet(int bus, float level) {
    if (!Enter("GenericPlayer::SetWet")) return RESULT_INVALIDOBJECT;
    // The wet array has exactly one float per bus counted at creation, so an index outside the
    // range would touch memory beyond the block.
    if (bus < 0 || bus >= MIX_getbuscount()) return RESULT_INVALIDOBJECT;
    if (level > 1.0f)
        SND_REPORT("GenericPlayer::SetWet - Volume cannot be more than 1.0\n");
    else
        mParams.wet[bus] = level;
    return mpDriver != nullptr ? mpDriver->setWet(&mParams, bus, mpState) : RESULT_OK;
}

int GenericPlayer::SetPitch(float pitch) {
    if (!Enter("GenericPlayer::SetPitch")) return RESULT_INVALIDOBJECT;
    mParams.pitch = pitch;
    return mpDriver != nullptr ? mpDriver->setPitch(&mParams, mpState) : RESULT_OK;
}

int GenericPlayer::SetVolume(float volume) {
    if (!Enter("GenericPlayer::SetVolume")) return RESULT_INVALIDOBJECT;
    if (volume > 1.0f)
        SND_REPORT("GenericPlayer::SetVolume - Volume cannot be more than 1.0\n");
    else
        EndAutoVolume();
    mParams.volume = volume;
    return mpDriver != nullptr ? mpDriver->setVolume(&mParams, mpState) : RESULT_OK;
}

int GenericPlayer::SetAutoVolume(float seconds, float target) {
    if (!Enter("GenericPlayer::SetAutoVolume")) return RESULT_INVALIDOBJECT;
    if (target > 1.0f) SND_REPORT("GenericPlayer::SetAutoVolume - target volume above 1.0\n");
    // Ends the old fade first, because the same client record is added again below and must not be
    // in the list twice.
    EndAutoVolume();
    if (mParams.volume < 0.0f || mParams.volume > 1.0f) return RESULT_OK;
    // Time is counted in 10 ms ticks. Fading from 1.0 to 0.0 in 0.5 seconds gives 50 ticks and 51
    // steps of about -0.0196. The extra step keeps the divisor at 1 for a fade of 0 seconds.
    const int ticks = SNDI_ftoround(seconds * 1000.0f / 10.0f);
    const int steps = ticks + 1;
    mAutoTicksLeft = steps;
    mAutoStep = (target - mParams.volume) / float(steps);
    SNDI_clientadd(&mAutoVolumeClient);
    mAutoActive = 1;
    mAutoPaused = 0;
    return RESULT_OK;
}

void GenericPlayer::AutoVolumeTick(void* context) {
    auto* self = static_cast<GenericPlayer*>(context);
    // A skipped tick is not counted, so a paused fade continues from the same place with the same
    // number of steps left.
    if (self->mAutoPaused != 0 || self->mpDriver == nullptr) return;
    const float next = self->mParams.volume + self->mAutoStep;
    // A value outside 0 to 1 is not applied, but its tick still counts. From 0.5 towards 1.5 in 4
    // steps of 0.25, the volume goes to 0.75 and 1.0, then stays there for the last two ticks.
    if (next >= 0.0f && next <= 1.0f) {
        self->mParams.volume = next;
        self->mpDriver->setVolume(&self->mParams, self->mpState);
    }
    // The last tick removes the client from within its own callback, so the client list has to
    // allow that.
    if (--self->mAutoTicksLeft <= 0) self->EndAutoVolume();
}

int GenericPlayer::SetLowPass(float cutoff) {
    if (!Enter("GenericPlayer::SetLowPass")) return RESULT_INVALIDOBJECT;
    // The limit is the largest value of the 16-bit cutoff field that FillPlayRecords writes.
    if (cutoff > 65535.0f)
        SND_REPORT("GenericPlayer::SetLowPass - Frequency cannot be more than 65535\n");
    else
        mParams.lowpass = cutoff;
    return mpDriver != nullptr ? mpDriver->setLowPass(&mParams, mpState) : RESULT_OK;
}

int GenericPlayer::SetHighPass(float cutoff) {
    if (!Enter("GenericPlayer::SetHighPass")) return RESULT_INVALIDOBJECT;
    if (cutoff > 65535.0f)
        SND_REPORT("GenericPlayer::SetHighPass - Frequency cannot be more than 65535\n");
    else
        mParams.highpass = cutoff;
    return mpDriver != nullptr ? mpDriver->setHighPass(&mParams, mpState) : RESULT_OK;
}

// Returns the stored parameter, which moves with each applied step during a fade.
int GenericPlayer::GetVolume(float* volume) {
    if (!Enter("GenericPlayer::GetVolume")) return RESULT_INVALIDOBJECT;
    *volume = mParams.volume;
    return RESULT_OK;
}

int GenericPlayer::GetPlayStatus(int* status) {
    if (!Enter("GenericPlayer::GetPlayStatus")) return RESULT_INVALIDOBJECT;
    // Asks the driver each time, because mStatus is only a copy from the last start, pause or
    // resume and would miss the end of the sound.
    if (mpDriver != nullptr) return mpDriver->getStatus(mpState, status);
    // A file that no format player took ends its request without one.
    if (mStreamRequest != 0 && mStatus != kStopped && mStatus != kFinished && mpStream != nullptr &&
        Stream::GetRequestStatus(mpStream, mStreamRequest) == Stream::REQUESTSTATE_DONE) {
        // Clears the request number, so later queries skip this branch and return the stored
        // status.
        Stop();
        mStatus = kFinished;
    }
    *status = mStatus;
    return RESULT_OK;
}

// Position and length exist only while a format player is attached, so a queued file that is not
// recognised yet also gives the error.
int GenericPlayer::GetCurPosInTime(float* seconds) {
    if (!Enter("GenericPlayer::GetCurPosInTime")) return RESULT_INVALIDOBJECT;
    return mpDriver != nullptr ? mpDriver->getPosition(mpState, seconds) : RESULT_INVALIDOBJECT;
}

int GenericPlayer::GetLengthInTime(float* seconds) {
    if (!Enter("GenericPlayer::GetLengthInTime")) return RESULT_INVALIDOBJECT;
    return mpDriver != nullptr ? mpDriver->getLength(mpState, seconds) : RESULT_INVALIDOBJECT;
}

int GenericPlayer::GetFileFormat(int* format) {
    if (!Enter("GenericPlayer::GetFileFormat")) return RESULT_INVALIDOBJECT;
    // mFormat keeps its old value after Stop, so the driver pointer decides whether it still
    // describes a sound.
    if (mpDriver == nullptr) return RESULT_INVALIDOBJECT;
    *format = mFormat;
    return RESULT_OK;
}

}  // namespace Zod9
