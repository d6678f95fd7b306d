/*
 * Gives scripts access to online settings: reading, writing, validating, saving and restoring
 * them, and choosing ticker filters. Each function reaches the service through Self() and
 * Service(), and the adaptor instance must exist before any of them runs. Values leave through
 * m_SetDataValue and arrive through m_GetDataValue, which are reused between calls and bracketed
 * by BeginCollection and EndCollection. Without a service the yes-or-no queries answer false, and
 * the other functions skip the service call but still return a value.
 */
#include "quibinterface/common/adaptors/online_settings_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_online_settings.h"
#include "quibinterface/trell_api_helper/value_makers.h"

OnlineSettingsAdaptor* OnlineSettingsAdaptor::s_pInstance = nullptr;

namespace {

OnlineSettingsAdaptor* Self() { return OnlineSettingsAdaptor::s_pInstance; }
// Only the service may be null here. The instance is dereferenced untested, unlike the result of
// this function, which callers do test.
IOnlineSettings* Service() { return Self()->m_pIOnlineSettings; }
KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    OnlineSettingsAdaptor* self = Self();
    // Reads the pointer from the base again, so the typed copy matches it before Initialize runs.
    self->m_pIOnlineSettings = static_cast<IOnlineSettings*>(self->GetServiceInterface());
    if (IOnlineSettings* service = Service()) service->Initialize();
    return Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    if (QUIB_CHECK_AS(Service() != NULL, "s_pInstance->m_pIOnlineSettings != NULL",
                      "Attempt to terminate IOnlineSettings when it isn't active.")) {
        Service()->Terminate();
    }
    return Undefined();
}

KivValue* GetValue(KivValue*, int32_t count) {
    CSetDataValue& out = Self()->m_SetDataValue;
    // Opened before the service test, so EndCollection has a started collection to close in both
    // cases. With no service the script gets the result of a collection that nothing filled.
    out.BeginCollection();
    if (IOnlineSettings* service = Service()) service->GetValue(GetParamString(count, 0), &out);
    return out.EndCollection();
}

KivValue* SetValue(KivValue*, int32_t count) {
    CGetDataValue& value = Self()->m_GetDataValue;
    // Argument 1 is the value and argument 0 the setting's name: for SetValue("a", 5) the
    // collection wraps 5 and the service receives "a" beside it.
    value.BeginCollection(GetParamValue(count, 1));
    if (IOnlineSettings* service = Service()) service->SetValue(GetParamString(count, 0), &value);
    return value.EndCollection();
}

KivValue* Save(KivValue*, int32_t) {
    if (IOnlineSettings* service = Service()) service->Save();
    return Undefined();
}

KivValue* RestoreDefaultValues(KivValue*, int32_t count) {
    // Made for this call only: the service must not keep it.
    CGetStringVector names;
    // Argument 0 carries the list of names. It is opened and closed around the call even when
    // there is no service to read it.
    names.BeginCollection(GetParamValue(count, 0));
    if (IOnlineSettings* service = Service()) service->RestoreDefaultValues(&names);
    names.EndCollection();
    return Undefined();
}

KivValue* RestorePrevious(KivValue*, int32_t) {
    if (IOnlineSettings* service = Service()) service->RestorePrevious();
    return Undefined();
}

KivValue* NeedSave(KivValue*, int32_t) {
    IOnlineSettings* service = Service();
    // The && stops at a null service, so false means either that nothing needs saving or that
    // there is no service.
    return MakeBoolValue(service != nullptr && service->NeedSave());
}

KivValue* IsValueValid(KivValue*, int32_t count) {
    CGetDataValue& value = Self()->m_GetDataValue;
    value.BeginCollection(GetParamValue(count, 1));
    IOnlineSettings* service = Service();
    // The answer is kept in a local because the collection must stay open while the service reads
    // it and be closed before the function returns. SetValue differs in returning the result of
    // EndCollection itself.
    const bool valid = service != nullptr && service->IsValueValid(GetParamString(count, 0), &value);
    value.EndCollection();
    return MakeBoolValue(valid);
}

