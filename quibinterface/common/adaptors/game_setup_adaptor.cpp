/*
 * Exposes an IGameSetup service to scripts as a table of native functions. Most entries are
 * instances of a few templates, chosen by the signature of the service method; the rest are
 * written out because they check arguments, use buffers or fix a parameter. All of them get the
 * service from one helper and return undefined when there is none. Structured answers are built in
 * collections owned by the adaptor.
 */
#include "quibinterface/common/adaptors/game_setup_adaptor.h"

#include "kiv/script/natives/common/kiv_native_args.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_game_setup.h"
#include "quibinterface/trell_api_helper/value_makers.h"

GameSetupAdaptor* GameSetupAdaptor::s_pInstance = nullptr;

namespace {

// Null when either the adaptor or its service is absent. A non-null result therefore also proves
// that s_pInstance is set, which lets the natives below use its collections without a second
// check.
IGameSetup* Service() {
    GameSetupAdaptor* self = GameSetupAdaptor::s_pInstance;
    return self != nullptr ? self->m_pIGameSetup : nullptr;
}

// The service method is a template argument, so each instance is a plain function with the
// runtime's native signature and needs no stored state. WithNothing<&IGameSetup::LeaveGame>, for
// example, goes into the table as an ordinary function pointer.
template <void (IGameSetup::*Call)()>
KivValue* WithNothing(KivValue*, int32_t) {
    if (IGameSetup* service = Service()) (service->*Call)();
    return KivNative::Undefined();
}

// A missing or non-string argument still makes the call, with "" as its text.
template <void (IGameSetup::*Call)(const char*)>
KivValue* WithText(KivValue*, int32_t count) {
    if (IGameSetup* service = Service()) (service->*Call)(GetParamString(count, 0));
    return KivNative::Undefined();
}

// A missing argument arrives as 0, which the service cannot tell from a real 0.
template <void (IGameSetup::*Call)(int32_t)>
KivValue* WithInt(KivValue*, int32_t count) {
    if (IGameSetup* service = Service()) (service->*Call)(GetParamInt(count, 0));
    return KivNative::Undefined();
}

// Without a service the answer is undefined and not false, so a script can tell "no" from "nobody
// to ask".
template <bool (IGameSetup::*Call)()>
KivValue* AnswerBool(KivValue*, int32_t) {
    IGameSetup* service = Service();
    return service != nullptr ? MakeBoolValue((service->*Call)()) : KivNative::Undefined();
}

template <int32_t (IGameSetup::*Call)()>
KivValue* AnswerInt(KivValue*, int32_t) {
    IGameSetup* service = Service();
    return service != nullptr ? MakeIntValue((service->*Call)()) : KivNative::Undefined();
}

template <void (IGameSetup::*Call)(ISetDataCollection*)>
KivValue* AnswerObject(KivValue*, int32_t) {
    IGameSetup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    // One collection serves GetGameInfo, GetAlert and GetUser. Each fill must run from Begin to
    // End before another starts, so the service must not cause one of these natives to run while
    // it is filling `out`.
    CSetDataCollection& out = GameSetupAdaptor::s_pInstance->m_Object;
    out.BeginCollection();
    (service->*Call)(&out);
    return out.EndCollection();
}

KivValue* TerminateAdaptor(KivValue*, int32_t) {
    IGameSetup* service = Service();
    // Reports the missing service, then still returns normally; the check does not guard the call,
    // which has its own test below.
    QUIB_CHECK_AS(service != nullptr, "s_pInstance->m_pIGameSetup != NULL",
                  "Attempt to terminate IGameSetup when it isn't active.");
    if (service != nullptr) service->Terminate();
    return KivNative::Undefined();
}

KivValue* SendToPeer(KivValue*, int32_t count) {
    if (IGameSetup* service = Service()) service->SendToPeer(GetParamString(count, 0), GetParamString(count, 1));
    return KivNative::Undefined();
}

KivValue* GetUser(KivValue*, int32_t count) {
    IGameSetup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    const int32_t index = GetParamInt(count, 0);
    // The range is tested against the present number of users: with 4 users, 0 to 3 pass, while -1
    // and 4 give undefined. A call with no argument reads index 0 and so asks for the first user.
    if (index < 0 || index >= service->GetNumUsers()) return KivNative::Undefined();
    // Zeroed first, so a field the service does not fill goes out as zero or false and not as
    // stray memory.
    GameSetupUserRecord record{};
    service->GetUser(index, &record);
    CSetDataCollection& out = GameSetupAdaptor::s_pInstance->m_Object;
    out.BeginCollection();
    out.SetUTF8String("username", record.username);
    out.SetBool("bIsHost", record.bIsHost);
    out.SetBool("bIsLocalUser", record.bIsLocalUser);
    out.SetInt32("iHeadset", record.iHeadset);
    return out.EndCollection();
}

KivValue* GetPlayerList(KivValue*, int32_t) {
    IGameSetup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    // Uses the vector collection, separate from the single object that GetUser fills.
    CSetDataCollectionVector& out = GameSetupAdaptor::s_pInstance->m_Objects;
    out.BeginCollection();
    service->GetPlayerList(&out);
    return out.EndCollection();
}

KivValue* GetControllerState(KivValue*, int32_t count) {
    IGameSetup* service = Service();
    return service != nullptr ? MakeIntValue(service->GetControllerState(GetParamInt(count, 0)))
                              : KivNative::Undefined();
}

KivValue* GetControllerLogin(KivValue*, int32_t count) {
    IGameSetup* service = Service();
    if (service == nullptr) return KivNative::Undefined();
    // Starts empty, so a service that writes nothing yields "".
    char login[GameSetupAdaptor::kControllerLoginSize] = "";
    service->GetControllerLogin(GetParamInt(count, 0), login, GameSetupAdaptor::kControllerLoginSize);
    // Ends the text even if the service filled the whole buffer, at the cost of its last
    // character.
    login[GameSetupAdaptor::kControllerLoginSize - 1] = '\0';
    return MakeStringValue(login);
}

KivValue* RefreshVoiceStatus(KivValue*, int32_t) {
    // The flag is always true here; arguments from the script are ignored.
    if (IGameSetup* service = Service()) service->RefreshVoiceStatus(true);
    return KivNative::Undefined();
}

// The left names are what scripts call, and some differ from the service method, as with
// InitializeAdaptor and Initialize. A new entry picks the template that fits its method's
// signature; a mismatch does not compile.
const AdaptorMethod kMethods[] = {
    {"GetGameInfo", AnswerObject<&IGameSetup::GetGameInfo>},
    {"LeaveGame", WithNothing<&IGameSetup::LeaveGame>},
    {"InitializeAdaptor", AnswerBool<&IGameSetup::Initialize>},
    {"TerminateAdaptor", TerminateAdaptor},
    {"SendToPeers", WithText<&IGameSetup::SendToPeers>},
    {"SendToPeer", SendToPeer},
    {"SendChatToPeers", WithText<&IGameSetup::SendChatToPeers>},
    {"SendPrivateMessageToPeers", WithText<&IGameSetup::SendPrivateMessageToPeers>},
    {"StartGame", AnswerBool<&IGameSetup::StartGame>},
    {"GetNumUsers", AnswerInt<&IGameSetup::GetNumUsers>},
    {"GetUser", GetUser},
    {"GetAlert", AnswerObject<&IGameSetup::GetAlert>},
    {"IsInGameSession", AnswerBool<&IGameSetup::IsInGameSession>},
    {"AreAllPeersConnected", AnswerBool<&IGameSetup::AreAllPeersConnected>},
    {"LockGame", WithNothing<&IGameSetup::LockGame>},
    {"UnlockGame", WithNothing<&IGameSetup::UnlockGame>},
    {"GetPlayerList", GetPlayerList},
    {"IsInChallengeGame", AnswerBool<&IGameSetup::IsInChallengeGame>},
    {"IsInPrivateGame", AnswerBool<&IGameSetup::IsInPrivateGame>},
    {"LoginController", WithInt<&IGameSetup::LoginController>},
    {"AddGuest", WithText<&IGameSetup::AddGuest>},
    {"RemoveGuest", WithText<&IGameSetup::RemoveGuest>},
    {"GetControllerState", GetControllerState},
    {"GetControllerLogin", GetControllerLogin},
    {"StoreUserRecord", WithText<&IGameSetup::StoreUserRecord>},
    {"ClearParam", WithInt<&IGameSetup::ClearParam>},
    {"RefreshVoiceStatus", RefreshVoiceStatus},
    {"GetServerPing", AnswerInt<&IGameSetup::GetServerPing>},
    {"SetHostController", WithInt<&IGameSetup::SetHostController>},
    {"IsReadyToGoInGame", AnswerBool<&IGameSetup::IsReadyToGoInGame>},
};
// kMethodCount is also the hash size given to the base constructor, so a row added or removed
// without changing the constant stops the build.
static_assert(sizeof kMethods / sizeof kMethods[0] == GameSetupAdaptor::kMethodCount);

}  // namespace

GameSetupAdaptor::GameSetupAdaptor() : BaseOnlineAdaptor(kMethodCount) {
    AdaptorSingletonCreate(s_pInstance, this);
    // The other states stay at ADAPTOR_REG_NEVER, the array's zero default.
    SetRegistrationMode(Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

GameSetupAdaptor::~GameSetupAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void GameSetupAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

void GameSetupAdaptor::SetServiceInterface(QuibServiceBase* service) {
    // The base call pairs the service with this adaptor before the typed pointer is set, so
    // Service() does not yet return the new service during that pairing.
    BaseOnlineAdaptor::SetServiceInterface(service);
    m_pIGameSetup = static_cast<IGameSetup*>(service);
}

void GameSetupAdaptor::ClearServiceInterface() {
    // Cleared ahead of the base call, so natives that run while the service is being unpaired find
    // none and return undefined. The order also keeps this write off an adaptor that the service
    // may have released in ClearAdaptor.
    m_pIGameSetup = nullptr;
    BaseOnlineAdaptor::ClearServiceInterface();
}
