// The startup script of an offer: a busy screen that fetches the offer's real
// script from the URL of the server configuration, with failure and time-out
// alerts; the developer menu's overrides of it; and the local test script.
#include <cstring>

#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/util/safe_string.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quib/weboffer/weboffer_environment.h"

namespace Quib {

const char kWebOfferServerErrorScript[] =
    "%%{\n"
    " CMD=alrt\n"
    " TELE=WEBOEXITServerError\n"
    " TITLE=\"QUIB_ERROR\"\n"
    " MESG=QUIB_WO_NORES\n"
    " BTN1=\"QUIB_OK\" BTN1-GOTO=\"$exit=171660012\"\n"
    "%%}\n";

namespace {

// Eleven conversions are filled in strict order by GenerateStartupScript, so adding or moving a
// field here means changing its argument list in step. The text goes through Snprintf, which turns
// each "%%" into one percent sign: a block opens with "%{" in the finished script. The labels
// QUIBFAILURE and QUIBTIMEOUT are also spelled out in GenerateStartupScript and must stay the same
// in both places.
const char kStartupFormat[] =
    "%%{\n"
    " CMD=http\n"
    " MESG=\"%s%s\"\n"
    " TITLE=\"%s\"\n"
    " TIME=%d\n"
    " URL-GET=%s\n"
    " BTN1=\"QUIB_CANCEL\" BTN1-GOTO=\"$exit=%d\"\n"
    " SUCCESS-GOTO=\"%s\"\n"
    " TIMEOUT-GOTO=\"QUIBTIMEOUT\"\n"
    " FAILURE-GOTO=\"QUIBFAILURE\"\n"
    "%%}\n"
    "%%{QUIBFAILURE\n"
    " CMD=alrt\n"
    " TITLE=\"QUIB_ERROR\"\n"
    " MESG=\"%s\"\n"
    " BTN1=\"QUIB_OK\" BTN1-GOTO=\"$exit=%d\"\n"
    " %%}\n"
    "%%{QUIBTIMEOUT\n"
    " CMD=alrt\n"
    " TITLE=\"QUIB_ERROR\"\n"
    " MESG=\"%s\"\n"
    " BTN1=\"QUIB_OK\" BTN1-GOTO=\"$exit=%d\"\n"
    " %%}\n";

// Takes the file name, then the exit code. With the two constants below it yields the message
// "Cannot load file [weboffer.txt]" and a button that leaves with "$exit=1717660012", the decimal
// form of 0x6661696C.
const char kLocalScriptFailureFormat[] =
    "%%{QUIBFAILURE\n"
    " CMD=alrt\n"
    " MESG=\"Cannot load file [%s]\"\n"
    " BTN1=\"QUIB_OK\" BTN1-GOTO=\"$exit=%d\"\n"
    "%%}\n";

const char kLocalScriptName[] = "weboffer.txt";

// The code a failed local script exits with: 'fail', which ends the offer as failed.
constexpr int32_t kLocalScriptFailureCode = 0x6661696C;

// Replaces [from, from + length) of the script with `with`, within the buffer.
void Replace(char* script, size_t from, size_t length, const char* with) {
    // The new text is built apart because `script` is itself a source of the format; printing
    // straight into it would overwrite the tail before it was read. The script's buffer must hold
    // kWebOfferScriptSize bytes, the limit of the copy back.
    char rebuilt[kWebOfferScriptSize];
    // Head, replacement and tail are joined: for "?game=TEST&a=1" with from 1, length 9 and
    // "game=abc", the head is "?", the tail "&a=1" and the result "?game=abc&a=1".
    Snprintf(rebuilt, sizeof rebuilt, "%.*s%s%s", static_cast<int>(from), script, with, script + from + length);
    StringnCopyTerminated(script, rebuilt, kWebOfferScriptSize);
}

}  // namespace

// Each check returns before the script is written, so on false the buffer holds an empty text and
// on true a script ready to run.
bool WebOfferConcrete::GenerateStartupScript(WebOfferScriptInfoConcrete* info, Dictionary* configuration, char* buffer,
                                             uint32_t size) {
    // Runs before any check, so the buffer must have at least four bytes whatever `size` says.
    // Zeroing the start is enough to make it an empty text for the early returns.
    memset(buffer, 0, 4);
    if (info == nullptr) {
        QUIB_FAIL("pScriptInfo != NULL",
                  "WebOfferConcrete: Invalid [<null>] WebOfferScriptInfo block passed to GenerateStartupScript.");
        return false;
    }
    const char* tag = info->GetURLTag();
    if (tag[0] == '\0') {
        QUIB_FAIL("pURLTag[0] != 0", "WebOfferConcrete: No URL tag present in the WebOfferScriptInfo of type [%d][%d]",
                  info->GetType(), info->GetTimeCheckMode());
        return false;
    }
    // A null configuration counts as a missing key. Graceful failure only silences the report; the
    // result is false either way.
    if (configuration == nullptr || !configuration->KeyExists(tag)) {
        if (!info->GetGracefulFailure())
            QUIB_FAIL("bKeyExists",
                      "WebOfferConcrete: Could not find URL Tag [%s] for WebOfferScriptInfo of type [%d][%d] in Lobby "
                      "Configuration, and this tag cannot gracefully fail.  Check your server's lobby config.",
                      tag, info->GetType(), info->GetTimeCheckMode());
        return false;
    }
    char url[512];
    configuration->GetString(tag, "", url, sizeof url);
    if (url[0] == '\0') {
        QUIB_FAIL("pURL[0] != 0",
                  "WebOfferConcrete: Could not find requested URL from tag [%s] for WebOfferScriptInfo of type [%d][%d] "
                  "in Lobby Configuration - check your server's lobby config.",
                  tag, info->GetType(), info->GetTimeCheckMode());
        return false;
    }
    // A URL is one token of the script: a blank or a quote in it would let the
    // server configuration add fields of its own, so it ends there.
    url[strcspn(url, " \t\r\n\"")] = '\0';
    const WebOfferTestSwitches& switches = GetWebOfferTestSwitches();
    // The test switches leave the request in the script and only change where its success leads,
    // so an alert can be seen although the server answers. The time-out switch wins when both are
    // on; with neither, success goes to "$home".
    const char* success = switches.bServerTimeout ? "QUIBTIMEOUT" : switches.bServerDown ? "QUIBFAILURE" : "$home";
    // The smaller of the two sizes bounds the text, so a larger buffer is not filled past
    // kWebOfferScriptSize. The codes are cast to match "%d"; one with its top bit set therefore
    // appears as a negative number.
    Snprintf(buffer, size < kWebOfferScriptSize ? size : kWebOfferScriptSize, kStartupFormat, info->GetWaitContent(),
             info->GetWaitDirections(), info->GetWaitTitle(), 30, url, static_cast<int32_t>(info->GetAbortCode()),
             success, info->GetFailureMessage(), static_cast<int32_t>(info->GetFailureCode()),
             info->GetTimeoutMessage(), static_cast<int32_t>(info->GetTimeoutCode()));
    return true;
}

// Edits the script in place, and only the first match of each field. A null switch leaves its
// field alone. Replace may write up to kWebOfferScriptSize bytes, so a smaller buffer must not be
// passed.
void WebOfferConcrete::ApplyOverrides(char* script) {
    const WebOfferTestSwitches& switches = GetWebOfferTestSwitches();
    if (switches.pGameNameOverride != nullptr) {
        if (const char* game = strstr(script, "game=TEST")) {
            char with[kWebOfferScriptSize];
            Snprintf(with, sizeof with, "game=%s", switches.pGameNameOverride);
            Replace(script, static_cast<size_t>(game - script), strlen("game=TEST"), with);
        }
    }
    if (switches.pPlatformOverride != nullptr) {
        // Searched only after the game name was replaced, since that can shift the offset. The key
        // stays and its value goes, up to "&", a line end or the end of the text:
        // "platform=abc&x=1" with the override "de" becomes "platform=de&x=1".
        if (const char* platform = strstr(script, "platform=")) {
            const size_t value = static_cast<size_t>(platform - script) + strlen("platform=");
            Replace(script, value, strcspn(script + value, "&\n\r"), switches.pPlatformOverride);
        }
    }
}

// With the local-script switch on, the script comes from "weboffer.txt" of
// the engine's file system, into the host's buffer.
void WebOfferConcrete::LoadLocalScript(char*& script) {
    WebOfferTestSwitches& switches = GetWebOfferTestSwitches();
    // On this return the caller's pointer and the buffer are untouched. The length must not be
    // zero because `length - 1` is used below as a bound and an index.
    if (!switches.bUseLocalScript || switches.pLocalScriptBuffer == nullptr || switches.uLocalScriptLength == 0) return;
    char* buffer = switches.pLocalScriptBuffer;
    const uint32_t length = switches.uLocalScriptLength;
    // Zeroing the whole buffer ends the text of a shorter file, as the read adds no terminator
    // here.
    memset(buffer, 0, length);
    // Redirected before the file is opened, so the caller also receives the failure script when
    // the open fails.
    script = buffer;
    qv::core::filesys::AsyncOp op;
    op.Open(kLocalScriptName, 0);
    op.WaitForCompletion();
    qv::core::filesys::Handle* file = op.GetResultHandle();
    if (file == nullptr) {
        m_Debug.Print(2, "WebOfferConcrete: Unable to open [%s] for use as a weboffer sample script.", kLocalScriptName);
        Snprintf(buffer, length, kLocalScriptFailureFormat, kLocalScriptName, kLocalScriptFailureCode);
        return;
    }
    const uint64_t size = qv::core::filesys::GetSize(file);
    // One byte is kept for the terminator: with a buffer of 1000, a file of 1500 bytes is cut to
    // 999.
    const uint64_t wanted = size < length - 1 ? size : length - 1;
    qv::core::filesys::AsyncOp read;
    read.Read(file, buffer, 0, wanted);
    // The read must be complete before the text is used or the handle is closed.
    read.WaitForCompletion();
    buffer[length - 1] = '\0';
    qv::core::filesys::AsyncOp close;
    close.Close(file);
    close.WaitForCompletion();
}

}  // namespace Quib
