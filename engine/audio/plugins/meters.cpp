// VuMeter, UserMusicArbiter and AiffWriter.
#include "engine/audio/plugins/meters.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Measures, records and hands out the audio that passes through a plug-in chain, each plug-in
// described by static run-time and tool tables. The Process functions read the mixer's input
// buffer and leave results in the instance, and System timers act once per tick on what was left
// there. A flag or byte count in the instance tells the timer whether a frame arrived, so a tick
// without one yields zeros or silence. Starts, stops and resets travel as command records that
// carry the plug-in pointer. On release, each timer is removed before the buffer it reads is
// freed.
ParameterDescRunTime sVuParameters[18];
ParameterDescToolSide sVuTools[18];
// The tool table stores pointers into these arrays, so the generated strings need static storage.
// The longest id, ATTRIBUTE_GETLARGESTPEAK_FRONTRIGHT, takes 36 bytes with its terminator.
char sVuIds[18][48];
char sVuNames[18][48];
EventDescRunTime sVuEvents[] = {{0, nullptr}};
PlugInDescRunTime sVuDesc = {"VuMeter", &VuMeter::Size, &VuMeter::Create, nullptr, &VuMeter::Process, kMap1246Same,
                             sVuParameters, sVuEvents, nullptr, nullptr, MakeId('V', 'u', 'M', '0'),
                             PLUGINTYPE_STANDARD, 0, 18, 1, 0, 0, 0};
const EventDescToolSide sVuToolEvents[] = {{"EVENT_RESET", nullptr, "Reset", "Clears the measurements and the held peaks."}};
const PlugInDescToolSide sVuToolSide = {"Measures RMS, peak and largest peak per channel over 10 ms windows.", sVuTools,
                                        sVuToolEvents};

// Fills the 18 attribute entries as three groups of six channels. The channel order here has to
// agree with the slot numbers in VuMeter::Process, or levels would be published under the wrong
// name.
bool InitVuTables() {
    static const char* const ids[6] = {"FRONTLEFT", "CENTER", "FRONTRIGHT", "REARLEFT", "REARRIGHT", "LFE"};
    static const char* const names[6] = {"Front Left", "Center", "Front Right", "Rear Left", "Rear Right", "LFE"};
    static const char* const kinds[3][2] = {{"GETRMS", "rms"}, {"GETPEAK", "peak"}, {"GETLARGESTPEAK", "largest peak"}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 6; ++c) {
            // Peak (k = 1) of the rear left channel (c = 3) lands at 1 * 6 + 3 = 9 and gets the id
            // ATTRIBUTE_GETPEAK_REARLEFT.
            const int i = k * 6 + c;
            sVuParameters[i] = {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 100000, nullptr, nullptr};
            std::snprintf(sVuIds[i], sizeof sVuIds[i], "ATTRIBUTE_%s_%s", kinds[k][0], ids[c]);
            std::snprintf(sVuNames[i], sizeof sVuNames[i], "%s - %s", kinds[k][1], names[c]);
            sVuTools[i] = {sVuIds[i], sVuNames[i], "Level of the channel.", "linear", 0, 0, 4, nullptr, nullptr};
        }
    return true;
}
// Runs the fill once during static initialisation. sVuDesc holds just the addresses of the arrays,
// so it can be set up before they are filled; VuMeter::Create returns this flag.
const bool sVuReady = InitVuTables();

PlugInDescRunTime sUmaDesc = {"UserMusicArbiter", &UserMusicArbiter::Size, &UserMusicArbiter::Create, nullptr,
                              &UserMusicArbiter::Process, kMap1246Same, nullptr, nullptr, nullptr, nullptr,
                              MakeId('U', 'm', 'a', '0'), PLUGINTYPE_STANDARD, 0, 0, 0, 0, 0, 0};
const PlugInDescToolSide sUmaToolSide = {"Passes the signal through on this platform.", nullptr, nullptr};

ParameterDescRunTime sAiffParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
};
EventDescRunTime sAiffEvents[] = {{1, nullptr}, {0, nullptr}};
PlugInDescRunTime sAiffDesc = {"AiffWriter", &AiffWriter::Size, &AiffWriter::Create, nullptr, &AiffWriter::Process,
                               kMap1246Same, sAiffParameters, sAiffEvents, nullptr, nullptr,
                               MakeId('A', 'i', 'W', '0'), PLUGINTYPE_STANDARD, 0, 0, 2, 0, 0, 0};
