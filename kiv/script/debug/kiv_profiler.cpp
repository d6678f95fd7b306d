/*
 * Records one tick as tagged byte records in a flat buffer and turns them into text only when the
 * tick was slow. FrameStart rewinds the buffer, IntervalStart and IntervalEnd append to it, and
 * FrameEnd closes it and compares the last end time with the threshold. WriteReport then replays
 * the bytes from the start, so its reads must match the writers byte for byte. A record that does
 * not fit is dropped whole.
 */
#include "kiv/script/debug/kiv_profiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {

// Indentation of the report: two spaces per open interval, at most this many.
constexpr int32_t kMaxIndent = 127;

class ReportWriter {
  public:
    explicit ReportWriter(void* file) : mFile(file) {}

    // The format attribute counts the hidden this as argument 1, which makes the format argument 2
    // and its values argument 3 onwards.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[KivScriptProfiler::kLineSize];
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (written <= 0) return;
        // A line that did not fit is written cut to the buffer.
        const uint32_t length = static_cast<uint32_t>(written) < sizeof line ? static_cast<uint32_t>(written)
                                                                             : static_cast<uint32_t>(sizeof line - 1);
        // The host's file keeps its own position: lines follow each other.
        if (gKivFuncs.pfnFileWrite != nullptr) gKivFuncs.pfnFileWrite(mFile, line, static_cast<int32_t>(length));
    }

  private:
    void* mFile;
};

uint32_t HostClock() {
    return gKivFuncs.pfnGetCurrentTime != nullptr ? static_cast<uint32_t>(gKivFuncs.pfnGetCurrentTime()) : 0;
}

}  // namespace

KivScriptProfiler::~KivScriptProfiler() { Disable(); }

bool KivScriptProfiler::Enable() {
    if (mpBufferStart == nullptr) {
        auto* buffer = static_cast<uint8_t*>(KivAllocateSized(mnBufferSize));
        if (buffer == nullptr) return false;
        mpBufferStart = mpWrite = buffer;
        mpBufferEnd = buffer + mnBufferSize;
    }
    mbEnabled = true;
    return true;
}

void KivScriptProfiler::Disable() {
    mbEnabled = false;
    if (mpBufferStart != nullptr) KivFreeSized(mpBufferStart);
    mpBufferStart = mpBufferEnd = mpWrite = nullptr;
}

void KivScriptProfiler::SetBufferSize(uint32_t size) {
    if (size == mnBufferSize) return;
    Disable();
    mnBufferSize = size;
}

int32_t KivScriptProfiler::Now() const {
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x90 it is 160,
    // which gives 3. Dividing by 50 also keeps the result within int32_t.
    return static_cast<int32_t>((HostClock() - mnFrameStartTime) / 50u);
}

void KivScriptProfiler::FrameStart() {
    if (!mbEnabled || mpBufferStart == nullptr) return;
    mpWrite = mpBufferStart;
    // Within a tick only IntervalEnd changes this, so the time FrameEnd tests is that of the last
    // interval end that was recorded.
    mnLastTime = 0;
    mnFrameStartTime = HostClock();
    if (mpWrite + 1 <= mpBufferEnd) *mpWrite++ = kFrameStart;
}

void KivScriptProfiler::IntervalStart(const char* name) {
    if (!mbEnabled || mpBufferStart == nullptr) return;
    if (name == nullptr) name = "";
    const size_t length = std::strlen(name);
    // The record takes a tag, four bytes of time and the name with its terminator, length + 6 in
    // all. At least one byte more must be free, so a three-letter name with its 9 bytes needs 10.
    if (static_cast<size_t>(mpBufferEnd - mpWrite) <= length + 6) return;
    const int32_t time = Now();
    *mpWrite++ = kIntervalStart;
    // Names of varying length leave the time at unaligned addresses, so it is copied bytewise here
    // and in WriteReport.
    std::memcpy(mpWrite, &time, sizeof time);
    mpWrite += sizeof time;
    std::memcpy(mpWrite, name, length + 1);
    mpWrite += length + 1;
}

void KivScriptProfiler::IntervalEnd(const char*) {
    if (!mbEnabled || mpBufferStart == nullptr) return;
    if (mpBufferEnd - mpWrite < 5) return;
    mnLastTime = Now();
    *mpWrite++ = kIntervalEnd;
    std::memcpy(mpWrite, &mnLastTime, sizeof mnLastTime);
    mpWrite += sizeof mnLastTime;
}

void KivScriptProfiler::FrameEnd() {
    if (!mbEnabled || mpBufferStart == nullptr) return;
    if (mpWrite + 1 <= mpBufferEnd) *mpWrite++ = kFrameEnd;
    // The threshold is in the units of Now: the default of 100000 stands for 5000000 units of the
    // host clock.
    if (mnLastTime > static_cast<int32_t>(mnThreshold)) WriteReport();
}

void KivScriptProfiler::WriteReport() {
    // Counted before the file is opened, so a failed open uses up a number too.
    ++mnReportCount;
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "ActionScriptProf%03u.gpftxt", mnReportCount);
    void* file = gKivFuncs.pfnFileOpen != nullptr ? gKivFuncs.pfnFileOpen(fileName, "wb") : nullptr;
    if (file == nullptr) return;
    static const char kSpaces[kMaxIndent + 1] =
        "                                                                                "
        "                                               ";
    ReportWriter out(file);
    int32_t depth = 0;
    const uint8_t* at = mpBufferStart;
    bool ended = false;
    while (!ended && at < mpWrite) {
        const uint8_t record = *at++;
        int32_t time = 0;
        switch (record) {
            case kIntervalStart: {
                std::memcpy(&time, at, sizeof time);
                at += sizeof time;
                const char* name = reinterpret_cast<const char*>(at);
                at += std::strlen(name) + 1;
                // kSpaces is entered so that just the indent remains: depth 3 starts at offset 121
                // and prints 6 spaces, while depth 64 and above print 127.
                const int32_t indent = depth * 2 < kMaxIndent ? depth * 2 : kMaxIndent;
                out.Line("%9d start %s%s\n", time, kSpaces + (kMaxIndent - indent), name);
                ++depth;
                break;
            }
            case kIntervalEnd:
                std::memcpy(&time, at, sizeof time);
                at += sizeof time;
                out.Line("%9d end\n", time);
                --depth;
                KIV_ASSERT_AS(depth >= 0, "callStackDepth >= 0");
                // A start that did not fit can still be followed by its shorter end record; going
                // back to 0 keeps the indent from turning negative.
                if (depth < 0) depth = 0;
                break;
            case kFrameStart:
                out.Line("//--------------------- Frame Start ----------------------\n");
                break;
            case kFrameEnd:
                out.Line("//--------------------- Frame End ------------------------\n");
                ended = true;
                break;
            default:
                out.Line("// !!!! INVALID OPCODE - ABORTING !!!!\n");
                ended = true;
                break;
        }
    }
    // No end record means that FrameEnd found no byte left for it.
    if (!ended) out.Line("// !!!! OUT OF BUFFER SPACE !!!!\n");
    if (gKivFuncs.pfnFileClose != nullptr) gKivFuncs.pfnFileClose(file);
}
