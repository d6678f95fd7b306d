/*
 * Registers a script-facing adaptor with the runtime, or removes it, as the SDK state changes, and
 * moves data between scripts and services. Constructors fill a table of modes by state;
 * UpdateRegistration reads it, acts only when the wanted and current registration differ, and then
 * runs the matching hook. Events go out through SendEvent to the installed sink, while the free
 * GetParam functions read the arguments of calls coming in.
 */
#include "quibinterface/common/adaptors/base_online_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/value/kiv_string_value.h"
#include "quib/core/state/quib_state.h"
#include "quib/core/util/safe_string.h"
#include "quibinterface/common/adaptors/quib_service_base.h"
#include "quibinterface/common/adaptors/script_event_sink.h"
#include "quibinterface/trell_api_helper/shown_text.h"

BaseOnlineAdaptor::BaseOnlineAdaptor(int32_t hashSize) : KivExtObject(hashSize) {}

BaseOnlineAdaptor::~BaseOnlineAdaptor() = default;

void BaseOnlineAdaptor::SetServiceInterface(QuibServiceBase* service) {
    m_pServiceInterface = service;
    if (service != nullptr) service->SetAdaptor(this);
}

void BaseOnlineAdaptor::ClearServiceInterface() {
    QuibServiceBase* service = m_pServiceInterface;
    if (service == nullptr) return;
    // Cleared before the call so that a nested ClearServiceInterface returns at the null check.
    // The service holds a reference to this adaptor and may drop it in ClearAdaptor, so no member
    // is touched afterwards.
    m_pServiceInterface = nullptr;
    service->ClearAdaptor();
}

// The pairing itself stays: the pointer is kept, and the same service is still there at the next
// registration.
void BaseOnlineAdaptor::OnUnregistered() {
    if (m_pServiceInterface != nullptr) m_pServiceInterface->Terminate();
}

int32_t BaseOnlineAdaptor::GetRegistrationMode(int32_t state) const {
    return state >= 0 && state < kStateCount ? m_aRegistrationMode[state] : ADAPTOR_REG_NEVER;
}

void BaseOnlineAdaptor::SetRegistrationMode(int32_t state, int32_t mode) {
    // A state outside 0 to 8 is reported and ignored, which keeps the write inside the array.
    if (QUIB_CHECK(state >= 0 && state < kStateCount, "State [%i] is out of range", state))
        m_aRegistrationMode[state] = mode;
}

void BaseOnlineAdaptor::SetRegistrationModes(int32_t firstState, int32_t lastState, int32_t mode) {
    // Both ends are included: 2 and 4 set states 2, 3 and 4. A first state above the last sets
    // nothing.
    for (int32_t state = firstState; state <= lastState; ++state) SetRegistrationMode(state, mode);
}

void BaseOnlineAdaptor::RegisterMethodTable(const AdaptorMethod* methods, size_t count) {
    for (size_t i = 0; i < count; ++i) SetMember(methods[i].name, CreateNewKivFunction(methods[i].function));
}

bool BaseOnlineAdaptor::UpdateRegistration(int32_t state, bool rising) {
    bool wanted = false;
    // An unknown state maps to -1, which matches no mode and so reaches the default branch: state
    // 9 is reported, and an adaptor that was registered is removed.
    const int32_t mode = state >= 0 && state < kStateCount ? m_aRegistrationMode[state] : -1;
    switch (mode) {
        case ADAPTOR_REG_NEVER: wanted = false; break;
        // With this mode, entering the state from below registers the adaptor, and entering it
        // from above unregisters it if it still is registered.
        case ADAPTOR_REG_ON_RISE: wanted = rising; break;
        case ADAPTOR_REG_ON_FALL: wanted = !rising; break;
        case ADAPTOR_REG_ALWAYS: wanted = true; break;
        default: QUIB_FAIL("false", "Unknown adaptor registration state [%i]", state); break;
    }
    // Comparing with the flag makes repeated calls harmless: an adaptor wanted in two states in a
    // row is registered once and its hook runs once.
    if (wanted && !m_bRegistered) {
        Quib::PrintText("BaseOnlineAdaptor::UpdateRegistration() - Registering [%s] for state [%s]",
                        GetExtObjectName(), Quib::QuibState::GetName(state));
        // Set before the hook, so OnRegistered already sees IsRegistered() as true.
        m_bRegistered = true;
        KivAddGlobalExtensionObject(this);
        OnRegistered();
    } else if (!wanted && m_bRegistered) {
        Quib::PrintText("BaseOnlineAdaptor::UpdateRegistration() - Unregistering [%s] for state [%s]",
                        GetExtObjectName(), Quib::QuibState::GetName(state));
        m_bRegistered = false;
        // The global object is withdrawn before the hook terminates the service.
        KivRemoveGlobalExtensionObject(this);
        OnUnregistered();
    }
    return RegistrationStateChanged(state, rising);
}