const ParameterDescToolSide sAiffTools[] = {
    {"pFileName", "File name", "Path of the AIFF file written.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sAiffToolEvents[] = {
    {"EVENT_START", "StartParams", "Start", "Creates the file and starts writing one frame per tick."},
    {"EVENT_STOP", nullptr, "Stop", "Writes the header and closes the file."},
};
const PlugInDescToolSide sAiffToolSide = {"Writes the signal at its place in the chain to a 16-bit AIFF file.",
                                          sAiffTools, sAiffToolEvents};

// Writes the low bytes of v, most significant first, as AIFF requires whatever the byte order of
// the machine. PutBe(p, 18, 2) stores 0x00, 0x12; bits above the requested width are dropped.
void PutBe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// Clamps before scaling, since a float outside the int16_t range can't be converted reliably. The
// scale is symmetric: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383 because the cast
// truncates towards zero.
int16_t ToPcm(float x) {
    if (x > 1.0f) x = 1.0f;
    if (x < -1.0f) x = -1.0f;
    return int16_t(x * 32767.0f);
}

}  // namespace

// VuMeter

PlugInDescRunTime* VuMeter::GetPlugInDescRunTime() { return &sVuDesc; }
const PlugInDescToolSide* VuMeter::RegisterToolSide() { return LinkToolSide(&sVuDesc, &sVuToolSide); }

// Builds the meter in the memory passed in and registers its timer. If AddTimer fails,
// mTimerRegistered stays clear, so ReleaseEvent won't try to remove a timer that was not added.
bool VuMeter::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) VuMeter();
    // The window is 10 ms in samples, 480 at 48000 Hz. It is independent of the mixer frame, so a
    // window may end in the middle of one.
    self->mWindowLength = uint16_t(int(self->GetSystem()->GetSampleRate() * 0.01f));
    if (self->GetSystem()->AddTimer(&self->mTimer, &Timer, self, "VuMeter", TIMERSTAGE_AFTERCOMMANDS, 0) != 0)
        return false;
    self->mTimerRegistered = 1;
    return sVuReady;
}

void VuMeter::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

void VuMeter::EventEvent(int event, void*) {
    if (event == EVENT_RESET) PostCommand(this, &ResetCommand, NoPayload{});
}

// Clears both the published attributes and the members behind them. Process publishes the members
// again every frame, so zeroing the attributes alone would last only until the next one.
uint32_t VuMeter::ResetCommand(CommandRecord* record) {
    auto* self = static_cast<VuMeter*>(CommandOf<NoPayload>(record)->plugIn);
    for (int i = 0; i < 18; ++i) self->SetAttributeFloatNow(i, 0.0f);
    for (int c = 0; c < 6; ++c) self->mRms[c] = self->mLastPeak[c] = self->mLargestPeak[c] = 0.0f;
    return CommandSize<NoPayload>();
}

// Runs once per tick and detects that Process was not called since the last tick, in which case
// the meter should read zero rather than freeze at its last level.
void VuMeter::Timer(void* userData, float) {
    auto* self = static_cast<VuMeter*>(userData);
    if (self->mWindowLength == 0) self->mWindowLength = uint16_t(int(self->GetSystem()->GetSampleRate() * 0.01f));
    // Attributes 0 to 11 are the RMS and peak groups. The largest peaks, 12 to 17, are left out on
    // purpose: they hold until a reset.
    if (!self->mFrameProcessed)
        for (int i = 0; i < 12; ++i) self->SetAttributeFloatNow(i, 0.0f);
    self->mFrameProcessed = 0;
}

