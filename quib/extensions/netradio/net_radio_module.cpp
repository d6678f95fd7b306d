// The net radio module; see net_radio_module.h.
#include "quib/extensions/netradio/net_radio_module.h"

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/netradio/net_radio_facade_concrete.h"

namespace Quib {
namespace {

// Fetches audio content on a timer and hands it to the host's strategy, either as a downloaded
// buffer or as a stream. Configure reads the intervals and registers the module for processing;
// from then on ProcessComplete drives a small state machine that starts a transfer through
// StartDownload, polls it and delivers or retries. SettingEvent switches the schedule on and off.
// A next download time of 0 means nothing is scheduled, and the time of the last delivery lives in
// the facade, so it outlasts a single module.
constexpr const char kSettingName[] = "O_NetRadio";
constexpr int32_t kOffOn[2] = {0, 1};
constexpr uint32_t kLevel = 0;
constexpr uint32_t kFailureLevel = 2;

// A missing key is an assertion the first time in a run, a warning later.
enum MissingKey { kMissingUrl, kMissingPeriod, kMissingRetry, kMissingKeyCount };
// Shared by all modules of the run, so a recreated module warns about a key that an earlier one
// already reported.
bool s_abMissingReported[kMissingKeyCount] = {};

void ReportMissing(MissingKey which, const char* key) {
    if (s_abMissingReported[which]) {
        QUIB_WARN("KeyExists", "%s not found in LobbyConfiguration.", key);
    } else {
        s_abMissingReported[which] = true;
        QUIB_FAIL("KeyExists", "%s not found in LobbyConfiguration.", key);
    }
}

NetRadioStrategy* Strategy() {
    NetRadioGameFacade* game = NetRadioGameFacade::GetInstance();
    return game != nullptr ? game->GetNetRadioStrategy() : nullptr;
}

Dictionary* Configuration() {
    return Facade::IsQuibAvailable() ? Facade::GetInstance()->GetDictionaryCollection() : nullptr;
}

// Uses the lookup that makes no report, since a module may be destroyed when the facade is already
// gone.
NetRadioFacadeConcrete* RadioFacade() { return NetRadioFacadeConcrete::GetInstanceIfAny(); }

int32_t Persistence() {
    NetRadioFacadeConcrete* facade = RadioFacade();
    return facade != nullptr ? facade->GetNetRadioGameParameters()->m_eModulePersistenceNetRadio : MODULE_SUSPENDED;
}

// The key followed by '_' and the host's suffix when the configuration has
// that one, else the plain key; `composed` always gets the suffixed form.
const char* ChooseKey(Dictionary* configuration, const char* key, char (&composed)[NetRadioModule::kKeySize]) {
    // For key "CONTENT_AUDIO_URL" and suffix "AB" the name tried first is "CONTENT_AUDIO_URL_AB".
    // The result may point into `composed`, so it must not be used after that buffer is filled
    // again.
    NetRadioStrategy* strategy = Strategy();
    const char* suffix = strategy != nullptr ? strategy->GetConfigurationSuffix() : "";
    Snprintf(composed, sizeof composed, "%s_%s", key, suffix != nullptr ? suffix : "");
    return configuration != nullptr && configuration->KeyExists(composed) ? composed : key;
}

uint32_t Now() { return static_cast<uint32_t>(NetConnElapsed()); }

// Compares through the signed difference so that it still works when the 32-bit clock wraps: now =
// 5 and time = 4294967280 differ by 21, hence reached. The two times must lie less than 2^31 ms
// apart, about 24 days.
bool Reached(uint32_t now, uint32_t time) { return int32_t(now - time) >= 0; }

}  // namespace

NetRadioModule::NetRadioModule() = default;

NetRadioModule::~NetRadioModule() {
    // Unregistering comes first, so no processing call can arrive while the members are being
    // released.
    if (m_bProcessing && Facade::IsQuibAvailable())
        Facade::GetInstance()->GetProcessObservers().RemoveObserver(static_cast<ProcessObserver*>(this));
    // Suspend stops the strategy only for a MODULE_SUSPENDED module whose facade still exists;
    // this call covers the other cases. Where both apply, Stop is called twice.
    if (NetRadioStrategy* strategy = Strategy()) strategy->Stop();
    Suspend();
    m_pStream = nullptr;
    m_pHttpUtil = nullptr;
    m_pSetting = nullptr;
}

void NetRadioModule::Configure() {
    m_pSetting = SettingIntegerConcrete::Create(kSettingName, 2, 2, kOffOn, 1, 1, 1, 32);
    if (m_bConfigured) return;
    m_bConfigured = true;
    if (m_pSetting != nullptr) {
        m_pSetting->Enable();
        m_pSetting->AddObserver(this);
    }
    Dictionary* configuration = Configuration();
    char composed[kKeySize];
    const char* periodKey = ChooseKey(configuration, "CONTENT_AUDIO_PERIOD", composed);
    if (configuration == nullptr || !configuration->KeyExists(periodKey)) ReportMissing(kMissingPeriod, composed);
    const int32_t period = configuration != nullptr ? configuration->GetInteger(periodKey, kDefaultPeriodSeconds)
                                                    : int32_t(kDefaultPeriodSeconds);
    if (configuration == nullptr || !configuration->KeyExists("CONTENT_AUDIO_RETRY"))
        ReportMissing(kMissingRetry, "CONTENT_AUDIO_RETRY");
    const int32_t retry = configuration != nullptr
                              ? configuration->GetInteger("CONTENT_AUDIO_RETRY", kDefaultRetrySeconds)
                              : int32_t(kDefaultRetrySeconds);
    // The configuration gives seconds and the clock runs in milliseconds, so 600 becomes 600000.
    m_uPeriod = uint32_t(period) * 1000;
    m_uRetry = uint32_t(retry) * 1000;

    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    const int32_t persistence = Persistence();
    // Enter and Leave must stay paired around the allocation. Group and strategy are both picked
    // by persistence, so the helper's memory suits the module's lifetime.
    PellMemGroupEnter(facade->GetMemoryGroupForModule(persistence));
    m_pHttpUtil = AutoRelease(new (__FILE__, __LINE__, 0, facade->GetMemoryStrategyForModule(persistence))
                                  HttpUtilConcrete(0, GetDefaultMemoryStrategy()));
    PellMemGroupLeave();
    QUIB_CHECK(m_pHttpUtil != nullptr, "Could not create HttpUtil instance.");

    // If the setting is already known to be on, the first processing call finds the time reached;
    // otherwise nothing is scheduled until SettingEvent reports it on.
    m_uNextDownloadTime = m_iLastSettingValue == 1 ? Now() : 0;
    facade->GetProcessObservers().AddObserver(static_cast<ProcessObserver*>(this));
    // Remembered so that the destructor unregisters only a module that was registered here.
    m_bProcessing = true;
    m_DebugClient.Print(kLevel, "NetRadio: Initializing period=%d retry=%d", int(m_uPeriod), int(m_uRetry));
}

void NetRadioModule::SettingEvent(Setting* setting, int32_t type) {
    if (type != SETTING_EVENT_LOADED && type != SETTING_EVENT_SAVED) return;
    if (setting == nullptr || StringCompare(setting->GetIdentifier(), kSettingName) != 0) return;
    const int32_t value = static_cast<SettingInteger*>(setting)->GetValue();
    // Loading and then saving the same value must not restart the schedule or break off a
    // transfer, so only a change goes further.
    if (value == m_iLastSettingValue) return;
    if (value != 0) {
        m_uNextDownloadTime = Now();
    } else {
        m_uNextDownloadTime = 0;
        // Switching off aborts what is under way. The state has to return to idle as well, or the
        // next processing call would go on polling a transfer that no longer exists.
        CleanUp();
        m_eState = kIdle;
    }
    m_iLastSettingValue = value;
}

void NetRadioModule::ProcessComplete() {
    // One reading serves the whole pass, so the checks and the new times agree with each other.
    const uint32_t now = Now();
    NetRadioFacadeConcrete* facade = RadioFacade();
    NetRadioStrategy* strategy = Strategy();
    if (m_eState == kIdle) {
        if (m_uNextDownloadTime != 0 && Reached(now, m_uNextDownloadTime)) {
            m_DebugClient.Print(kLevel, "NetRadio: Time for a new download");
            const uint32_t last = facade != nullptr ? facade->GetLastDownloadTime() : 0;
            // Guards the period across modules. With a period of 600000 ms and a delivery 200000
            // ms ago, the start is put off by m_uRetry, not by the 400000 ms remaining, and
            // checked again then.
            if (last != 0 && int32_t(now - last) <= int32_t(m_uPeriod)) {
                m_DebugClient.Print(kLevel, "NetRadio: We havn't waited long enough since the last download");
                m_uNextDownloadTime = now + m_uRetry;
            } else {
                m_DebugClient.Print(kLevel, "NetRadio: We've waited long enough since the last download");
                // Unscheduled before the attempt; a completed download or the failure branch at
                // the end sets a new time.
                m_uNextDownloadTime = 0;
                if (StartDownload(now)) {
                    if (m_pStream != nullptr) {
                        m_DebugClient.Print(kLevel, "NetRadio: Starting buffering [%s]", m_strURL);
                        m_eState = kBuffering;
                    } else {
                        m_DebugClient.Print(kLevel, "NetRadio: Starting downloading [%s]", m_strURL);
                        m_eState = kDownloading;
                    }
                } else {
                    m_DebugClient.Print(kFailureLevel, "NetRadio: StartDownload failed");
                    m_eState = kFailed;
                }
            }
        }
    } else if (m_eState == kBuffering) {
        if (m_pStream != nullptr && m_pStream->ReadyToStream()) {
            m_DebugClient.Print(kLevel, "NetRadio: Data stream [%s] is ready", m_pStream->GetDriveName());
            if (facade != nullptr) facade->SetLastDownloadTime(now);
            // The local reference keeps the stream alive once the member is cleared. Member and
            // state are settled before PlayStream, so the module is already idle if the strategy
            // calls back into it.
            RefPtr<StreamConcrete> stream = m_pStream;
            m_pStream = nullptr;
            m_eState = kIdle;
            if (strategy != nullptr) strategy->PlayStream(stream, m_MediaInfo, m_iFirstItem);
        } else if (m_uDeadline != 0 && Reached(now, m_uDeadline)) {
            m_DebugClient.Print(kFailureLevel, "NetRadio: Data stream [%s] timed out while buffering",
                                m_pStream != nullptr ? m_pStream->GetDriveName() : "");
            m_eState = kFailed;
        }
    } else if (m_eState == kDownloading) {
        // A missing helper counts as a failed transfer and so leads to a retry.
        const int32_t status = m_pHttpUtil != nullptr ? m_pHttpUtil->GetState() : int32_t(HttpUtilConcrete::kFailed);
        if (status == HttpUtilConcrete::kWaitingForHeader || status == HttpUtilConcrete::kReceiving) {
            if (m_uDeadline != 0 && Reached(now, m_uDeadline)) {
                m_DebugClient.Print(kFailureLevel, "NetRadio: Timeout exceeded");
                m_eState = kFailed;
            }
        } else if (status == HttpUtilConcrete::kComplete) {
            m_DebugClient.Print(kLevel, "NetRadio: Download complete for [%s]", m_strURL);
            uint32_t received = 0;
            uint32_t total = 0;
            m_pHttpUtil->GetProgress(&received, &total);
            // A body sent without its length still arrived whole.
            const uint32_t size = total != 0 ? total : received;
            if (facade != nullptr) facade->SetLastDownloadTime(now);
            m_uNextDownloadTime = now + m_uPeriod;
            m_eState = kIdle;
            const int32_t firstItem = m_iFirstItem;
            // Taken and reset before the hand-over, so a value set during PlayDownloadedData is
            // not wiped afterwards.
            m_iFirstItem = 0;
            if (strategy != nullptr) strategy->PlayDownloadedData(m_pHttpUtil->GetBuffer(), size, m_MediaInfo, firstItem);
        } else if (status == HttpUtilConcrete::kFailed) {
            m_eState = kFailed;
        }
    }
    // A separate test, not another else branch, so that a failure found above is cleaned up in the
    // same pass. With a retry of 60 seconds the next attempt is due at now + 60000.
    if (m_eState == kFailed) {
        CleanUp();
        m_uNextDownloadTime = now + m_uRetry;
        m_eState = kIdle;
    }
}

// Returns true only if a transfer is under way, with its deadline set; the caller tells the two
// kinds apart by m_pStream. A false result is treated as a failure and retried, even when the game
// was merely not ready.
bool NetRadioModule::StartDownload(uint32_t now) {
    Facade* facade = Facade::IsQuibAvailable() ? Facade::GetInstance() : nullptr;
    // URL and timeout are read afresh for each attempt while the lobby is available; without it,
    // the values from an earlier attempt stay in use.
    if (facade != nullptr && facade->IsLobbyAvailable()) {
        Dictionary* configuration = Configuration();
        char composed[kKeySize];
        const char* urlKey = ChooseKey(configuration, "CONTENT_AUDIO_URL", composed);
        if (configuration == nullptr || !configuration->KeyExists(urlKey)) ReportMissing(kMissingUrl, urlKey);
        m_strURL[0] = '\0';
        if (configuration != nullptr) configuration->GetString(urlKey, "", m_strURL, sizeof m_strURL);
        const char* timeoutKey = ChooseKey(configuration, "CONTENT_AUDIO_TIMEOUT", composed);
        m_uTimeout = configuration != nullptr
                         ? uint32_t(configuration->GetInteger(timeoutKey, kDefaultTimeoutSeconds))
                         : kDefaultTimeoutSeconds;
    }
    if (m_strURL[0] == '\0') return false;
    NetRadioStrategy* strategy = Strategy();
    if (strategy == nullptr) return false;
    if (!strategy->IsReadyForDownload()) {
        m_DebugClient.Print(kLevel, "NetRadio: Game is not ready for a new download");
        return false;
    }
    NetRadioFacadeConcrete* radio = RadioFacade();
    if (radio != nullptr && radio->GetNetRadioGameParameters()->m_bUseStream) {
        // One stream at a time: a stream still held makes the start fail instead of being
        // replaced.
        if (m_pStream != nullptr) return false;
        MemoryStrategy* memory = FacadeConcrete::GetInstanceConcrete()->GetMemoryStrategyForModule(Persistence());
        m_pStream = AutoRelease(new (__FILE__, __LINE__, 0, memory)
                                    StreamConcrete(m_strURL, kStreamBufferSize, memory, "NETRADIO:"));
        m_uDeadline = now + m_uTimeout * 1000;
        return m_pStream != nullptr;
    }
    MemoryStrategy* memory = strategy->GetDownloadMemory();
    if (memory == nullptr || m_pHttpUtil == nullptr) return false;
    // No callback is passed, as ProcessComplete polls the helper's state. Whether the request
    // started is likewise read from that state, not from the returned operation.
    RefPtr<Operation> get = m_pHttpUtil->Get(m_strURL, memory, nullptr);
    const bool started = m_pHttpUtil->GetState() == HttpUtilConcrete::kWaitingForHeader;
    if (started) m_uDeadline = now + m_uTimeout * 1000;
    return started;
}

// Ends either kind of transfer and stops playback, but keeps the HTTP helper for the next attempt.
// State and schedule are left alone, so callers must set them.
void NetRadioModule::CleanUp() {
    if (m_pHttpUtil != nullptr) {
        m_pHttpUtil->Abort();
        m_pHttpUtil->Reset();
    }
    m_pStream = nullptr;
    if (NetRadioStrategy* strategy = Strategy()) strategy->Stop();
}

void NetRadioModule::RemoveSetting() {
    if (m_pSetting == nullptr || !Facade::IsQuibAvailable() || !Facade::GetInstance()->IsSettingManagerAvailable())
        return;
    // The observer is taken off while the setting is still held, before the manager is told to
    // remove it.
    m_pSetting->RemoveObserver(this);
    Facade::GetInstance()->GetSettingManager()->RemoveSetting(kSettingName);
    m_pSetting = nullptr;
}

void NetRadioModule::Suspend() {
    RemoveSetting();
    // The facade is checked separately because Persistence answers MODULE_SUSPENDED when there is
    // none. A persistent module loses just its setting here; its transfer and state stay.
    if (RadioFacade() != nullptr && Persistence() == MODULE_SUSPENDED) {
        CleanUp();
        m_eState = kIdle;
    }
}

}  // namespace Quib
