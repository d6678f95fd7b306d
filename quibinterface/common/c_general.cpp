/*
 * Turns SDK notifications about disconnects, network activity, state changes and the HUD into
 * named script events, and answers script queries for server configuration, localized texts and
 * the local user. The notifications flow only between Initialize and Terminate, which add and
 * remove this object as observer. Localization runs in steps: ServerLocalizeText sends a
 * dictionary of keys, LocalizeSuccess or LocalizeFailure ends the request, and the script then
 * reads single texts from the stored results until it clears them. The facade is looked up again
 * for each call and not kept, so a query made while the SDK is unavailable falls back to a default
 * or does nothing.
 */
#include "quibinterface/common/c_general.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user_local.h"
#include "quibinterface/trell_api_helper/data_collections.h"

namespace {

// Null while the SDK is unavailable, so callers test the result before they use it.
Quib::Facade* Sdk() { return Quib::Facade::IsQuibAvailable() ? Quib::Facade::GetInstance() : nullptr; }

// The disconnect events by reason.
constexpr const char* kDisconnectEvents[] = {
    "EVENT_DISCONNECTING",         "EVENT_DISCONNECTED_DUPLICATE_LOGIN",   "EVENT_DISCONNECTED_LOBBY",
    "EVENT_DISCONNECTED_NETWORK",  "EVENT_DISCONNECTED_LOGIN_CHANGED",     "EVENT_DISCONNECTED_NETWORK_SIGNED_OUT",
};

}  // namespace

// The qualified call names this class's own Terminate, without virtual dispatch. After an earlier
// Terminate it returns at once.
CGeneral::~CGeneral() { CGeneral::Terminate(); }

void CGeneral::Initialize() {
    if (m_bInitialized) return;
    Quib::Facade* sdk = Sdk();
    // The flag is still false here, so Initialize can be called again once the SDK is available.
    if (sdk == nullptr) return;
    sdk->AddStateObserver(this);
    if (Quib::Hud* hud = sdk->GetHud()) hud->AddHudObserver(this);
    if (Quib::ActivityManager* activity = sdk->GetActivityManager()) {
        activity->AddDisconnectObserver(this);
        activity->AddNetworkActivityObserver(this);
    }
    m_bInitialized = true;
}

void CGeneral::CancelLocalization() {
    if (m_pLocalizeOperation == nullptr) return;
    // The local reference keeps the operation alive through Cancel, and the member is already null
    // by then. A LocalizeFailure that arrives from inside Cancel can therefore clear the member
    // without releasing the operation being cancelled.
    Quib::RefPtr<Quib::Operation> running = m_pLocalizeOperation;
    m_pLocalizeOperation = nullptr;
    running->Cancel();
}

void CGeneral::Terminate() {
    if (!m_bInitialized) return;
    // Cancelled while this object can still take the callback, because the operation was given
    // `this` to report to.
    CancelLocalization();
    m_pLocalizeResults = nullptr;
    if (Quib::Facade* sdk = Sdk()) {
        sdk->RemoveStateObserver(this);
        if (Quib::Hud* hud = sdk->GetHud()) hud->RemoveHudObserver(this);
        if (Quib::ActivityManager* activity = sdk->GetActivityManager()) {
            activity->RemoveDisconnectObserver(this);
            activity->RemoveNetworkActivityObserver(this);
        }
    }
    m_bInitialized = false;
}

void CGeneral::GetServerConfigString(const char* key, const char* defaultText, ISetDataValue* out) {
    if (out == nullptr) return;
    char text[kConfigTextSize];
    // The default goes in first, so the script still gets a text when there is no configuration or
    // the key is null.
    Quib::StringnCopyTerminated(text, defaultText != nullptr ? defaultText : "", sizeof text);
    Quib::Facade* sdk = Sdk();
    Quib::Dictionary* configuration = sdk != nullptr ? sdk->GetDictionaryCollection() : nullptr;
    if (configuration != nullptr && key != nullptr)
        configuration->GetString(key, defaultText != nullptr ? defaultText : "", text, sizeof text);
    out->SetUTF8String(text);
}

void CGeneral::GetServerConfigNumber(const char* key, int32_t defaultValue, ISetDataValue* out) {
    if (out == nullptr) return;
    Quib::Facade* sdk = Sdk();
    Quib::Dictionary* configuration = sdk != nullptr ? sdk->GetDictionaryCollection() : nullptr;
    out->SetInt32(configuration != nullptr && key != nullptr ? configuration->GetInteger(key, defaultValue)
                                                             : defaultValue);
}