// Accumulates squares and peaks per channel across frame boundaries, then publishes the results of
// the last finished window. The input is only read, so the signal passes on unchanged.
int VuMeter::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<VuMeter*>(plugIn);
    const int channels = self->GetInputChannels();
    // The fallback keeps the division by window below valid while no window length is known yet.
    const int window = self->mWindowLength != 0 ? self->mWindowLength : MIXER_FRAME_SIZE;
    int position = self->mPosition;
    for (int c = 0; c < channels && c < 6; ++c) {
        const float* x = mixer->GetInputBuffer()->GetChannel(c);
        // Each channel starts again from the stored position, so the windows of the channels end
        // on the same sample. mPosition must therefore be written back only after the channel
        // loop.
        position = self->mPosition;
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) {
            const float a = std::fabs(x[i]);
            if (a > self->mWindowPeak[c]) self->mWindowPeak[c] = a;
            // The largest peak follows the running window peak, so it rises at once instead of
            // waiting for the window to end.
            if (self->mWindowPeak[c] > self->mLargestPeak[c]) self->mLargestPeak[c] = self->mWindowPeak[c];
            self->mSumSquares[c] += x[i] * x[i];
            // With a window of 480 and frames of 256 samples, the first frame ends at position
            // 256; the second closes the window after 224 samples and leaves position 32.
            if (++position >= window) {
                self->mLastPeak[c] = self->mWindowPeak[c];
                self->mRms[c] = std::sqrt(self->mSumSquares[c] / float(window));
                self->mSumSquares[c] = 0.0f;
                self->mWindowPeak[c] = 0.0f;
                position = 0;
            }
        }
    }
    self->mPosition = uint16_t(position);
    // Maps a channel index to its speaker slot for each channel count, in the order used by
    // InitVuTables. Mono is shown as Center (slot 1), stereo as Front Left and Front Right (0 and
    // 2), four channels add the rear pair (3 and 4), and six map straight through.
    static const int kSlots[7][6] = {{}, {1}, {0, 2}, {}, {0, 2, 3, 4}, {}, {0, 1, 2, 3, 4, 5}};
    for (int c = 0; c < channels && c < 6; ++c) {
        const int slot = kSlots[channels][c];
        self->SetAttributeFloatNow(ATTRIBUTE_GETRMS + slot, self->mRms[c]);
        self->SetAttributeFloatNow(ATTRIBUTE_GETPEAK + slot, self->mLastPeak[c]);
        self->SetAttributeFloatNow(ATTRIBUTE_GETLARGESTPEAK + slot, self->mLargestPeak[c]);
    }
    // Tells the next Timer call that the published levels are fresh.
    self->mFrameProcessed = 1;
    return BUFFERSTATUS_AVAILABLE;
}

// UserMusicArbiter

PlugInDescRunTime* UserMusicArbiter::GetPlugInDescRunTime() { return &sUmaDesc; }
const PlugInDescToolSide* UserMusicArbiter::RegisterToolSide() { return LinkToolSide(&sUmaDesc, &sUmaToolSide); }
bool UserMusicArbiter::Create(PlugIn* plugIn, const void*) {
    new (plugIn) UserMusicArbiter();
    return true;
}

// AiffWriter

PlugInDescRunTime* AiffWriter::GetPlugInDescRunTime() { return &sAiffDesc; }
const PlugInDescToolSide* AiffWriter::RegisterToolSide() { return LinkToolSide(&sAiffDesc, &sAiffToolSide); }

// Encodes an integer rate as the 80-bit extended float that the AIFF COMM chunk uses: two bytes of
// biased exponent, then a 64-bit mantissa whose top bit is explicit.
void AiffWriter::ExtendedRate(uint32_t rate, uint8_t out[10]) {
    // n becomes the bit length of the rate. For 48000 it is 16, so the exponent is 16398 (0x400E)
    // and the upper mantissa word is 48000 << 16 = 0xBB800000.
    int n = 1;
    while (n < 32 && (rate >> n) != 0) ++n;
    if (rate <= 1) n = 1;
    const uint32_t exponent = uint32_t(n + 16382);
    out[0] = uint8_t(exponent >> 8);
    out[1] = uint8_t(exponent & 0xFF);
    // The 32-bit case is kept apart from the shift that moves the highest set bit to the top of
    // the word. The lower 32 mantissa bits stay zero, since an integer rate fits in the upper
    // ones.
    PutBe(out + 2, n >= 32 ? rate : rate << (32 - n), 4);
    std::memset(out + 6, 0, 4);
}

bool AiffWriter::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) AiffWriter();
    // Holds one tick of interleaved PCM: 512 bytes per channel, room for 256 samples of 2 bytes.
    // Process fills it and Timer writes it out.
    self->mpBuf = static_cast<uint8_t*>(self->GetSystem()->Alloc(self->GetOutputChannels() * 512, "qv::audio::core::AiffWriter::mpBuf", 16));
    return self->mpBuf != nullptr;
}

