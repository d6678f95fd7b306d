// Sound output layer over SDL2 audio, a null sink and a WAV-file sink.
//
// A secondary buffer keeps its ring in memory. Lock hands out a staging copy
// and Unlock copies it back under the buffer's mutex, so the sink (the SDL
// audio thread, or the clock pump) never reads bytes that a writer holds.
#include "platform/dsound/dsound.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/clock/counter.h"
#include "platform/debug/debug_output.h"
#include "platform/file/replacing_file_stream.h"

namespace platform::dsound {
namespace {

// A process starts with SDL audio, or with the WAV-file sink when
// ZQ_SOUND_WAV names the file to write (a host capturing what it played,
// losslessly).
DeviceOptions OptionsFromEnvironment() {
    // The options carry only a pointer to the path, so its text has to live on after this function
    // returns.
    static std::string wavPath;
    DeviceOptions options;
    if (const char* path = std::getenv("ZQ_SOUND_WAV"); path != nullptr && *path != '\0') {
        wavPath = path;
        options.sink = Sink::kWavFile;
        options.wavPath = wavPath.c_str();
        options.lossless = true;
    }
    return options;
}

// The environment is read once, as the library's globals are set up; after that only Configure
// changes the options.
DeviceOptions gOptions = OptionsFromEnvironment();
std::mutex gOptionsMutex;

class SecondaryBuffer;
// AdvanceClock holds this while Consume takes each buffer's mMutex, so nothing may wait for it
// with an mMutex held.
std::mutex gPlayingMutex;
std::vector<SecondaryBuffer*> gPlaying;  // buffers driven by the manual clock

// SDL keeps data of its own (its error text) for each thread that calls it,
// and frees it by itself only on the threads it made: the mixer's thread, on
// which the device opens and closes, is the engine's. A thread that calls
// SDL here has that data freed as it ends. The key goes with the library,
// so no thread ends into code that was unloaded.
class SdlThreadData {
  public:
    // At a thread's end, pthreads calls the key's destructor only if that thread stored a non-null
    // value under the key.
    SdlThreadData() { mReady = pthread_key_create(&mKey, [](void*) { SDL_TLSCleanup(); }) == 0; }
    ~SdlThreadData() {
        if (mReady) pthread_key_delete(mKey);
    }
    SdlThreadData(const SdlThreadData&) = delete;
    SdlThreadData& operator=(const SdlThreadData&) = delete;
    // Before each call of SDL.
    void NoteThisThread() {
        // The value is merely a non-null mark; "this" serves because it is at hand.
        if (mReady && pthread_getspecific(mKey) == nullptr) pthread_setspecific(mKey, this);
    }

  private:
    pthread_key_t mKey{};
    bool mReady = false;
};

SdlThreadData gSdlThreadData;

// Writing byte by byte gives the little-endian order of WAV files on any host and needs no
// alignment.
void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool FormatAccepted(const WaveFormat* f, const DeviceOptions& o) {
    if (f == nullptr || f->channels == 0 || f->channels > 31) return false;
    // Bit n stands for n channels: stereo tests bit 2, value 4. The limit of 31 above keeps the
    // shift within 32 bits.
    if (!(o.channelCounts & (1u << f->channels))) return false;
    if (f->samplesPerSec < o.minSampleRate || f->samplesPerSec > o.maxSampleRate) return false;
    if (f->bitsPerSample == 32) return o.accept32Bit;
    // A 16-bit frame must be packed, so stereo needs a blockAlign of 4.
    return f->bitsPerSample == 16 && f->blockAlign == f->channels * 2;
}

// Has no sound data. It answers whether a format would be accepted, without storing it, and
// refuses locking, playing and position queries.
class PrimaryBuffer final : public SoundBuffer {
  public:
    explicit PrimaryBuffer(const DeviceOptions& o) : mOptions(o) {}
    int SetFormat(const WaveFormat* format) override { return FormatAccepted(format, mOptions) ? DS_OK : DSERR_BADFORMAT; }
    int Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override { return DSERR_INVALIDPARAM; }
    int Unlock(void*, uint32_t, void*, uint32_t) override { return DSERR_INVALIDPARAM; }
    int Play(uint32_t, uint32_t, uint32_t) override { return DSERR_INVALIDPARAM; }
    int Stop() override { return DS_OK; }
    int GetCurrentPosition(uint32_t*, uint32_t*) override { return DSERR_INVALIDPARAM; }
    uint32_t Release() override {
        // There is no reference count: the first Release ends the object, which therefore has to
        // come from new.
        delete this;
        return 0;
    }