namespace {
constexpr size_t kEventTextSize = 4096;
}  // namespace

void BaseOnlineAdaptor::SendEvent(const char* eventName, const char* parameter, int32_t identifier) {
    // Nulls become empty texts because both are printed with "%s" and handed on.
    if (eventName == nullptr) eventName = "";
    if (parameter == nullptr) parameter = "";
    const char* name = GetExtObjectName();
    // Logs the parameter as it came in, before the conversion to its shown form.
    Quib::PrintText("Screen Event Handler: [%s][%s][%s]\n", name, eventName, parameter);
    // The longest value, "-2147483648", needs 12 bytes with its terminator.
    char identifierText[16];
    Quib::Snprintf(identifierText, sizeof identifierText, "%d", identifier);
    IScriptEventSink* sink = GetScriptEventSink();
    // Without a sink the event is reported and dropped; nothing is queued for later.
    if (!QUIB_CHECK_AS(sink != nullptr, "GetScriptEventSink() != NULL",
                       "No binding facade to deliver [%s] to the scripts", eventName)) {
        return;
    }
    // An event's text often carries what the server sent (a chat line, a
    // sender): the scripts get it in its shown form. Its makers bound it
    // well below the buffer.
    char shown[kEventTextSize];
    ShownTextCopy(parameter, shown, int32_t(sizeof shown));
    // `shown` and `identifierText` live on this stack frame, so a sink that needs them after the
    // call must copy them.
    sink->CallScriptEvent(name, eventName, shown, identifierText);
}

void BaseOnlineAdaptor::SendEventUnsigned(const char* eventName, uint32_t value, int32_t identifier) {
    char text[16];
    Quib::Snprintf(text, sizeof text, "%u", value);
    SendEvent(eventName, text, identifier);
}

void BaseOnlineAdaptor::SendEventInt(const char* eventName, int32_t value, int32_t identifier) {
    char text[16];
    Quib::Snprintf(text, sizeof text, "%d", value);
    SendEvent(eventName, text, identifier);
}

KivValue* GetParamValue(int32_t count, int32_t index) {
    // An argument passed as undefined is treated like one left out, and the other GetParam
    // functions inherit this.
    KivValue* value = KivNative::Arg(count, index);
    return value != nullptr && !value->isUndefined() ? value : nullptr;
}

// A result of 0 may mean a missing argument; use GetParamValue where the difference matters.
int32_t GetParamInt(int32_t count, int32_t index) {
    const KivValue* value = GetParamValue(count, index);
    return value != nullptr ? value->toInteger() : 0;
}

bool GetParamBool(int32_t count, int32_t index) {
    const KivValue* value = GetParamValue(count, index);
    return value != nullptr && value->toBool();
}

const char* GetParamString(int32_t count, int32_t index) {
    KivValue* value = GetParamValue(count, index);
    // Nothing is converted here: the number 5 gives "", while GetParamAnyText gives its text.
    if (value == nullptr || !value->isString()) return "";
    KivString* string = value->c_string();
    return string != nullptr ? string->GetInternalString().c_str() : "";
}

const char* GetParamOptionalString(int32_t count, int32_t index) {
    // Null means only missing or undefined; a present argument of another type gives "".
    return GetParamValue(count, index) != nullptr ? GetParamString(count, index) : nullptr;
}

const char* GetParamAnyText(int32_t count, int32_t index, VyStringC& scratch) {
    const KivValue* value = GetParamValue(count, index);
    if (value == nullptr) return "";
    value->toString(scratch);
    // Points into `scratch`, which must outlive the use of the result and stay unchanged
    // meanwhile. When the argument is missing, `scratch` keeps its old content.
    return scratch.c_str();
}

void ReportDeprecatedMethod(const char* message) { QUIB_WARN("false", "%s", message); }
