#include "quibinterface/common/adaptors/lobby_list_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_lobby_list.h"
#include "quibinterface/common/adaptors/lobby_adaptor_args.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/trell_api_helper/value_makers.h"
#include "quibinterface/trell_api_helper/shown_text.h"

LobbyListAdaptor* LobbyListAdaptor::s_pInstance = nullptr;

namespace {

// The service of the one adaptor, or null when it has none.
ILobbyList* Service() {
    LobbyListAdaptor* self = LobbyListAdaptor::s_pInstance;
    return self != nullptr ? self->m_pILobby : nullptr;
}

// The renderer of the lobby's category images, when the host made one.
CustomRenderer* CategoryRenderer() {
    CustomRenderManager* manager = CustomRenderManager::GetInstance();
    return manager != nullptr ? manager->FindRenderer(kLobbyCategoryRendererId) : nullptr;
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    if (CustomRenderer* renderer = CategoryRenderer()) renderer->BeginInstance(-1);
    if (ILobbyList* service = Service()) service->Initialize();
    return KivNative::Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ILobbyList* service = Service();
    QUIB_CHECK_AS(service != nullptr, "s_pInstance->m_pILobby != NULL", "Attempt to terminate ILobby when it isn't active.");
    if (CustomRenderer* renderer = CategoryRenderer()) renderer->EndInstance(-1);
    if (service != nullptr) service->Terminate();
    return KivNative::Undefined();
}

KivValue* GetPopulations(KivValue*, int32_t) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetInt32Vector& out = LobbyListAdaptor::s_pInstance->m_Int32Vector;
    out.BeginCollection();
    service->GetPopulations(&out);
    return out.EndCollection();
}

KivValue* GetLobbyListMeta(KivValue*, int32_t) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetDataCollectionVector& out = LobbyListAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    service->GetLobbyListMeta(&out);
    return out.EndCollection();
}

KivValue* GetCategoryMeta(KivValue*, int32_t count) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const int32_t category = ParseInt(count, 0);
    CSetDataCollectionVector& out = LobbyListAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    service->GetCategoryMeta(category, &out);
    return out.EndCollection();
}

KivValue* EnterRoom(KivValue*, int32_t count) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const int32_t category = ParseInt(count, 0);
    const int32_t room = ParseInt(count, 1);
    const VyStringC password = ParseString(count, 2);
    Quib::PrintText("LobbyListAdaptor::EnterRoom(%s)\n", password.c_str());
    // No characters means no password, which the service tells from "".
    service->EnterRoom(category, room, password.c_str()[0] != '\0' ? password.c_str() : nullptr);
    return KivNative::Undefined();
}

KivValue* GetRoomHost(KivValue*, int32_t count) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const int32_t category = ParseInt(count, 0);
    const int32_t room = ParseInt(count, 1);
    return MakeStringValue(ShownText(service->GetRoomHost(category, room)));
}

KivValue* CreateRoom(KivValue*, int32_t count) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const VyStringC name = ParseString(count, 0);
    const VyStringC password = ParseString(count, 1);
    const int32_t levelRange = ParseInt(count, 2);
    const int32_t maximumDnf = ParseInt(count, 3);
    const bool friendsOnly = ParseInt(count, 4) == 1;
    const VyStringC prefix = ParseString(count, 5);
    service->CreateRoom(name.c_str(), password.c_str(), levelRange, maximumDnf, friendsOnly, prefix.c_str());
    return KivNative::Undefined();
}

KivValue* SetCreateRoomValue(KivValue*, int32_t count) {
    ILobbyList* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CGetDataValue& value = LobbyListAdaptor::s_pInstance->m_GetValue;
    value.BeginCollection(GetParamValue(count, 1));
    service->SetCreateRoomValue(GetParamString(count, 0), &value);
    return value.EndCollection();
}

const AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetPopulations", GetPopulations},
    {"GetLobbyListMeta", GetLobbyListMeta},
    {"GetCategoryMeta", GetCategoryMeta},
    {"EnterRoom", EnterRoom},
    {"GetRoomHost", GetRoomHost},
    {"CreateRoom", CreateRoom},
    {"SetCreateRoomValue", SetCreateRoomValue},
};
static_assert(sizeof kMethods / sizeof kMethods[0] == LobbyListAdaptor::kMethodCount);

}  // namespace

LobbyListAdaptor::LobbyListAdaptor() : BaseOnlineAdaptor(kMethodCount) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

LobbyListAdaptor::~LobbyListAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void LobbyListAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void LobbyListAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pILobby = static_cast<ILobbyList*>(service);
}

void LobbyListAdaptor::ClearServiceInterface() {
    m_pILobby = nullptr;
    BaseOnlineAdaptor::ClearServiceInterface();
}
