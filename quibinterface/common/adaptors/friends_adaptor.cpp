/*
 * Gives scripts the friends list of an IFriends service, along with calls to start and stop that
 * service. The natives reach the service through the static adaptor instance, which must exist
 * when they run, and the typed pointer set by SetServiceInterface. Names are gathered in one
 * reusable collection on the adaptor.
 */
#include "quibinterface/common/adaptors/friends_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_friends.h"

FriendsAdaptor* FriendsAdaptor::s_pInstance = nullptr;

namespace {

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    FriendsAdaptor* self = FriendsAdaptor::s_pInstance;
    if (self->m_pIFriends != nullptr) self->m_pIFriends->Initialize();
    return KivExtObject::GetUndefinedValue();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    FriendsAdaptor* self = FriendsAdaptor::s_pInstance;
    // Terminating without a service is reported, while initializing without one does nothing.
    if (QUIB_CHECK_AS(self->m_pIFriends != NULL, "s_pInstance->m_pIFriends != NULL",
                      "Attempt to terminate IFriends when it isn't active.")) {
        self->m_pIFriends->Terminate();
    }
    return KivExtObject::GetUndefinedValue();
}

KivValue* GetFriendsList(KivValue*, int32_t) {
    FriendsAdaptor* self = FriendsAdaptor::s_pInstance;
    // Opened and closed even when no service is set, so the script then receives a collection to
    // which no name was added.
    self->m_Names.BeginCollection();
    if (self->m_pIFriends != nullptr) self->m_pIFriends->GetFriendsList(&self->m_Names);
    return self->m_Names.EndCollection();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetFriendsList", GetFriendsList},
};

}  // namespace

FriendsAdaptor::FriendsAdaptor() : BaseOnlineAdaptor(5) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

FriendsAdaptor::~FriendsAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void FriendsAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void FriendsAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    // Needs an IFriends or null, as nothing checks the type; both pointers then refer to the same
    // service.
    m_pIFriends = static_cast<IFriends*>(service);
}