// EVENT_START copies the path into the command record, so the caller's string need not outlive
// this call. Its params must not be null. Any other event value is taken as a stop.
void AiffWriter::EventEvent(int event, void* params) {
    if (event != EVENT_START) {
        PostCommand(this, &StopCommand, NoPayload{});
        return;
    }
    const char* path = static_cast<StartParams*>(params)->pFileName;
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    // The record is laid out by hand because the path varies in length: header, plug-in pointer,
    // 4-byte size, then the string with its terminator, rounded up to a multiple of 8.
    // StartCommand reads the same offsets, so the two must change together.
    const uint32_t size = uint32_t((sizeof(CommandRecord) + sizeof(PlugIn*) + 4 + length + 1 + 7) & ~size_t(7));
    auto* bytes = static_cast<uint8_t*>(GetSystem()->GetCommandSlot(size));
    // Without a command slot the start request is dropped, and no file is opened.
    if (bytes == nullptr) return;
    reinterpret_cast<CommandRecord*>(bytes)->execute = &StartCommand;
    PlugIn* self = this;
    std::memcpy(bytes + sizeof(CommandRecord), &self, sizeof self);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*), &size, 4);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4, path != nullptr ? path : "", length + 1);
}

// Unpacks what EventEvent wrote. Every path returns the size stored in the record, because it
// depends on the path length and can't come from CommandSize as for the fixed commands.
uint32_t AiffWriter::StartCommand(CommandRecord* record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    PlugIn* plugIn;
    uint32_t size;
    std::memcpy(&plugIn, bytes + sizeof(CommandRecord), sizeof plugIn);
    std::memcpy(&size, bytes + sizeof(CommandRecord) + sizeof(PlugIn*), 4);
    const char* path = reinterpret_cast<const char*>(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4);
    auto* self = static_cast<AiffWriter*>(plugIn);
    // A start while a file is open is ignored; the running capture goes on with its own path.
    if (self->mFile.Get() != nullptr) return size;
    self->mTimerRegistered = 0;
    self->mFramesWritten = 0;
    // Zero means not known yet: the first Process call after the start fills in the mixer's output
    // rate for the header.
    self->mSampleRate = 0;
    // Written beside the file and renamed over it at the stop, header and
    // all, rather than in place: a capture cut short never stands where an
    // earlier whole one was.
    if (!self->mFile.Open(path)) return size;
    // Reserves the 82 bytes of the header, so that sample data begins at its final offset. Stop
    // seeks back and overwrites them once the length is known.
    uint8_t placeholder[82] = "PlaceHolder";
    std::fwrite(placeholder, 1, sizeof placeholder, self->mFile.Get());
    if (self->GetSystem()->AddTimer(&self->mTimer, &Timer, self, "AiffWriter", TIMERSTAGE_AFTERCOMMANDS, 0) == 0)
        self->mTimerRegistered = 1;
    return size;
}

uint32_t AiffWriter::StopCommand(CommandRecord* record) {
    static_cast<AiffWriter*>(CommandOf<NoPayload>(record)->plugIn)->Stop();
    return CommandSize<NoPayload>();
}

// Completes the header from the counts gathered during the capture, then commits the file. It is
// shared by the stop command and ReleaseEvent, and does nothing when no file is open.
void AiffWriter::Stop() {
    if (mFile.Get() == nullptr) return;
    const uint32_t channels = uint32_t(GetInputChannels());
    // mFramesWritten counts samples per channel, not mixer frames. 48000 of them in stereo make
    // 192000 data bytes, a FORM size of 192074 and an SSND size of 192008.
    const uint32_t dataBytes = channels * uint32_t(mFramesWritten) * 2;
    uint8_t h[82] = {};
    std::memcpy(h, "FORM", 4);
    // FORM counts everything after its own 8-byte id and size, hence 82 - 8 = 74 bytes of header
    // plus the data.
    PutBe(h + 4, 74 + dataBytes, 4);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    PutBe(h + 16, 18, 4);
    PutBe(h + 20, channels, 2);
    PutBe(h + 22, uint32_t(mFramesWritten), 4);
    PutBe(h + 26, 16, 2);
    ExtendedRate(uint32_t(mSampleRate), h + 28);
    std::memcpy(h + 38, "INST", 4);
    PutBe(h + 42, 20, 4);
    h[46] = 60;   // base note
    h[49] = 127;  // high note
    h[51] = 127;  // high velocity
    std::memcpy(h + 66, "SSND", 4);
    // The extra 8 bytes are the SSND offset and block size fields, which stay zero from the
    // initialiser; samples start right after them, at byte 82.
    PutBe(h + 70, dataBytes + 8, 4);
    const bool written = std::fseek(mFile.Get(), 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, mFile.Get()) == sizeof h;
    // A file whose header could not be written is abandoned instead of committed. The comma
    // expression yields true in that case, so a failed header and a failed commit both reach the
    // Assert.
    if (written ? !mFile.Commit() : (mFile.Abandon(), true)) GetSystem()->Assert("AiffWriter file written", nullptr, __FILE__, __LINE__);
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

// Stop has to come before the buffer is freed, because it removes the timer that reads mpBuf.
void AiffWriter::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    Stop();
    if (mpBuf != nullptr) GetSystem()->Free(mpBuf);
    mpBuf = nullptr;
}

