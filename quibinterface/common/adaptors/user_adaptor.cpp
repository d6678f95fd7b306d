/*
 * Gives scripts the user service: friends, profile attributes, game invites and permission levels.
 * Each function finds the adaptor through Self(), which must not be null, and the service through
 * Service(), which may be. Simple arguments go straight to the service, while attributes,
 * invitation data and string lists pass through collections owned by the adaptor and reused
 * between calls. Without a service, boolean queries answer false and levels answer 0, and the
 * termination and observer functions also report the misuse.
 */
#include "quibinterface/common/adaptors/user_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_user.h"
#include "quibinterface/trell_api_helper/value_makers.h"

UserAdaptor* UserAdaptor::s_pInstance = nullptr;

namespace {

UserAdaptor* Self() { return UserAdaptor::s_pInstance; }
IUser* Service() { return Self()->m_pIUser; }
KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

bool CheckService(const char* message) {
    // The message is passed as an argument to "%s" and not as the format, so a percent sign in it
    // would be printed as it stands. The result tells the caller whether the service may be used.
    return QUIB_CHECK_AS(Service() != NULL, "s_pInstance->m_pIUser != NULL", "%s", message);
}

constexpr const char kTerminateMessage[] = "Attempt to terminate IUser when it isn't active.";

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    // Uses the pointer that SetServiceInterface stored and does not fetch it from the base again.
    if (IUser* user = Service()) user->Initialize();
    return Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    if (CheckService(kTerminateMessage)) Service()->Terminate();
    return Undefined();
}

KivValue* TerminateUser(KivValue*, int32_t count) {
    if (CheckService(kTerminateMessage)) Service()->TerminateUser(GetParamString(count, 0));
    return Undefined();
}

KivValue* StartUserObserver(KivValue*, int32_t) {
    if (CheckService("Attempt to Start user observer in IUser when it isn't active.")) Service()->StartUserObserver();
    return Undefined();
}

KivValue* IsFriend(KivValue*, int32_t count) {
    IUser* user = Service();
    return MakeBoolValue(user != nullptr && user->IsFriend(GetParamString(count, 0)));
}

KivValue* LoadUserAttributes(KivValue*, int32_t count) {
    // The optional form can give a null name, which is handed on for the service to interpret.
    if (IUser* user = Service()) user->LoadUserAttributes(GetParamOptionalString(count, 0));
    return Undefined();
}

// The attribute (any value) read through the adaptor's value collections.
template <class Read>
KivValue* ReadAttribute(int32_t count, Read read) {
    // Two collections are open at once: m_GetDataValue carries the attribute (argument 1) in, and
    // m_SetDataValue carries the answer out. The callable runs only when there is a service. The
    // input is closed first, and ending the output produces the return value.
    UserAdaptor* self = Self();
    self->m_SetDataValue.BeginCollection();
    self->m_GetDataValue.BeginCollection(GetParamValue(count, 1));
    if (IUser* user = Service()) read(user, &self->m_GetDataValue, &self->m_SetDataValue);
    self->m_GetDataValue.EndCollection();
    return self->m_SetDataValue.EndCollection();
}

KivValue* GetAttribute(KivValue*, int32_t count) {
    const char* name = GetParamOptionalString(count, 0);
    // Capturing by reference is fine because ReadAttribute calls the lambda before it returns and
    // doesn't keep it, so name is still alive.
    return ReadAttribute(count, [&](IUser* user, IGetDataValue* attribute, ISetDataValue* out) {
        user->GetAttribute(name, attribute, out);
    });
}

KivValue* GetAttributeSlot(KivValue*, int32_t count) {
    // The same read as GetAttribute, but the user is chosen by slot number: GetAttributeSlot(2, x)
    // passes slot 2 and wraps x as the attribute.
    const int32_t slot = GetParamInt(count, 0);
    return ReadAttribute(count, [&](IUser* user, IGetDataValue* attribute, ISetDataValue* out) {
        user->GetAttributeSlot(slot, attribute, out);
    });
}

KivValue* ShowSendMessage(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->ShowSendMessage(GetParamOptionalString(count, 0));
    return Undefined();
}

