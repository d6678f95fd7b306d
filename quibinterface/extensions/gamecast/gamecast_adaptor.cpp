// The script members of "QUIB_GamecastAdaptor".
#include "quibinterface/extensions/gamecast/gamecast_adaptor.h"

#include "quib/core/base/debug_report.h"
#include "quibinterface/trell_api_helper/value_makers.h"

using Quib::PrintText;

namespace {

// Null when there is no adaptor or no service is set on it.
IGamecast* Service() {
    return GamecastAdaptor::s_pInstance != nullptr ? GamecastAdaptor::s_pInstance->m_pService : nullptr;
}

KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

KivValue* InitializeAdaptor(KivValue*, int32_t) {
    PrintText("[Gamecast][Adaptor] InitializeAdaptor");
    if (IGamecast* gamecast = Service()) gamecast->Initialize();
    return Undefined();
}

// Adds a trace to the shared member. The class qualifier matters: without it this function would
// call itself. The shared version reports a missing service.
KivValue* TerminateAdaptor(KivValue* self, int32_t count) {
    PrintText("[Gamecast][Adaptor] TerminateAdaptor");
    return GamecastAdaptor::TerminateAdaptor(self, count);
}

KivValue* CancelOperations(KivValue*, int32_t) {
    if (IGamecast* gamecast = Service()) gamecast->CancelOperations();
    return Undefined();
}

KivValue* Search(KivValue*, int32_t count) {
    // Read and traced before the service test, so the log shows the call even when no search can
    // start.
    const int32_t type = GetParamInt(count, 0);
    PrintText("[Gamecast][Adaptor] Search - type = [%i]", int(type));
    IGamecast* gamecast = Service();
    if (gamecast == nullptr) return Undefined();
    switch (type) {
        case 0: gamecast->SearchTopPlayers(); break;
        case 1: gamecast->SearchFriends(); break;
        case 2: gamecast->SearchRecentOpponents(); break;
        // A type outside 0 to 2, such as 3, starts no search and is reported with its number. The
        // script still gets undefined.
        default: QUIB_FAIL("false", "Invalid gamecast search type [%i]", int(type)); break;
    }
    return Undefined();
}

KivValue* Subscribe(KivValue*, int32_t count) {
    if (IGamecast* gamecast = Service()) gamecast->Subscribe(GetParamInt(count, 0));
    return Undefined();
}

KivValue* Unsubscribe(KivValue*, int32_t count) {
    if (IGamecast* gamecast = Service()) gamecast->Unsubscribe(GetParamInt(count, 0));
    return Undefined();
}

KivValue* GetNumGames(KivValue*, int32_t) {
    IGamecast* gamecast = Service();
    // 0 can mean no games or no service; the script sees no difference.
    return MakeIntValue(gamecast != nullptr ? int32_t(gamecast->GetNumGames()) : 0);
}

KivValue* GetGameState(KivValue*, int32_t count) {
    IGamecast* gamecast = Service();
    return MakeIntValue(gamecast != nullptr ? gamecast->GetGameState(GetParamInt(count, 0)) : 0);
}

KivValue* GetGamePlayers(KivValue*, int32_t count) {
    GamecastAdaptor* self = GamecastAdaptor::s_pInstance;
    self->m_Players.BeginCollection();
    // The collection is begun and ended outside this test, so with no service set the script gets
    // one to which nothing was added, not undefined.
    if (IGamecast* gamecast = Service()) gamecast->GetGamePlayers(GetParamInt(count, 0), &self->m_Players);
    return self->m_Players.EndCollection();
}

KivValue* GetGameStats(KivValue*, int32_t count) {
    GamecastAdaptor* self = GamecastAdaptor::s_pInstance;
    self->m_Stats.BeginCollection();
    if (IGamecast* gamecast = Service()) gamecast->GetGameStats(GetParamInt(count, 0), &self->m_Stats);
    return self->m_Stats.EndCollection();
}

KivValue* GameHasStats(KivValue*, int32_t count) {
    IGamecast* gamecast = Service();
    // The service test comes first and short-circuits, so no service answers false.
    return MakeBoolValue(gamecast != nullptr && gamecast->HasData(GetParamInt(count, 0)));
}

// TerminateAdaptor here names the tracing wrapper above, not the shared member directly.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"CancelOperations", CancelOperations},
    {"Search", Search},
    {"Subscribe", Subscribe},
    {"Unsubscribe", Unsubscribe},
    {"GetNumGames", GetNumGames},
    {"GetGameState", GetGameState},
    {"GetGamePlayers", GetGamePlayers},
    {"GetGameStats", GetGameStats},
    {"GameHasStats", GameHasStats},
};

}  // namespace

// The base constructor runs first, so this trace appears after the singleton and registration
// modes are set.
GamecastAdaptor::GamecastAdaptor() : ExtensionAdaptor(kMemberCount) { PrintText("[Gamecast][Adaptor] Constructor"); }

// Traced before the base destructor gives up the singleton.
GamecastAdaptor::~GamecastAdaptor() { PrintText("[Gamecast][Adaptor] Destructor"); }

void GamecastAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

// The trace text differs from the method's name, which matters when searching logs. The base call
// stores the typed m_pService that Service() reads; without it the members would act as if no
// service were set.
void GamecastAdaptor::SetServiceInterface(QuibServiceBase* service) {
    PrintText("[Gamecast][Adaptor] RegisterAdaptorUtility");
    ExtensionAdaptor::SetServiceInterface(service);
}