KivValue* IsEnabled(KivValue*, int32_t count) {
    IOnlineSettings* service = Service();
    return MakeBoolValue(service != nullptr && service->IsEnabled(GetParamString(count, 0)));
}

KivValue* IsDefault(KivValue*, int32_t count) {
    IOnlineSettings* service = Service();
    return MakeBoolValue(service != nullptr && service->IsDefault(GetParamString(count, 0)));
}

KivValue* AreTickerFilterOptionsAvailable(KivValue*, int32_t) {
    IOnlineSettings* service = Service();
    return MakeBoolValue(service != nullptr && service->AreTickerFilterOptionsAvailable());
}

KivValue* GetTickerFilterOptions(KivValue*, int32_t) {
    // The service fills this member in place, so its contents belong to the current call only
    // until the next BeginCollection.
    CSetDataCollectionVector& out = Self()->m_FilterOptions;
    out.BeginCollection();
    if (IOnlineSettings* service = Service()) service->GetTickerFilterOptions(&out);
    return out.EndCollection();
}

KivValue* SetFilterOption(KivValue*, int32_t count) {
    // The option number is passed on unchanged, as in ClearFilterOption and IsFilterOptionSet, so
    // its valid range is for the service to decide.
    if (IOnlineSettings* service = Service()) service->SetFilterOption(GetParamInt(count, 0));
    return Undefined();
}

KivValue* ClearFilterOption(KivValue*, int32_t count) {
    if (IOnlineSettings* service = Service()) service->ClearFilterOption(GetParamInt(count, 0));
    return Undefined();
}

KivValue* IsFilterOptionSet(KivValue*, int32_t count) {
    IOnlineSettings* service = Service();
    return MakeBoolValue(service != nullptr && service->IsFilterOptionSet(GetParamInt(count, 0)));
}

KivValue* AddSettingObserver(KivValue*, int32_t count) {
    if (IOnlineSettings* service = Service()) service->AddSettingObserver(GetParamString(count, 0));
    return Undefined();
}

KivValue* RemoveSettingObserver(KivValue*, int32_t count) {
    if (IOnlineSettings* service = Service()) service->RemoveSettingObserver(GetParamString(count, 0));
    return Undefined();
}

KivValue* CanDisplayTelemetryToggle(KivValue*, int32_t) {
    IOnlineSettings* service = Service();
    return MakeBoolValue(service != nullptr && service->CanDisplayTelemetryToggle());
}

constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetValue", GetValue},
    {"SetValue", SetValue},
    {"Save", Save},
    {"RestoreDefaultValues", RestoreDefaultValues},
    {"RestorePrevious", RestorePrevious},
    {"NeedSave", NeedSave},
    {"IsValueValid", IsValueValid},
    {"IsEnabled", IsEnabled},
    {"IsDefault", IsDefault},
    {"AreTickerFilterOptionsAvailable", AreTickerFilterOptionsAvailable},
    {"GetTickerFilterOptions", GetTickerFilterOptions},
    {"SetFilterOption", SetFilterOption},
    {"ClearFilterOption", ClearFilterOption},
    {"IsFilterOptionSet", IsFilterOptionSet},
    {"AddSettingObserver", AddSettingObserver},
    {"RemoveSettingObserver", RemoveSettingObserver},
    {"CanDisplayTelemetryToggle", CanDisplayTelemetryToggle},
};

}  // namespace

// The 19 is the number of rows in kMethods; adding or removing a script method changes both.
OnlineSettingsAdaptor::OnlineSettingsAdaptor() : BaseOnlineAdaptor(19) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

OnlineSettingsAdaptor::~OnlineSettingsAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void OnlineSettingsAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void OnlineSettingsAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    // An unchecked downcast: whoever binds the service must pass an IOnlineSettings or null.
    m_pIOnlineSettings = static_cast<IOnlineSettings*>(service);
}