KivValue* ShowProfile(KivValue*, int32_t count) {
    const char* name = GetParamOptionalString(count, 0);
    // The name is tested before the service, so a missing name is reported even when no service is
    // set. ShowProfile on the service then always receives a non-null name.
    if (!QUIB_CHECK_AS(name != nullptr, "false", "ShowProfile called without a username.")) return Undefined();
    if (IUser* user = Service()) user->ShowProfile(name);
    return Undefined();
}

KivValue* SendGameInvite(KivValue*, int32_t count) {
    // The two nulls stand for an invite without tags and values, which is also what
    // SendCustomGameInvite sends when either list is missing.
    if (IUser* user = Service())
        user->SendGameInvite(GetParamOptionalString(count, 0), GetParamString(count, 1), nullptr, nullptr);
    return Undefined();
}

KivValue* SendCustomGameInvite(KivValue*, int32_t count) {
    IUser* user = Service();
    if (user == nullptr) return Undefined();
    KivValue* tags = GetParamValue(count, 2);
    KivValue* values = GetParamValue(count, 3);
    // Tags and values are only used together. If a script gives argument 2 but leaves out argument
    // 3, the tags are dropped and a plain invite goes out.
    if (tags == nullptr || values == nullptr) {
        user->SendGameInvite(GetParamOptionalString(count, 0), GetParamString(count, 1), nullptr, nullptr);
        return Undefined();
    }
    UserAdaptor* self = Self();
    // Both lists stay open across the call because the service reads them during it. They need
    // separate collections, since one object can't hold tags and values at the same time.
    self->m_FirstStrings.BeginCollection(tags);
    self->m_SecondStrings.BeginCollection(values);
    user->SendGameInvite(GetParamOptionalString(count, 0), GetParamString(count, 1), &self->m_FirstStrings,
                         &self->m_SecondStrings);
    self->m_FirstStrings.EndCollection();
    self->m_SecondStrings.EndCollection();
    return Undefined();
}

KivValue* RevokeGameInvite(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->RevokeGameInvite(GetParamString(count, 0));
    return Undefined();
}

KivValue* AcceptGameInvite(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->AcceptGameInvite(GetParamString(count, 0));
    return Undefined();
}

KivValue* DeclineGameInvite(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->DeclineGameInvite(GetParamString(count, 0));
    return Undefined();
}

KivValue* IsInvitingMeToGame(KivValue*, int32_t count) {
    IUser* user = Service();
    return MakeBoolValue(user != nullptr && user->IsInvitingMeToGame(GetParamString(count, 0)));
}

KivValue* IAmInvitingToGame(KivValue*, int32_t count) {
    IUser* user = Service();
    return MakeBoolValue(user != nullptr && user->IAmInvitingToGame(GetParamString(count, 0)));
}

KivValue* GetGameInvitation(KivValue*, int32_t count) {
    UserAdaptor* self = Self();
    self->m_SetDataCollection.BeginCollection();
    if (IUser* user = Service())
        user->GetGameInvitation(GetParamOptionalString(count, 0), &self->m_SetDataCollection, nullptr);
    return self->m_SetDataCollection.EndCollection();
}

KivValue* GetCustomGameInvitation(KivValue*, int32_t count) {
    UserAdaptor* self = Self();
    // Opened before the arguments are looked at, so each path below, including the one without a
    // service, ends in the same EndCollection.
    self->m_SetDataCollection.BeginCollection();
    IUser* user = Service();
    KivValue* tags = GetParamValue(count, 1);
    if (user != nullptr && tags != nullptr) {
        // The tags are an input list nested inside the open output collection. They use another
        // object, m_FirstStrings, so closing them leaves the output untouched.
        self->m_FirstStrings.BeginCollection(tags);
        user->GetGameInvitation(GetParamOptionalString(count, 0), &self->m_SetDataCollection, &self->m_FirstStrings);
        self->m_FirstStrings.EndCollection();
    } else if (user != nullptr) {
        // Without tags this makes the same service call as GetGameInvitation, with null as the
        // third argument.
        user->GetGameInvitation(GetParamOptionalString(count, 0), &self->m_SetDataCollection, nullptr);
    }
    return self->m_SetDataCollection.EndCollection();
}