// Writes exactly one frame per tick, whether or not Process ran, so the file keeps the timing of
// the clock and gaps in the signal become silence.
void AiffWriter::Timer(void* userData, float) {
    auto* self = static_cast<AiffWriter*>(userData);
    const size_t bytes = size_t(self->GetOutputChannels()) * 512;
    if (!self->mFrameReady) std::memset(self->mpBuf, 0, bytes);
    std::fwrite(self->mpBuf, 1, bytes, self->mFile.Get());
    self->mFramesWritten += MIXER_FRAME_SIZE;
    // Marks the buffer as consumed. If Process doesn't refill it before the next tick, silence is
    // written instead of the same frame again.
    self->mFrameReady = 0;
}

// Converts the frame to interleaved big-endian PCM and leaves it for Timer; no file access happens
// here. With no file open it returns at once.
int AiffWriter::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<AiffWriter*>(plugIn);
    if (self->mFile.Get() == nullptr) return BUFFERSTATUS_AVAILABLE;
    if (self->mSampleRate == 0) self->mSampleRate = int32_t(mixer->GetOutputSampleRate());
    const int channels = self->GetInputChannels();
    StackAllocator::Handle scratch;
    // 3072 bytes cover six channels of 512 bytes. If the scratch can't be had, mFrameReady is not
    // set by this call.
    auto* out = static_cast<uint8_t*>(self->GetSystem()->GetStackAllocator()->Alloc(&scratch, 3072));
    if (out == nullptr) return BUFFERSTATUS_AVAILABLE;
    for (int c = 0; c < channels; ++c) {
        const float* in = mixer->GetInputBuffer()->GetChannel(c);
        // Sample i of channel c goes to byte 2 * (i * channels + c); in stereo, sample 3 of
        // channel 1 starts at byte 14.
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) PutBe(out + 2 * (i * channels + c), uint16_t(ToPcm(in[i])), 2);
    }
    std::memcpy(self->mpBuf, out, size_t(channels) * 512);
    self->mFrameReady = 1;
    self->GetSystem()->GetStackAllocator()->Free(&scratch);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins

