/*
 * Lets scripts drive an IActionPopup service through four native functions. Each native finds the
 * adaptor through the static instance and forwards to its typed service pointer, which
 * SetServiceInterface fills in. Actions travel back through a collection the adaptor keeps and
 * reuses. The natives use the instance without a null check, so the adaptor must exist whenever a
 * script can call them.
 */
#include "quibinterface/common/adaptors/action_popup_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_action_popup.h"

ActionPopupAdaptor* ActionPopupAdaptor::s_pInstance = nullptr;

namespace {

KivValue* InitializeAdaptor(KivValue*, int32_t count) {
    ActionPopupAdaptor* self = ActionPopupAdaptor::s_pInstance;
    // The second argument is optional: missing or undefined becomes 0.
    const bool context = GetParamValue(count, 1) != nullptr && GetParamBool(count, 1);
    if (self->m_pIActionPopup != nullptr)
        self->m_pIActionPopup->Initialize(GetParamString(count, 0), context ? 1 : 0);
    return KivExtObject::GetUndefinedValue();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ActionPopupAdaptor* self = ActionPopupAdaptor::s_pInstance;
    // Unlike the other natives, a missing service is reported here and not passed over silently.
    if (QUIB_CHECK_AS(self->m_pIActionPopup != NULL, "s_pInstance->m_pIActionPopup != NULL",
                      "Attempt to terminate IActionPopup when it isn't active.")) {
        self->m_pIActionPopup->Terminate();
    }
    return KivExtObject::GetUndefinedValue();
}

KivValue* GetActions(KivValue*, int32_t) {
    ActionPopupAdaptor* self = ActionPopupAdaptor::s_pInstance;
    // Begin and End also run without a service, so the script still gets a collection's value,
    // with nothing added.
    self->m_Actions.BeginCollection();
    if (self->m_pIActionPopup != nullptr) self->m_pIActionPopup->GetActions(&self->m_Actions);
    return self->m_Actions.EndCollection();
}

KivValue* ExecuteAction(KivValue*, int32_t count) {
    ActionPopupAdaptor* self = ActionPopupAdaptor::s_pInstance;
    if (self->m_pIActionPopup != nullptr) self->m_pIActionPopup->ExecuteAction(GetParamString(count, 0));
    return KivExtObject::GetUndefinedValue();
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetActions", GetActions},
    {"ExecuteAction", ExecuteAction},
};

}  // namespace

ActionPopupAdaptor::ActionPopupAdaptor() : BaseOnlineAdaptor(4) {
    AdaptorSingletonCreate(s_pInstance, this);
    // Every other state keeps the zero default, ADAPTOR_REG_NEVER, so moving to one of them
    // unregisters the adaptor.
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

ActionPopupAdaptor::~ActionPopupAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void ActionPopupAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void ActionPopupAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    // The cast is unchecked: the service passed in must be an IActionPopup, or null.
    m_pIActionPopup = static_cast<IActionPopup*>(service);
}
