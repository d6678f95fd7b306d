// Reporting through the audio core.
#include "engine/zod9/cmn/base/snd_report.h"

#include <cstdarg>
#include <cstdio>

#include "engine/audio/core/system.h"
#include "platform/debug/debug_output.h"

namespace Zod9 {
namespace {
ReportObserver gObserver = nullptr;
}

void SetReportObserver(ReportObserver observer) { gObserver = observer; }

// The observer sees the text before the audio core does, and sees it even when no System exists;
// in that case the text goes to stderr without its file and line.
void SNDI_report(const char* file, int line, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // At most 255 characters and the terminator are written, so a long text is cut, never overrun.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gObserver != nullptr) gObserver(text);
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr)
        system->Assert("", text, file, line);
    else
        std::fputs(text, stderr);
}

void SNDI_warn(const char* format, ...) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    // With no System there is no feature flag to ask, so the warning is dropped.
    if (system == nullptr || !system->IsDebugFeatureEnabled(qv::audio::core::DEBUGFEATURE_RANGEWARNINGS)) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// The sound system's notes of its start: for the log file.
void SNDI_print(const char* format, ...) {
    // Needs no System, so notes can be written before the audio core exists.
    va_list args;
    va_start(args, format);
    platform::DebugNoteV(format, args);
    va_end(args);
}

}  // namespace Zod9
