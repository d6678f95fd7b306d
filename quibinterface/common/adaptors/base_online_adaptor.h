// BaseOnlineAdaptor: the base of every script-facing adaptor, a native
// object the runtime publishes under a global name (for example
// "QUIB_LoginAdaptor") whose members are native methods. It decides for
// every SDK state whether the adaptor is registered with the runtime, pairs
// the adaptor with its service, and carries the service's events to the
// scripts through the installed event sink (script_event_sink.h).
//
// Adaptors are runtime values: made with the runtime's value allocator
// (KivExtObject::operator new) and freed by the runtime when the last
// reference goes; the paired service holds one (quib_service_base.h).
// Every adaptor class is a singleton with a static s_pInstance, set by its
// constructor and cleared by its destructor (AdaptorSingletonCreate and
// AdaptorSingletonDestroy below).
//
// Native method convention: a method is a free function of the runtime's
// native form, KivValue* Method(KivValue* self, int32_t count); it reaches
// its adaptor through s_pInstance and its service through the adaptor's
// typed service pointer, reads its arguments with the GetParam functions
// below (which take the call's argument count, so a missing argument is
// never read from the caller's operands), calls one service operation and
// returns the undefined value, a new scalar value or a collection's value.
// Methods do not check that the adaptor is registered. Game's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/value/kiv_ext_object.h"
#include "quib/core/base/debug_report.h"

class QuibServiceBase;

enum AdaptorRegistrationMode : int32_t {
    ADAPTOR_REG_NEVER = 0,
    // Registered when the state is entered from below, not from above.
    ADAPTOR_REG_ON_RISE = 1,
    ADAPTOR_REG_ON_FALL = 2,
    ADAPTOR_REG_ALWAYS = 3,
};

// One script method of an adaptor's table.
struct AdaptorMethod {
    const char* name;
    KivNativeCallback function;
};

class BaseOnlineAdaptor : public KivExtObject {
  public:
    // SDK states QUIB_STATE_NONE (0) to QUIB_STATE_FRONT_END (8).
    static constexpr int32_t kStateCount = 9;

    explicit BaseOnlineAdaptor(int32_t hashSize);
    ~BaseOnlineAdaptor() override;

    // Stores the service and, when not null, pairs it with this adaptor
    // (QuibServiceBase::SetAdaptor). Concrete adaptors override it to call
    // the base and store their typed pointer.
    virtual void SetServiceInterface(QuibServiceBase* service);
    // When paired, unpairs the service (QuibServiceBase::ClearAdaptor).
    virtual void ClearServiceInterface();
    // Called after each registration with the runtime; empty here.
    virtual void OnRegistered() {}
    // Called after each unregistration: terminates the paired service.
    virtual void OnUnregistered();
    // Called at the end of every UpdateRegistration; its result is returned.
    virtual bool RegistrationStateChanged(int32_t state, bool rising) { return false; }

    // Registers or unregisters the adaptor for `state` entered rising (true)
    // or falling (false), by the adaptor's mode for that state.
    bool UpdateRegistration(int32_t state, bool rising);

    // Delivers an event to the scripts: adaptor name, event name, parameter
    // and the identifier as decimal text.
    void SendEvent(const char* eventName, const char* parameter, int32_t identifier);
    // The parameter is the value as "%u" or "%d".
    void SendEventUnsigned(const char* eventName, uint32_t value, int32_t identifier);
    void SendEventInt(const char* eventName, int32_t value, int32_t identifier);

    QuibServiceBase* GetServiceInterface() const { return m_pServiceInterface; }
    bool IsRegistered() const { return m_bRegistered; }
    int32_t GetRegistrationMode(int32_t state) const;

  protected:
    // Constructors set their modes with these.
    void SetRegistrationMode(int32_t state, int32_t mode);
    void SetRegistrationModes(int32_t firstState, int32_t lastState, int32_t mode);
    // What RegisterMethods does: one new native function per table entry,
    // stored as a member under the method's name.
    void RegisterMethodTable(const AdaptorMethod* methods, size_t count);
    template <size_t N>
    void RegisterMethodTable(const AdaptorMethod (&methods)[N]) {
        RegisterMethodTable(methods, N);
    }

    int32_t m_aRegistrationMode[kStateCount] = {};
    QuibServiceBase* m_pServiceInterface = nullptr;
    bool m_bRegistered = false;
};

// Argument functions of native methods: `count` is the call's argument
// count, `index` the position (0 the first).
// The argument, or null when it is missing or undefined.
KivValue* GetParamValue(int32_t count, int32_t index);
// The runtime's conversions; 0 and false when missing or undefined.
int32_t GetParamInt(int32_t count, int32_t index);
bool GetParamBool(int32_t count, int32_t index);
// The characters of a string argument, valid for the call; "" when the
// argument is missing, undefined or not a string.
const char* GetParamString(int32_t count, int32_t index);
// An optional text: null when the argument is missing or undefined.
const char* GetParamOptionalString(int32_t count, int32_t index);
// "Any text": the argument by the runtime's text conversion (numbers and
// booleans arrive as their text), kept in `scratch`; "" when missing or
// undefined.
const char* GetParamAnyText(int32_t count, int32_t index, VyStringC& scratch);

// Singleton checks of the adaptor classes. Most adaptors report the first
// pair of messages; the general and matchup adaptors the second.
inline constexpr const char kSingletonCreateMessage[] = "Attempt to create singleton when it is already active.";
inline constexpr const char kSingletonDestroyMessage[] = "Attempt to destroy singleton when it isn't active.";
inline constexpr const char kSingletonCreateMessageA[] = "Attempt to create a singleton when it already exists.";
inline constexpr const char kSingletonDestroyMessageA[] = "Attempt to destroy a singleton when it isn't active.";

template <class Adaptor>
void AdaptorSingletonCreate(Adaptor*& instance, Adaptor* self, const char* message = kSingletonCreateMessage) {
    QUIB_CHECK_AS(instance == nullptr, "s_pInstance == NULL", "%s", message);
    instance = self;
}

template <class Adaptor>
void AdaptorSingletonDestroy(Adaptor*& instance, Adaptor* self, const char* message = kSingletonDestroyMessage) {
    QUIB_CHECK_AS(instance == self, "s_pInstance == this", "%s", message);
    if (instance == self) instance = nullptr;
}

// A deprecated script method: a warning with the expression "false", e.g.
// "GeneralAdaptor.SuspendAdaptors() is no longer needed and has been deprecated."
void ReportDeprecatedMethod(const char* message);