  private:
    DeviceOptions mOptions;
};

// A ring of sound with its play cursor kept as a count of frames that only grows; the place in the
// ring is that count modulo the ring's length. Depending on the options, frames are consumed by
// SDL's callback, by GetCurrentPosition from the time passed, or by AdvanceClock.
class SecondaryBuffer final : public SoundBuffer {
  public:
    // Ring and staging copy have the same size, so an offset in one names the same byte in the
    // other.
    SecondaryBuffer(const DeviceOptions& o, const WaveFormat& format, uint32_t bytes)
        : mOptions(o), mFormat(format), mRing(bytes, 0), mStaging(bytes, 0) {}

    int SetFormat(const WaveFormat*) override { return DSERR_INVALIDPARAM; }

    int Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
             uint32_t) override {
        const uint32_t size = uint32_t(mRing.size());
        // With the offset inside the ring and at most one ring of bytes, the region wraps no more
        // than once.
        if (offset >= size || bytes > size || ptr1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
        // Held for the copy only, not until Unlock, so a slow writer does not hold up the audio
        // thread.
        std::lock_guard<std::mutex> lock(mMutex);
        // In a ring of 1000 bytes, 300 bytes from offset 900 become 100 at 900 and 200 at 0.
        const uint32_t first = std::min(bytes, size - offset);
        // The writer gets the present contents, because Unlock copies the whole region back,
        // including bytes the writer left alone.
        std::memcpy(&mStaging[offset], &mRing[offset], first);
        *ptr1 = &mStaging[offset];
        *bytes1 = first;
        const uint32_t second = bytes - first;
        if (second != 0) std::memcpy(&mStaging[0], &mRing[0], second);
        if (ptr2 != nullptr) *ptr2 = second != 0 ? &mStaging[0] : nullptr;
        if (bytes2 != nullptr) *bytes2 = second;
        return DS_OK;
    }

    int Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!CopyBack(ptr1, bytes1) || !CopyBack(ptr2, bytes2)) return DSERR_INVALIDPARAM;
        // Both parts form one run from ptr1 on, so their lengths are added. The mutex is still
        // held, which keeps the consumed count from moving under NoteWritten.
        if (ptr1 != nullptr && bytes1 != 0) NoteWritten(static_cast<uint8_t*>(ptr1), bytes1 + (ptr2 != nullptr ? bytes2 : 0));
        return DS_OK;
    }

    int Play(uint32_t, uint32_t, uint32_t) override {
        // A second Play changes nothing; the sound goes round the ring until Stop.
        if (mPlaying) return DS_OK;
        if (mOptions.sink == Sink::kSdl) {
            if (!OpenSdl()) return DSERR_GENERIC;
        } else {
            if (mOptions.sink == Sink::kWavFile && !OpenWav()) return DSERR_GENERIC;
            mStartTicks = platform::ReadPerformanceCounter();
            std::lock_guard<std::mutex> lock(gPlayingMutex);
            // AdvanceClock reaches the buffers in this list; those playing through SDL are not in
            // it.
            gPlaying.push_back(this);
        }
        // Set only once the sink is open, so a Play that failed can be tried again.
        mPlaying = true;
        return DS_OK;
    }

    int Stop() override {
        if (!mPlaying) return DS_OK;
        if (mSdlDevice != 0) {
            gSdlThreadData.NoteThisThread();
            // SDL lets a running callback finish before this returns. The callback takes mMutex,
            // so holding that here would deadlock.
            SDL_CloseAudioDevice(mSdlDevice);
            mSdlDevice = 0;
        } else {
            std::lock_guard<std::mutex> lock(gPlayingMutex);
            // The entry has to go before Release deletes the buffer, or AdvanceClock would call
            // into freed memory.
            gPlaying.erase(std::remove(gPlaying.begin(), gPlaying.end(), this), gPlaying.end());
        }
        CloseWav();
        mPlaying = false;
        return DS_OK;
    }