// SampleCapture.
namespace qv::audio::plugins {
namespace {

// The attribute comes first, then the five EVENT_START parameters. sCaptureTools describes them in
// the same order, so an entry added to one table needs its partner in the other.
ParameterDescRunTime sCaptureParameters[] = {
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 4000, 192000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 8, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
};
EventDescRunTime sCaptureEvents[] = {{5, nullptr}, {0, nullptr}};
PlugInDescRunTime sCaptureDesc = {"SampleCapture", &SampleCapture::Size, &SampleCapture::Create, nullptr,
                                  &SampleCapture::Process, kMap1246Same, sCaptureParameters, sCaptureEvents, nullptr,
                                  nullptr, MakeId('S', 'c', 'p', '0'), PLUGINTYPE_STANDARD, 0, 1, 2, 0, 0, 0};
const ParameterDescToolSide sCaptureTools[] = {
    {"ATTRIBUTE_GETCAPTURING", "Capturing", "1 while capturing.", "N/A", 0, 0, 1, nullptr, nullptr},
    {"samplingRate", "Sampling rate", "Rate of the captured samples.", "hz", 48000, 4000, 192000, nullptr, nullptr},
    {"numChannels", "Channels", "Channels of the captured samples.", "N/A", 2, 0, 8, nullptr, nullptr},
    {"samplingFormat", "Sampling format", "0: 16-bit signed PCM.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"callback", "Callback", "Receives each frame's interleaved samples.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"userData", "User data", "Handed back to the callback.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sCaptureToolEvents[] = {
    {"EVENT_START", "StartParams", "Start", "Starts capturing."},
    {"EVENT_STOP", nullptr, "Stop", "Stops capturing."},
};
const PlugInDescToolSide sCaptureToolSide = {"Hands the signal at its place to a callback as interleaved 16-bit PCM.",
                                             sCaptureTools, sCaptureToolEvents};

}  // namespace

PlugInDescRunTime* SampleCapture::GetPlugInDescRunTime() { return &sCaptureDesc; }
const PlugInDescToolSide* SampleCapture::RegisterToolSide() { return LinkToolSide(&sCaptureDesc, &sCaptureToolSide); }

// The instance is followed by resampling history for six channels, in the same allocation. Create
// derives mHistoryOffset from the same aligned size, so both have to change together.
int SampleCapture::Size(const PlugInConfig*) {
    return int(AlignUp(AlignUp(sizeof(SampleCapture), 8) + 6 * MAX_RESAMPLE_HISTORY * sizeof(float), 8));
}

bool SampleCapture::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) SampleCapture();
    self->mHistoryOffset = uint16_t(AlignUp(sizeof(SampleCapture), 8));
    std::memset(self->History(0), 0, 6 * MAX_RESAMPLE_HISTORY * sizeof(float));
    self->SetAttributeFloatNow(ATTRIBUTE_GETCAPTURING, 0.0f);
    return true;
}

// Copies the start parameters into the command payload, so params may go away after the call. The
// callback and its user data are kept as pointers and must stay valid until the stop command has
// run.
void SampleCapture::EventEvent(int event, void* params) {
    if (event == EVENT_START) {
        const auto* p = static_cast<StartParams*>(params);
        PostCommand(this, &StartCommand, Start{p->samplingRate, p->numChannels, p->samplingFormat, p->callback, p->userData});
    } else if (event == EVENT_STOP) {
        PostCommand(this, &StopCommand, NoPayload{});
    } else {
        ReportFailure(GetSystem(), "0", "unsupported event", __FILE__, __LINE__);
    }
}

// Sizes the buffer for one tick at the requested rate and arms the capture. A start during a
// running capture is ignored, so new settings need a stop first.
uint32_t SampleCapture::StartCommand(CommandRecord* record) {
    auto* c = CommandOf<Start>(record);
    auto* self = static_cast<SampleCapture*>(c->plugIn);
    System* system = self->GetSystem();
    if (self->mCallback != nullptr) return CommandSize<Start>();
    self->mValidBytes = 0;
    self->mRate = c->payload.rate;
    self->mChannels = int32_t(c->payload.channels);
    self->mFormat = int32_t(c->payload.format);
    QVA_CHECK(system, self->mFormat == 0, "samplingFormat == 0", "unsupported sampling format");
    self->mBytesPerSample = 2;
    const float systemRate = system->GetSampleRate();
    // Rounded up, so the largest frame fits. At 44100 Hz, with a 48000 Hz system and 256-sample
    // frames, 235.2 becomes 236; in mono that is 472 bytes, aligned to 480.
    self->mNumResampledSamples = int(std::ceil(double(self->mRate) * MIXER_FRAME_SIZE / double(systemRate)));
    self->mBufferBytes = int32_t(AlignUp(uintptr_t(2 * self->mChannels * self->mNumResampledSamples), 16));
    // Stop keeps the buffer, so one left from an earlier capture is released here before its size
    // changes.
    if (self->mpBuf != nullptr) system->Free(self->mpBuf);
    self->mpBuf = static_cast<uint8_t*>(system->Alloc(self->mBufferBytes, "qv::audio::core::SampleCapture::mpBuf", 16));
    if (self->mpBuf == nullptr || self->mFormat != 0) return CommandSize<Start>();
    // A non-null callback is what marks the capture as running for Process, Timer and Stop. It is
    // set only after the buffer exists and the format is accepted.
    self->mCallback = c->payload.callback;
    self->mUserData = c->payload.userData;
    // No real ratio is negative, so this value makes the first resampled frame compute its step.
    self->mRatio = -1.0f;
    self->mStep = 0;
    self->mPhase = 0;
    self->mHistory = 0;
    self->mTargetHistory = 2;
    if (system->AddTimer(&self->mTimer, &Timer, self, "SampleCapture", TIMERSTAGE_AFTERCOMMANDS, 0) == 0) {
        self->mTimerRegistered = 1;
        self->SetAttributeFloatNow(ATTRIBUTE_GETCAPTURING, 1.0f);
    }
    return CommandSize<Start>();
}

