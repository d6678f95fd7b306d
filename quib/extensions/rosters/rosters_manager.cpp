// The rosters manager; see rosters_manager.h.
#include "quib/extensions/rosters/rosters_manager.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/rosters/roster_download_operation.h"
#include "quib/extensions/rosters/roster_strategy.h"

namespace Quib {
namespace {

// Turns the lobby's configuration text into a roster URL and version, asks the game whether its
// data matches, and downloads what the check named. A check has to answer first, because
// DownloadRoster works from the URL, version and form flag that CheckSucceeded leaves in the
// members. A check's Success means the game is up to date; ROSTER_CHECK_NOT_CURRENT is the answer
// that calls for a download.
constexpr uint32_t kKeyNameSize = 16;
constexpr uint32_t kNameSize = 128;
constexpr uint32_t kLockerKeySize = 32;

Dictionary* Configuration() {
    return Facade::IsQuibAvailable() ? Facade::GetInstance()->GetDictionaryCollection() : nullptr;
}

RosterStrategy* Strategy() {
    RostersGameFacade* game = RostersGameFacade::GetInstance();
    return QUIB_CHECK(game != NULL, kNullObjectMessage) ? game->GetRosterStrategy() : nullptr;
}

}  // namespace

RostersManagerConcrete::RostersManagerConcrete() = default;

RostersManagerConcrete::~RostersManagerConcrete() {
    // The download can outlive the manager and would go on writing into its progress member.
    if (m_pDownload != nullptr) m_pDownload->DetachProgress();
    if (m_pCheckOperation != nullptr) {
        // The local reference holds the operation through Cancel, as CheckFailed clears the
        // member.
        RefPtr<Operation> check = m_pCheckOperation;
        check->Cancel();
    }
}

Operation* RostersManagerConcrete::CheckRoster(const char* suffix, RostersManagerCallback* callback) {
    // There is one slot for the callback and one for the operation, so a second check replaces
    // both.
    m_pCheckCallback = callback;
    RosterCheckOperation* check =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) RosterCheckOperation(suffix, &m_CheckCompletion));
    m_pCheckOperation = check != nullptr ? check->GetOperation() : nullptr;
    return m_pCheckOperation;
}

void RostersManagerConcrete::CheckSucceeded(const char* text) {
    m_bForm = false;
    // The reply's tag names are themselves configurable. If ROSTER_VER is set to "VER", the
    // version is read from the reply's VER field; without an entry it is read from CRC.
    char urlTag[kKeyNameSize] = "URL";
    char versionTag[kKeyNameSize] = "CRC";
    if (Dictionary* configuration = Configuration()) {
        configuration->GetString("ROSTER_URL", "URL", urlTag, sizeof urlTag);
        configuration->GetString("ROSTER_VER", "CRC", versionTag, sizeof versionTag);
    }
    RefPtr<DictionaryConcrete> reply = DictionaryConcrete::CreateFromText(
        static_cast<uint32_t>(StringLength(text)) + 1, text, GetDefaultMemoryStrategy());
    char name[kNameSize] = "";
    // Emptied first, so that a reply that gives no dictionary does not leave the previous check's
    // roster behind for DownloadRoster.
    m_strURL[0] = '\0';
    m_strVersion[0] = '\0';
    if (reply != nullptr) {
        DictionaryConcrete& dictMesg = *reply;
        const char* strURLTag = urlTag;
        const char* strVersionTag = versionTag;
        QUIB_CHECK(dictMesg.KeyExists(strURLTag), "ROSTER_URL not found.");
        dictMesg.GetString(strURLTag, "", m_strURL, sizeof m_strURL);
        QUIB_CHECK(dictMesg.KeyExists(strVersionTag), "ROSTER_VER not found.");
        dictMesg.GetString(strVersionTag, "", m_strVersion, sizeof m_strVersion);
        dictMesg.GetString("NAME", "", name, sizeof name);
    }
    // For form data the reply only says that it is meant: URL and version come from the SDK facade
    // and replace those read above.
    if (StringCompare(name, "FORM") == 0 && Facade::IsQuibAvailable()) {
        m_bForm = true;
        Facade* facade = Facade::GetInstance();
        StringnCopyTerminated(m_strVersion, facade->GetServerFormVersion(), sizeof m_strVersion);
        StringnCopyTerminated(m_strURL, facade->GetServerFormURL(), sizeof m_strURL);
    }
    RostersManagerCallback* callback = m_pCheckCallback;
    RosterStrategy* strategy = Strategy();
    // Without a strategy nobody can vouch for the game's data, so it counts as not current.
    const bool current = strategy != nullptr && strategy->IsRosterCurrent(m_strURL, m_strVersion, m_bForm);
    // Cleared before the callback runs, since the callback may start a new check whose operation
    // must stay in the member.
    m_pCheckOperation = nullptr;
    if (callback == nullptr) return;
    if (current)
        callback->Success();
    else
        callback->Failure(ROSTER_CHECK_NOT_CURRENT);
}

void RostersManagerConcrete::CheckFailed(int32_t code) {
    RostersManagerCallback* callback = m_pCheckCallback;
    // As in CheckSucceeded, the members are emptied before the call so that a check started from
    // it keeps its own values.
    m_pCheckCallback = nullptr;
    m_pCheckOperation = nullptr;
    if (callback != nullptr) callback->Failure(code);
}

Operation* RostersManagerConcrete::DownloadRoster(RostersManagerCallback* callback) {
    if (!QUIB_CHECK(m_strURL[0] != '\0', "Must call CheckRoster first")) return nullptr;
    m_uProgress = 0;
    RosterStrategy* strategy = Strategy();
    MemoryStrategy* pMemoryStrategy = strategy != nullptr ? strategy->GetMemoryStrategy() : nullptr;
    if (!QUIB_CHECK(pMemoryStrategy != NULL, "Roster MemoryStrategy is NULL")) return nullptr;
    // An earlier download may still run; detached, it can no longer mix its progress into the new
    // one's.
    if (m_pDownload != nullptr) m_pDownload->DetachProgress();
    m_pDownload = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) RosterDownloadOperation(
        m_strURL, m_strVersion, pMemoryStrategy, &m_uProgress, callback, m_bForm));
    OperationManager* operations = Facade::GetInstance()->GetOperationManager();
    if (m_pDownload == nullptr || operations == nullptr) return nullptr;
    return operations->CreateOperation(0, m_pDownload, nullptr);
}

// The result points into a member buffer, so the next call overwrites it.
const char* RostersManagerConcrete::GetLockerUser(const char* suffix) {
    char key[kLockerKeySize];
    Snprintf(key, sizeof key, "ROSTER_LKR%s", suffix != nullptr ? suffix : "");
    Dictionary* configuration = Configuration();
    m_strLockerUser[0] = '\0';
    if (configuration == nullptr) return nullptr;
    // A suffix of "_A" looks for ROSTER_LKR_A first and falls back to plain ROSTER_LKR when that
    // key is absent.
    if (!configuration->KeyExists(key)) StringnCopyTerminated(key, "ROSTER_LKR", sizeof key);
    configuration->GetString(key, "", m_strLockerUser, sizeof m_strLockerUser);
    return m_strLockerUser[0] != '\0' ? m_strLockerUser : nullptr;
}

}  // namespace Quib