    int GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) override {
        // Without SDL or a manual clock nothing runs in the background: asking for the position is
        // what moves the sound on.
        if (mPlaying && mOptions.sink != Sink::kSdl && !mOptions.manualClock) {
            const uint64_t elapsed = platform::ReadPerformanceCounter() - mStartTicks;
            // At 48000 Hz, 10 ms make a target of 480 frames; with 300 already done, 180 are
            // consumed below.
            const uint64_t target = elapsed * mFormat.samplesPerSec / platform::GetPerformanceCounterFrequency();
            const uint64_t done = mConsumedFrames.load();
            // A lossless run stops at the end of what was written, so a late writer delays the
            // capture instead of having old sound repeated in it.
            const uint64_t limit = mOptions.lossless ? std::min(target, mWrittenEnd.load()) : target;
            // One call plays at most one ring length; later calls catch up on the rest.
            if (limit > done) Consume(uint32_t(std::min<uint64_t>(limit - done, FramesInRing())));
        }
        const uint32_t frames = FramesInRing();
        const uint32_t play = uint32_t(mConsumedFrames.load() % frames);
        // In a ring of 1000 frames, play cursor 990 and 20 frames ahead give 10.
        const uint32_t write = (play + mOptions.writeAheadFrames) % frames;
        if (playCursor != nullptr) *playCursor = play * mFormat.blockAlign;
        if (writeCursor != nullptr) *writeCursor = write * mFormat.blockAlign;
        return DS_OK;
    }

    uint32_t Release() override {
        // Closes the device or leaves the playing list first, so that no other thread reaches the
        // buffer while it is deleted.
        Stop();
        delete this;
        return 0;
    }

    // Plays `frames` frames from the play cursor: to the WAV file or nowhere.
    void Consume(uint32_t frames) {
        std::lock_guard<std::mutex> lock(mMutex);
        const uint32_t total = FramesInRing();
        uint32_t at = uint32_t(mConsumedFrames.load() % total);
        // Splits the run at the ring's end: 250 frames from 900 in a ring of 1000 are 100 and then
        // 150. More frames than the ring holds go round it again.
        for (uint32_t left = frames; left > 0;) {
            const uint32_t run = std::min(left, total - at);
            if (mWav.Get() != nullptr) {
                std::fwrite(&mRing[size_t(at) * mFormat.blockAlign], mFormat.blockAlign, run, mWav.Get());
                // Summed for the sizes that CloseWav puts in the header.
                mWavBytes += run * mFormat.blockAlign;
            }
            at = (at + run) % total;
            left -= run;
        }
        mConsumedFrames += frames;
    }

  private:
    // Private, so that outside code has to end the buffer through Release, which stops it first.
    ~SecondaryBuffer() override = default;

    // Divides evenly, since CreateSoundBuffer refuses sizes that are not whole frames.
    uint32_t FramesInRing() const { return uint32_t(mRing.size() / mFormat.blockAlign); }

    // Moves the end of what was written (in frames since Play, unwrapped) to
    // the end of a region written at `p` in the staging copy: the region lies
    // within one ring's length ahead of the play cursor.
    void NoteWritten(const uint8_t* p, uint32_t bytes) {
        const uint64_t total = FramesInRing(), consumed = mConsumedFrames.load();
        const uint64_t offset = uint64_t(p - mStaging.data()) / mFormat.blockAlign;
        // With 1000 frames in the ring and 2300 consumed, the cursor is at 300: offset 500 gives
        // 2300 + 200 = 2500, and offset 100, behind the cursor, gives 2300 + 800 = 3100. Adding
        // total first keeps the unsigned difference from falling below zero.
        const uint64_t start = consumed + (offset + total - consumed % total) % total;
        const uint64_t end = start + bytes / mFormat.blockAlign;
        // The end moves only forward; rewriting an earlier region does not pull it back.
        if (end > mWrittenEnd.load()) mWrittenEnd.store(end);
    }

    bool CopyBack(void* ptr, uint32_t bytes) {
        // An unused second region counts as copied, so Unlock can pass both without asking.
        if (ptr == nullptr || bytes == 0) return true;
        auto* p = static_cast<uint8_t*>(ptr);
        // Only regions within the staging copy are taken, as Lock hands them out.
        if (p < mStaging.data() || p + bytes > mStaging.data() + mStaging.size()) return false;
        const size_t offset = size_t(p - mStaging.data());
        std::memcpy(&mRing[offset], p, bytes);
        return true;
    }

    // Runs on SDL's audio thread and fills all of the stream. It does not ask what was written: a
    // ring that nobody refills is heard again.
    static void SdlCallback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SecondaryBuffer*>(user);
        std::lock_guard<std::mutex> lock(self->mMutex);
        const uint32_t size = uint32_t(self->mRing.size());
        uint32_t at = uint32_t((self->mConsumedFrames.load() * self->mFormat.blockAlign) % size);
        for (int left = len; left > 0;) {
            const uint32_t run = std::min(uint32_t(left), size - at);
            std::memcpy(stream, &self->mRing[at], run);
            stream += run;
            at = (at + run) % size;
            left -= int(run);
        }
        self->mConsumedFrames += uint32_t(len) / self->mFormat.blockAlign;
    }

    bool OpenSdl() {
        SDL_AudioSpec want{};
        want.freq = int(mFormat.samplesPerSec);
        // The SYS formats are in the host's byte order, so ring bytes go out unchanged. 32-bit
        // samples are taken as integers.
        want.format = mFormat.bitsPerSample == 32 ? AUDIO_S32SYS : AUDIO_S16SYS;
        want.channels = uint8_t(mFormat.channels);
        // 256 frames for each callback, about 5.3 ms at 48000 Hz.
        want.samples = 256;
        want.callback = &SdlCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        gSdlThreadData.NoteThisThread();
        // The last 0 allows no change of format: SDL converts for the hardware, and the callback
        // gets what was asked for, so "have" need not be read.
        mSdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mSdlDevice == 0) return false;
        // Devices open paused. The callback may start at once from here, so what it uses must be
        // set by now.
        SDL_PauseAudioDevice(mSdlDevice, 0);
        return true;
    }

    bool OpenWav() {
        if (mOptions.wavPath == nullptr) return false;
        // The capture takes the file's name only once it is whole, header
        // and all: a run that ends early leaves an earlier capture as it was.
        if (!mWav.Open(mOptions.wavPath)) return false;
        uint8_t header[44] = {};
        // Keeps the place of the 44 header bytes; the data size is known only in CloseWav, which
        // writes them again.
        WriteHeader(header, 0);
        std::fwrite(header, 1, sizeof header, mWav.Get());
        mWavBytes = 0;
        return true;
    }

    void WriteHeader(uint8_t* h, uint32_t dataBytes) const {
        std::memcpy(h, "RIFF", 4);
        // The size counts what follows these first 8 bytes: 44 - 8 = 36 header bytes plus the
        // data, so 1000 data bytes give 1036.
        PutLe32(h + 4, 36 + dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe32(h + 16, 16);
        PutLe16(h + 20, WAVE_FORMAT_PCM);
        PutLe16(h + 22, mFormat.channels);
        PutLe32(h + 24, mFormat.samplesPerSec);
        PutLe32(h + 28, mFormat.samplesPerSec * mFormat.blockAlign);
        PutLe16(h + 32, mFormat.blockAlign);
        PutLe16(h + 34, mFormat.bitsPerSample);
        std::memcpy(h + 36, "data", 4);
        PutLe32(h + 40, dataBytes);
    }

    void CloseWav() {
        std::lock_guard<std::mutex> lock(mMutex);
        // Stop calls this for every sink; without an open capture there is nothing to do.
        if (mWav.Get() == nullptr) return;
        uint8_t header[44];
        WriteHeader(header, mWavBytes);
        const bool written =
            std::fseek(mWav.Get(), 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, mWav.Get()) == sizeof header;
        // A header that cannot be rewritten abandons the capture, and the comma's true leads to
        // the message. Otherwise the message appears only when Commit fails.
        if (written ? !mWav.Commit() : (mWav.Abandon(), true)) {
            char text[512];
            std::snprintf(text, sizeof text, "dsound: the WAV capture %s could not be written\n", mOptions.wavPath);
            platform::DebugOutput(text);
        }
    }

    DeviceOptions mOptions;
    WaveFormat mFormat;
    std::vector<uint8_t> mRing;
    std::vector<uint8_t> mStaging;
    std::mutex mMutex;  // guards mRing and the WAV file
    // Atomic because GetCurrentPosition reads it without mMutex while the audio thread may be
    // adding to it.
    std::atomic<uint64_t> mConsumedFrames{0};
    std::atomic<uint64_t> mWrittenEnd{0};  // lossless: how far the play cursor may go
    uint64_t mStartTicks = 0;
    bool mPlaying = false;
    // 0 means no open device; Stop tells the SDL way from the others by it.
    SDL_AudioDeviceID mSdlDevice = 0;
    platform::ReplacingFileStream mWav;
    uint32_t mWavBytes = 0;
};

