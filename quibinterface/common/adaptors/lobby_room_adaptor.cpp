#include "quibinterface/common/adaptors/lobby_room_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_lobby_room.h"
#include "quibinterface/common/adaptors/lobby_adaptor_args.h"
#include "quibinterface/trell_api_helper/value_makers.h"

LobbyRoomAdaptor* LobbyRoomAdaptor::s_pInstance = nullptr;

namespace {

ILobbyRoom* Service() {
    LobbyRoomAdaptor* self = LobbyRoomAdaptor::s_pInstance;
    return self != nullptr ? self->m_pILobby : nullptr;
}

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    if (ILobbyRoom* service = Service()) service->Initialize();
    return KivNative::Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    ILobbyRoom* service = Service();
    QUIB_CHECK_AS(service != nullptr, "s_pInstance->m_pILobby != NULL", "Attempt to terminate ILobby when it isn't active.");
    if (service != nullptr) service->Terminate();
    return KivNative::Undefined();
}

KivValue* GetCurrentRoomMeta(KivValue*, int32_t) {
    ILobbyRoom* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetDataCollection& out = LobbyRoomAdaptor::s_pInstance->m_Object;
    out.BeginCollection();
    service->GetCurrentRoomMeta(&out);
    return out.EndCollection();
}

KivValue* GetSortLabel(KivValue*, int32_t) {
    ILobbyRoom* service = Service();
    return service != nullptr ? MakeStringValue(service->GetSortLabel()) : KivNative::Undefined();
}

KivValue* CycleSortCriteria(KivValue*, int32_t count) {
    if (ILobbyRoom* service = Service()) service->CycleSortCriteria(GetParamBool(count, 0));
    return KivNative::Undefined();
}

KivValue* GetPlayerList(KivValue*, int32_t) {
    ILobbyRoom* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetDataCollectionVector& out = LobbyRoomAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    service->GetPlayerList(&out);
    return out.EndCollection();
}

KivValue* LeaveChatRoom(KivValue*, int32_t) {
    if (ILobbyRoom* service = Service()) service->LeaveChatRoom();
    return KivNative::Undefined();
}

KivValue* SendChatMessage(KivValue*, int32_t count) {
    ILobbyRoom* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const VyStringC text = ParseString(count, 0);
    service->SendChatMessage(text.c_str());
    return KivNative::Undefined();
}

KivValue* GetCurrentRoomName(KivValue*, int32_t) {
    ILobbyRoom* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    CSetDataValue& out = LobbyRoomAdaptor::s_pInstance->m_SetValue;
    out.BeginCollection();
    service->GetCurrentRoomName(&out);
    return out.EndCollection();
}

const AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"GetCurrentRoomMeta", GetCurrentRoomMeta},
    {"GetSortLabel", GetSortLabel},
    {"CycleSortCriteria", CycleSortCriteria},
    {"GetPlayerList", GetPlayerList},
    {"LeaveChatRoom", LeaveChatRoom},
    {"SendChatMessage", SendChatMessage},
    {"GetCurrentRoomName", GetCurrentRoomName},
};
static_assert(sizeof kMethods / sizeof kMethods[0] == LobbyRoomAdaptor::kMethodCount);

}  // namespace

LobbyRoomAdaptor::LobbyRoomAdaptor() : BaseOnlineAdaptor(kMethodCount) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

LobbyRoomAdaptor::~LobbyRoomAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void LobbyRoomAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void LobbyRoomAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pILobby = static_cast<ILobbyRoom*>(service);
}

void LobbyRoomAdaptor::ClearServiceInterface() {
    m_pILobby = nullptr;
    BaseOnlineAdaptor::ClearServiceInterface();
}
