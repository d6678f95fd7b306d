/*
 * Turns a script's telemetry call into one SDK telemetry event: the ids and the text are checked,
 * the two ids are packed into integer codes and an over-long text is shortened. A failed check
 * only reports, except that a null module or group id ends the call before anything is logged.
 */
#include "quibinterface/common/c_log.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/util/safe_string.h"

namespace {
// Whether an over-long message was reported before: the first report is an
// assertion, later ones warnings.
bool sLongMessageReported = false;
}  // namespace

uint32_t CLog::MakeCode(const char* id) {
    uint32_t code = 0;
    // Once the terminator is met, ended stays set, so no byte behind it is read: "ab" gives
    // 0x61620000 and a null id gives 0.
    bool ended = id == nullptr;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = ended ? 0u : static_cast<unsigned char>(id[i]);
        ended = ended || c == 0;
        code = code * 256u + c;
    }
    return code;
}

void CLog::LogEvent(const char* moduleId, const char* groupId, const char* message) {
    const bool hasModule = QUIB_CHECK_AS(moduleId != NULL, "pModuleID != NULL", "%s", Quib::kNullObjectMessage);
    const bool hasGroup = QUIB_CHECK_AS(groupId != NULL, "pGroupID != NULL", "%s", Quib::kNullObjectMessage);
    const bool hasMessage = QUIB_CHECK_AS(message != NULL, "pMessage != NULL", "%s", Quib::kNullObjectMessage);
    if (hasModule) {
        // A wrong length does not stop the event; MakeCode fills a short id with zeros and ignores
        // whatever follows the fourth character.
        QUIB_CHECK_AS(Quib::StringLength(moduleId) == 4, "(QUIB::StringLength(pModuleID) == 4)",
                      "LogEvent: Telemetry Message ModuleID should always be 4 characters long, using [0..9, a..z, "
                      "A..Z]");
    }
    if (hasGroup) {
        QUIB_CHECK_AS(Quib::StringLength(groupId) == 4, "(QUIB::StringLength(pGroupID) == 4)",
                      "LogEvent: Telemetry Message GroupID should always be 4 characters long, using [0..9, a..z, "
                      "A..Z]");
    }
    if (hasMessage && Quib::StringLength(message) == 0) {
        QUIB_WARN("(QUIB::StringLength(pMessage) > 0)", "LogEvent: Telemetry Message string is [0] length");
    }
    if (!hasModule || !hasGroup) return;
    const char* logged = message;
    if (hasMessage) {
        const size_t length = Quib::StringLength(message);
        if (length > kMaxMessageLength) {
            const char* text =
                "LogEvent: Message String should always be less than 16 characters long and contain a NULL "
                "terminator.";
            if (!sLongMessageReported) {
                QUIB_FAIL("0", "%s", text);
                sLongMessageReported = true;
            } else {
                QUIB_WARN("0", "%s", text);
            }
            // Keeps the tail without copying: a message of 20 characters is logged from index 5,
            // leaving its last 15.
            logged = message + (length - kMaxMessageLength);
        }
    }
    Quib::LogTelemetryEvent(MakeCode(moduleId), MakeCode(groupId), logged);
}