// Works on its own copy of the options and gives one to each buffer, so a later Configure does not
// reach devices that exist already.
class Device final : public DirectSound {
  public:
    explicit Device(const DeviceOptions& o) : mOptions(o) {}
    int SetCooperativeLevel(void*, uint32_t) override { return DS_OK; }
    int GetCaps(Caps* caps) override {
        if (caps == nullptr) return DSERR_INVALIDPARAM;
        caps->flags = mOptions.certified ? DSCAPS_CERTIFIED : 0;
        caps->minSecondarySampleRate = mOptions.minSampleRate;
        caps->maxSecondarySampleRate = mOptions.maxSampleRate;
        return DS_OK;
    }
    int CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** out) override {
        if (desc == nullptr || out == nullptr) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (desc->flags & DSBCAPS_PRIMARYBUFFER) {
            *out = new (std::nothrow) PrimaryBuffer(mOptions);
            return *out != nullptr ? DS_OK : DSERR_GENERIC;
        }
        // FormatAccepted comes first because it refuses a null format, which the later tests would
        // read through.
        if (!FormatAccepted(desc->format, mOptions) || desc->bufferBytes == 0 ||
            desc->bufferBytes % desc->format->blockAlign != 0)
            return DSERR_BADFORMAT;
        *out = new (std::nothrow) SecondaryBuffer(mOptions, *desc->format, desc->bufferBytes);
        return *out != nullptr ? DS_OK : DSERR_GENERIC;
    }
    uint32_t Release() override {
        if (mOptions.sink == Sink::kSdl) {
            gSdlThreadData.NoteThisThread();
            // SDL counts the starts of a subsystem, so this gives back only the one
            // DirectSoundCreate took for this device.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        delete this;
        return 0;
    }

  private:
    ~Device() override = default;
    DeviceOptions mOptions;
};

}  // namespace