// Clearing the callback first marks the capture as ended, which also makes a second call harmless.
// mpBuf survives until the next start or the release.
void SampleCapture::Stop() {
    if (mCallback == nullptr) return;
    mCallback = nullptr;
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
    SetAttributeFloatNow(ATTRIBUTE_GETCAPTURING, 0.0f);
}

uint32_t SampleCapture::StopCommand(CommandRecord* record) {
    static_cast<SampleCapture*>(CommandOf<NoPayload>(record)->plugIn)->Stop();
    return CommandSize<NoPayload>();
}

void SampleCapture::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    Stop();
    if (mpBuf != nullptr) GetSystem()->Free(mpBuf);
    mpBuf = nullptr;
}

// Hands one buffer to the callback per tick. The same memory is reused for later frames, so the
// callback must copy whatever it wants to keep.
void SampleCapture::Timer(void* userData, float) {
    auto* self = static_cast<SampleCapture*>(userData);
    if (self->mCallback == nullptr) return;
    // Zero valid bytes means that Process delivered nothing since the last tick; a full buffer of
    // silence goes out in its place.
    if (self->mValidBytes == 0) {
        std::memset(self->mpBuf, 0, size_t(self->mBufferBytes));
        self->mValidBytes = self->mBufferBytes;
    }
    self->mCallback(self->mpBuf, self->mValidBytes, self->mUserData);
    self->mValidBytes = 0;
}