void CGeneral::ServerLocalizeText(IGetStringVector* texts, const char* language, int32_t dictionarySize) {
    if (texts == nullptr || dictionarySize <= 0) return;
    // One request at a time: an older one still running would otherwise
    // answer later and replace the newer request's results.
    CancelLocalization();
    Quib::Dictionary* request = Quib::DictionaryConcrete::Create(static_cast<uint32_t>(dictionarySize), nullptr);
    if (request == nullptr) return;
    // Until LocalizeSuccess stores the answer, the results are the request's own dictionary, in
    // which the keys have empty texts.
    m_pLocalizeResults = request;
    const int32_t count = texts->GetNumEntries();
    for (int32_t i = 0; i < count; ++i) {
        char key[kLocalizeKeySize];
        texts->GetString(i, key, sizeof key);
        request->SetString(key, "");
    }
    Quib::Facade* sdk = Sdk();
    Quib::TextLocalize* localizer = sdk != nullptr ? sdk->GetTextLocalize() : nullptr;
    if (localizer == nullptr) return;
    m_pLocalizeOperation = localizer->LocalizeText(request, language != nullptr ? language : "", this, nullptr);
}

void CGeneral::GetServerLocalizeTextResults(const char* text, const char* defaultText, ISetDataValue* out) {
    // Without results `out` keeps its old value; the default is written only when a results
    // dictionary exists.
    if (m_pLocalizeResults == nullptr || out == nullptr) return;
    char translation[kTranslationSize];
    Quib::StringnCopyTerminated(translation, defaultText != nullptr ? defaultText : "", sizeof translation);
    if (text != nullptr)
        m_pLocalizeResults->GetString(text, defaultText != nullptr ? defaultText : "", translation, sizeof translation);
    out->SetUTF8String(translation);
}

void CGeneral::ClearServerLocalizeTextResults() { m_pLocalizeResults = nullptr; }

// Never returns null: a missing local user or login name gives an empty string.
const char* CGeneral::GetLocalUserName() {
    Quib::Facade* sdk = Sdk();
    const bool available = sdk != nullptr && sdk->IsLocalUserAvailable();
    QUIB_CHECK_AS(available, "facade->IsLocalUserAvailable()", "Local user not available");
    if (!available) return "";
    auto* local = static_cast<Quib::UserLocal*>(sdk->GetUserLocal());
    const char* name = local != nullptr ? local->GetLoginName() : nullptr;
    return name != nullptr ? name : "";
}

bool CGeneral::IsSameUser(const char* name1, const char* name2) { return Quib::Facade::IsSameUser(name1, name2); }

// The review opens on the HUD for the slot signed in to the lobby.
void CGeneral::ShowPlayerReview(const char* userName) {
    Quib::Facade* sdk = Sdk();
    if (sdk == nullptr || userName == nullptr) return;
    Quib::Hud* hud = sdk->GetHud();
    Quib::LoginSlot* slot = sdk->GetLobbyLoginSlot();  // reports a call from outside the lobby
    if (hud != nullptr && slot != nullptr) hud->ShowPlayerReview(slot, userName);
}

void CGeneral::QuibDisconnected(int32_t reason) {
    // The reason indexes the event table directly, so it must be 0 to 5: 2 sends
    // EVENT_DISCONNECTED_LOBBY, while -1 or 6 is reported and dropped.
    if (reason < 0 || reason >= static_cast<int32_t>(sizeof kDisconnectEvents / sizeof kDisconnectEvents[0])) {
        QUIB_FAIL("false", "Unknown disconnect reason detected");
        return;
    }
    if (s_bDisconnectEventsEnabled) SendEvent(kDisconnectEvents[reason]);
}

void CGeneral::NetworkActivityStart() { SendEvent("EVENT_NETWORK_START"); }
void CGeneral::NetworkActivityEnd() { SendEvent("EVENT_NETWORK_END"); }

void CGeneral::StateChanging(int32_t oldState, int32_t newState) {
    // Sent only when the state crosses the suspended mark downwards, and before the change takes
    // effect; a move between two states at or below the mark sends nothing.
    if (oldState > Quib::QUIB_STATE_SUSPENDED && newState <= Quib::QUIB_STATE_SUSPENDED) SendEvent("EVENT_SUSPEND");
}

void CGeneral::StateChanged(int32_t oldState, int32_t newState) {
    // Sent after the change, and only for a move that starts below the front end state and ends
    // above the passive one.
    if (oldState < Quib::QUIB_STATE_FRONT_END && newState > Quib::QUIB_STATE_PASSIVE) SendEvent("EVENT_UNSUSPEND");
}

void CGeneral::LocalizeSuccess(Quib::Dictionary* dictionary) {
    // Both members are set before the event, so a script that reacts to it at once finds the new
    // results, and a new request from there has no finished operation to cancel.
    m_pLocalizeOperation = nullptr;
    m_pLocalizeResults = dictionary;
    SendEvent("EVENT_SERVER_LOCALIZE_SUCCESS");
}

// A request this service cancelled ends without an event.
void CGeneral::LocalizeFailure(bool cancelled) {
    m_pLocalizeOperation = nullptr;
    if (!cancelled) SendEvent("EVENT_SERVER_LOCALIZE_FAILURE");
}

void CGeneral::HudOpened() { SendEvent("EVENT_HUD_OPENED"); }
void CGeneral::HudClosed() { SendEvent("EVENT_HUD_CLOSED"); }