int DirectSoundCreate(DirectSound** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    DeviceOptions options;
    {
        std::lock_guard<std::mutex> lock(gOptionsMutex);
        // Copied under the lock, so that starting SDL does not keep Configure waiting.
        options = gOptions;
    }
    if (options.sink == Sink::kNone) return DSERR_NODRIVER;
    if (options.sink == Sink::kSdl) {
        gSdlThreadData.NoteThisThread();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return DSERR_NODRIVER;
    }
    *out = new (std::nothrow) Device(options);
    return *out != nullptr ? DS_OK : DSERR_GENERIC;
}

// The copy includes the wavPath pointer, so that text must stay alive as long as the options or
// devices made with them are in use.
void Configure(const DeviceOptions& options) {
    std::lock_guard<std::mutex> lock(gOptionsMutex);
    gOptions = options;
}

const DeviceOptions& GetOptions() { return gOptions; }

// Plays the same number of frames on each listed buffer, on the caller's thread and without regard
// to time.
void AdvanceClock(uint32_t frames) {
    std::lock_guard<std::mutex> lock(gPlayingMutex);
    for (SecondaryBuffer* b : gPlaying) b->Consume(frames);
}

// Takes 16-bit PCM only. The samples come from malloc and go to the caller, who returns them to
// FreeWavSamples. The outputs may be partly written when the answer is false.
bool ReadWavFile(const char* path, uint16_t* channels, uint32_t* sampleRate, int16_t** samples, uint32_t* frames) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    uint16_t blockAlign = 0;
    bool haveFormat = false;
    // Chunks follow the 12-byte RIFF head, each with a 4-byte name and a 4-byte size.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = GetLe32(&bytes[at + 4]);
        // Subtracting from the file's size cannot wrap, as the loop's test leaves at least 8 bytes
        // after "at".
        if (size > bytes.size() - at - 8) return false;
        const uint8_t* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (GetLe16(body) != WAVE_FORMAT_PCM || GetLe16(body + 14) != 16) return false;
            *channels = GetLe16(body + 2);
            *sampleRate = GetLe32(body + 4);
            blockAlign = GetLe16(body + 12);
            // A format with no channels or a blockAlign that does not fit leaves this false, so
            // the data chunk is passed over. It also keeps the division by blockAlign from meeting
            // zero.
            haveFormat = blockAlign == *channels * 2 && *channels != 0;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && haveFormat) {
            *frames = size / blockAlign;
            *samples = static_cast<int16_t*>(std::malloc(size_t(*frames) * blockAlign + 1));
            // The extra byte in the allocation keeps an empty data chunk from asking for 0 bytes,
            // where a null answer need not mean failure.
            if (*samples == nullptr) return false;
            std::memcpy(*samples, body, size_t(*frames) * blockAlign);
            return true;
        }
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

void FreeWavSamples(int16_t* samples) { std::free(samples); }

}  // namespace platform::dsound
