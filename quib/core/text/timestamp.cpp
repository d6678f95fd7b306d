// TimestampConcrete; see timestamp.h.
#include "quib/core/text/timestamp.h"

#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {
// Gives a stored number of seconds its text, through the process-wide gRenderer if one is set and
// as plain digits otherwise. The renderer is read at each Format call, so setting it also affects
// timestamps that already exist.
TimestampRenderer gRenderer = nullptr;
constexpr size_t kNumberTextSize = 16;
}  // namespace

void SetTimestampRenderer(TimestampRenderer renderer) { gRenderer = renderer; }

TimestampConcrete* TimestampConcrete::Create(MemoryStrategy* strategy) {
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) TimestampConcrete(pellnet::ReadWireEpoch(nullptr, 0)));
}

void TimestampConcrete::Format(char* buffer, size_t size) {
    if (!QUIB_CHECK(buffer != NULL && size > 0, kNullObjectMessage)) return;
    char number[kNumberTextSize];
    // Shown in the player's own zone.
    Snprintf(number, sizeof number, "%u", static_cast<uint32_t>(LobbyZone()) + m_uSeconds);
    if (gRenderer != nullptr)
        gRenderer(PELL_FOURCC('~', 'd', 't', 'm'), number, buffer, size);
    else
        StringnCopyTerminated(buffer, number, size);
}

uint32_t TimestampConcrete::GetDifference(Timestamp* other) {
    if (!QUIB_CHECK(other != NULL, kNullObjectMessage)) return 0;
    // An earlier `other` wraps instead of going negative: 40 minus 100 gives 4294967236.
    return other->GetTime() - m_uSeconds;
}

}  // namespace Quib