// Runs in three steps: fold the input to the requested channel count, resample it if the rates
// differ, then interleave it as 16-bit samples in mpBuf. Each call replaces what an earlier one
// left there.
int SampleCapture::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SampleCapture*>(plugIn);
    if (self->mCallback == nullptr) return BUFFERSTATUS_AVAILABLE;
    System* system = self->GetSystem();
    const int sourceChannels = self->GetInputChannels();
    const float sourceRate = mixer->GetOutputSampleRate();
    // A channel count outside 1 to 6 becomes 0, which keeps the six-entry pointer arrays within
    // bounds; such a frame yields no samples.
    const int channels = self->mChannels > 0 && self->mChannels <= 6 ? self->mChannels : 0;
    StackAllocator::Handle foldHandle, outHandle;
    const float* frame[6];
    float* folded = nullptr;
    if (channels != sourceChannels && channels > 0) {
        folded = static_cast<float*>(system->GetStackAllocator()->Alloc(&foldHandle, channels * MIXER_FRAME_SIZE * int(sizeof(float))));
        if (folded == nullptr) return BUFFERSTATUS_AVAILABLE;
        float* dst[6];
        float* src[6];
        for (int c = 0; c < channels; ++c) dst[c] = folded + c * MIXER_FRAME_SIZE;
        for (int c = 0; c < sourceChannels && c < 6; ++c) src[c] = mixer->GetInputBuffer()->GetChannel(c);
        FoldDownCopy(dst, src, 1.0f, unsigned(channels), unsigned(sourceChannels), MIXER_FRAME_SIZE, system);
        for (int c = 0; c < channels; ++c) frame[c] = dst[c];
    } else {
        for (int c = 0; c < channels; ++c) frame[c] = mixer->GetInputBuffer()->GetChannel(c);
    }
    // Resampled (or plain) samples per channel, then converted.
    float* out = nullptr;
    if (self->mRate != sourceRate)
        out = static_cast<float*>(system->GetStackAllocator()->Alloc(
            &outHandle, (channels > 0 ? channels : 1) * (self->mNumResampledSamples + 1) * int(sizeof(float))));
    int count = MIXER_FRAME_SIZE;
    // With count at 0 the valid byte count ends up 0 too, and Timer sends silence.
    if (self->mRate != sourceRate && out == nullptr) count = 0;  // no scratch: nothing this frame
    if (out != nullptr) {
        const float ratio = sourceRate / self->mRate;
        if (ratio != self->mRatio) {
            QVA_CHECK(system, ratio >= 0.0f, "ratio >= 0", "Illegal (negative) re-sample ratio");
            self->mRatio = ratio;
            // The step is the distance between output samples in 16.16 fixed point. From 48000 to
            // 44100 Hz the ratio is about 1.0884, giving 71331. The cap of 0x40000 stands for a
            // ratio of 4.
            self->mStep = uint32_t(ratio * 65536.0f);
            if (self->mStep > 0x40000) {
                self->mStep = 0x40000;
                if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
                    std::printf("[Resample::Resample] Warning - PITCH SET ABOVE SOFTWARE MIXER CAPABILITY, CLAMPING...\n");
            }
        }
        // The samples kept from the last frame come before the new ones, so interpolation runs
        // across the frame boundary without a break.
        const int input = self->mHistory + MIXER_FRAME_SIZE;
        if (input <= self->mTargetHistory) count = 0;
        else if (self->mStep == 0) count = 8192;
        else count = int((((int64_t(input) - 2) * 65536 - self->mPhase) + self->mStep - 1) / self->mStep);
        QVA_CHECK(system, count <= self->mNumResampledSamples, "outputSamples <= pThis->mNumResampledSamples", "SampleCapture buffer too small");
        if (count > self->mNumResampledSamples) count = self->mNumResampledSamples;
        int k = 0;
        uint32_t fraction = self->mPhase;
        float w[MIXER_FRAME_SIZE + MAX_RESAMPLE_HISTORY + 1];
        for (int c = 0; c < channels; ++c) {
            std::memcpy(w, self->History(c), sizeof(float) * self->mHistory);
            std::memcpy(w + self->mHistory, frame[c], sizeof(float) * MIXER_FRAME_SIZE);
            // Repeats the last sample, so that w[at + 1] is readable when at is input - 1. This is
            // what the extra element in w is for.
            w[input] = w[input - 1];
            k = 0;
            // Every channel walks from the same phase by the same steps, so k and fraction end
            // equal for each. mPhase and mHistory may be updated only after the loop, or later
            // channels would start out of step.
            fraction = self->mPhase;
            for (int i = 0; i < count; ++i) {
                const int at = k < input - 1 ? k : input - 1;
                out[c * self->mNumResampledSamples + i] = w[at] + (w[at + 1] - w[at]) * float(fraction) / 65536.0f;
                // The whole part of step plus fraction advances the read index, and the low 16
                // bits carry on as the new fraction.
                k += int((self->mStep + fraction) >> 16);
                fraction = (fraction + self->mStep) & 0xFFFF;
            }
            int left = input - k;
            if (left < 0) left = 0;
            QVA_CHECK(system, left <= MAX_RESAMPLE_HISTORY, "pThis->mCurrentHistorySamples <= MAX_RESAMPLE_HISTORY", "more history than expected");
            if (left > MAX_RESAMPLE_HISTORY) left = MAX_RESAMPLE_HISTORY;
            // Keeps the unread tail of this channel's input as the start of the next frame.
            std::memcpy(self->History(c), w + (input - left), sizeof(float) * size_t(left));
        }
        int left = input - k;
        self->mHistory = uint8_t(left < 0 ? 0 : left > MAX_RESAMPLE_HISTORY ? MAX_RESAMPLE_HISTORY : left);
        self->mPhase = uint16_t(fraction);
        // From here on the conversion reads the resampled data; its channels lie
        // mNumResampledSamples apart in the scratch block.
        for (int c = 0; c < channels; ++c) frame[c] = out + c * self->mNumResampledSamples;
    }
    int bytes = channels * count * 2;
    QVA_CHECK(system, bytes <= self->mBufferBytes, "validBytes <= bufferBytes", "SampleCapture buffer too small");
    if (bytes > self->mBufferBytes) bytes = self->mBufferBytes;
    // Derived from the capped byte count, so the conversion loop stays inside mpBuf. The test
    // avoids dividing by zero when there are no channels.
    const int frames = channels > 0 ? bytes / (2 * channels) : 0;
    auto* pcm = reinterpret_cast<int16_t*>(self->mpBuf);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) pcm[i * channels + c] = ToPcm(frame[c][i]);
    self->mValidBytes = bytes;
    // Scratch blocks go back in the reverse of the order in which they were taken, as a stack
    // allocator expects.
    if (out != nullptr) system->GetStackAllocator()->Free(&outHandle);
    if (folded != nullptr) system->GetStackAllocator()->Free(&foldHandle);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