KivValue* LoadUserAttributesSlot(KivValue*, int32_t count) {
    IUser* user = Service();
    // With no service the answer is IUser::kMaxSlots, not 0 or undefined, so a script has to
    // compare with that number before using the result as a slot. The casts give both branches the
    // same type.
    return MakeIntValue(user != nullptr ? static_cast<int32_t>(user->LoadUserAttributesSlot(GetParamString(count, 0)))
                                        : static_cast<int32_t>(IUser::kMaxSlots));
}

KivValue* ReleaseSlot(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->ReleaseSlot(GetParamInt(count, 0));
    return Undefined();
}

// The shared body of the level queries below: it calls the given service method, or answers 0 when
// there is no service. A script can't tell that 0 from a 0 returned by the service.
KivValue* Level(int32_t (IUser::*level)()) {
    IUser* user = Service();
    return MakeIntValue(user != nullptr ? (user->*level)() : 0);
}

// These wrappers exist because the table needs functions with the script signature, while Level
// takes a pointer to a service method.
KivValue* GetCommunicationLevel(KivValue*, int32_t) { return Level(&IUser::GetCommunicationLevel); }
KivValue* GetViewProfileLevel(KivValue*, int32_t) { return Level(&IUser::GetViewProfileLevel); }
KivValue* GetUserCreatedContentLevel(KivValue*, int32_t) { return Level(&IUser::GetUserCreatedContentLevel); }
KivValue* GetPresenceLevel(KivValue*, int32_t) { return Level(&IUser::GetPresenceLevel); }
KivValue* GetMultiPlayerGameLevel(KivValue*, int32_t) { return Level(&IUser::GetMultiPlayerGameLevel); }

KivValue* ShowFriendsList(KivValue*, int32_t) {
    if (IUser* user = Service()) user->ShowFriendsList();
    return Undefined();
}

KivValue* ShowGameInvite(KivValue*, int32_t) {
    if (IUser* user = Service()) user->ShowGameInvite();
    return Undefined();
}

KivValue* CheckInviteSender(KivValue*, int32_t count) {
    if (IUser* user = Service()) user->CheckInviteSender(GetParamString(count, 0));
    return Undefined();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"TerminateUser", TerminateUser},
    {"StartUserObserver", StartUserObserver},
    {"IsFriend", IsFriend},
    {"LoadUserAttributes", LoadUserAttributes},
    {"GetAttribute", GetAttribute},
    {"ShowSendMessage", ShowSendMessage},
    {"ShowProfile", ShowProfile},
    {"SendGameInvite", SendGameInvite},
    {"SendCustomGameInvite", SendCustomGameInvite},
    {"RevokeGameInvite", RevokeGameInvite},
    {"AcceptGameInvite", AcceptGameInvite},
    {"DeclineGameInvite", DeclineGameInvite},
    {"IsInvitingMeToGame", IsInvitingMeToGame},
    {"IAmInvitingToGame", IAmInvitingToGame},
    {"GetGameInvitation", GetGameInvitation},
    {"GetCustomGameInvitation", GetCustomGameInvitation},
    {"LoadUserAttributesSlot", LoadUserAttributesSlot},
    {"GetAttributeSlot", GetAttributeSlot},
    {"ReleaseSlot", ReleaseSlot},
    {"GetCommunicationLevel", GetCommunicationLevel},
    {"GetViewProfileLevel", GetViewProfileLevel},
    {"GetUserCreatedContentLevel", GetUserCreatedContentLevel},
    {"GetPresenceLevel", GetPresenceLevel},
    {"GetMultiPlayerGameLevel", GetMultiPlayerGameLevel},
    {"ShowFriendsList", ShowFriendsList},
    {"ShowGameInvite", ShowGameInvite},
    {"CheckInviteSender", CheckInviteSender},
};

}  // namespace

// The 29 is the number of rows in kMethods and has to follow it.
UserAdaptor::UserAdaptor() : BaseOnlineAdaptor(29) {
    AdaptorSingletonCreate(s_pInstance, this);
    // Names two states, so this adaptor is not tied to the Front End alone like the others here.
    SetRegistrationModes(Quib::QUIB_STATE_UNSUSPENDING, Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

UserAdaptor::~UserAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void UserAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void UserAdaptor::SetServiceInterface(QuibServiceBase* service) {
    // The base records the service before the typed copy is made, so both end up with the same
    // pointer. The cast below is unchecked and needs an IUser or null.
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pIUser = static_cast<IUser*>(service);
}
