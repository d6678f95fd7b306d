/*
 * Brings the binding services, their adaptors and the SDK's state together in one object.
 * RegisterAdaptors builds the built-in adaptors, lets each listed extension add its own, and then
 * replays the current SDK state to them all. From then on falling states reach the adaptors
 * through StateChanging and rising ones through StateChanged. Adaptor events travel the other way,
 * through CallScriptEvent to the optional listener and then to the animation target. The
 * constructor and destructor maintain the instance pointer, the event sink and the state observer.
 */
#include "quibinterface/common/quib_interface_facade_concrete.h"

#include <new>

#include "kivaux/core/animation_target.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/facade/facade.h"
#include "quibinterface/common/adaptors/action_popup_adaptor.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/friends_adaptor.h"
#include "quibinterface/common/adaptors/game_setup_adaptor.h"
#include "quibinterface/common/adaptors/general_adaptor.h"
#include "quibinterface/common/adaptors/invite_adaptor.h"
#include "quibinterface/common/adaptors/leaderboard_adaptor.h"
#include "quibinterface/common/adaptors/lobby_list_adaptor.h"
#include "quibinterface/common/adaptors/lobby_room_adaptor.h"
#include "quibinterface/common/adaptors/log_adaptor.h"
#include "quibinterface/common/adaptors/login_adaptor.h"
#include "quibinterface/common/adaptors/matchup_adaptor.h"
#include "quibinterface/common/adaptors/net_resource_adaptor.h"
#include "quibinterface/common/adaptors/online_settings_adaptor.h"
#include "quibinterface/common/adaptors/ticker_adaptor.h"
#include "quibinterface/common/adaptors/user_adaptor.h"
#include "quibinterface/common/adaptors/web_offer_adaptor.h"
#include "quibinterface/common/extension.h"

namespace {

// Set by the constructor and cleared by the destructor, not by CreateInstance or DestroyInstance
// themselves.
QuibInterfaceFacadeConcrete* sInstance = nullptr;
// The strategy the instance came from, for its release.
Quib::MemoryStrategy* sInstanceStrategy = nullptr;

// Both lists hold pointers, so adding and removing pass the address of a pointer, and GetElementAt
// yields the address of a slot that has to be dereferenced once more.
constexpr uint32_t kPointerElement = sizeof(void*);

// Null when the SDK is unavailable; callers then skip the observer calls or assume
// QUIB_STATE_NONE.
Quib::Facade* SdkFacade() { return Quib::Facade::IsQuibAvailable() ? Quib::Facade::GetInstance() : nullptr; }

}  // namespace

void QuibInterfaceFacadeConcrete::CreateInstance() {
    Quib::MemoryStrategy* strategy = Quib::GetPersistentMemoryStrategy();
    if (!QUIB_CHECK(strategy != NULL, "The binding facade needs the persistent memory strategy")) return;
    void* block = strategy->MemoryAllocate(sizeof(QuibInterfaceFacadeConcrete), __FILE__, __LINE__, 0);
    if (!QUIB_CHECK(block != NULL, "Out of memory for the binding facade")) return;
    // Kept because the block has to go back to the strategy that supplied it.
    sInstanceStrategy = strategy;
    new (block) QuibInterfaceFacadeConcrete();
}

void QuibInterfaceFacadeConcrete::DestroyInstance() {
    // Both statics are copied first: the destructor clears sInstance, and the deallocation
    // afterwards still needs the address and the strategy.
    QuibInterfaceFacadeConcrete* instance = sInstance;
    if (instance == nullptr) return;
    Quib::MemoryStrategy* strategy = sInstanceStrategy;
    instance->~QuibInterfaceFacadeConcrete();
    sInstanceStrategy = nullptr;
    strategy->MemoryDeallocate(instance);
}

QuibInterfaceFacadeConcrete* QuibInterfaceFacadeConcrete::GetInstance() { return sInstance; }

QuibInterfaceFacadeConcrete::QuibInterfaceFacadeConcrete()
    : m_AdaptorList(kPointerElement, kAdaptorCapacity, Quib::GetPersistentMemoryStrategy()),
      m_ExtensionList(kPointerElement, kExtensionCapacity, Quib::GetPersistentMemoryStrategy()) {
    // The members are already constructed here, so a GetInstance call made while they were being
    // built returned null.
    sInstance = this;
    SetScriptEventSink(this);
    // Without the SDK no observer is added, and adaptors are then updated only by direct calls.
    if (Quib::Facade* sdk = SdkFacade()) sdk->AddStateObserver(this);
}

QuibInterfaceFacadeConcrete::~QuibInterfaceFacadeConcrete() {
    // The observer goes first, so that no state change arrives while the adaptors are being taken
    // down. The services are destroyed after this body has run, which means the adaptors leave the
    // runtime while their services still exist.
    if (Quib::Facade* sdk = SdkFacade()) sdk->RemoveStateObserver(this);
    UnregisterAdaptors();
    // Another sink may have been installed since construction, and that one stays in place.
    if (GetScriptEventSink() == this) SetScriptEventSink(nullptr);
    sInstance = nullptr;
}

BaseOnlineAdaptor* QuibInterfaceFacadeConcrete::GetAdaptorAt(uint32_t index) const {
    if (index >= m_AdaptorList.GetNumberOfElements()) return nullptr;
    return *static_cast<BaseOnlineAdaptor**>(m_AdaptorList.GetElementAt(index));
}

void QuibInterfaceFacadeConcrete::RegisterExtensionFacade(Extension* extension) {
    Quib::PrintText("QuibInterfaceFacadeConcrete::RegisterExtensionFacade()");
    m_ExtensionList.AddElement(&extension);
}

void QuibInterfaceFacadeConcrete::UnregisterExtensionFacade(Extension* extension) {
    Quib::PrintText("QuibInterfaceFacadeConcrete::UnregisterExtensionFacade()");
    m_ExtensionList.RemoveElement(&extension);
}

void QuibInterfaceFacadeConcrete::RegisterExtension(BaseOnlineAdaptor* adaptor) { m_AdaptorList.AddElement(&adaptor); }

void QuibInterfaceFacadeConcrete::UnregisterExtension(BaseOnlineAdaptor* adaptor) {
    Quib::PrintText("QuibInterfaceFacadeConcrete::UnregisterExtension()");
    if (adaptor == nullptr) return;
    // The falling update to QUIB_STATE_NONE comes before the removal, because an adaptor off the
    // list is no longer reached by UpdateAll.
    adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
    m_AdaptorList.RemoveElement(&adaptor);
}

// A null adaptor is ignored. Listing alone does not register the adaptor with the runtime; that
// waits for the next UpdateRegistration.
void QuibInterfaceFacadeConcrete::AddAdaptor(BaseOnlineAdaptor* adaptor, QuibServiceBase* service,
                                             QuibServiceBase* secondService) {
    if (adaptor == nullptr) return;
    m_AdaptorList.AddElement(&adaptor);
    adaptor->SetServiceInterface(service);
    if (secondService != nullptr) adaptor->SetServiceInterface(secondService);
}

// The built-in adaptors in their list order, each paired at once.
void QuibInterfaceFacadeConcrete::CreateBuiltInAdaptors() {
    AddAdaptor(new GeneralAdaptor(), &m_General);
    AddAdaptor(new LoginAdaptor(), &m_Login);
    AddAdaptor(new InviteAdaptor(), &m_Invite);
    AddAdaptor(new UserAdaptor(), &m_User);
    AddAdaptor(new GameSetupAdaptor(), &m_GameSetup);
    AddAdaptor(new LobbyListAdaptor(), &m_LobbyList);
    AddAdaptor(new LobbyRoomAdaptor(), &m_LobbyRoom);
    AddAdaptor(new MatchupAdaptor(), &m_Matchup);
    AddAdaptor(new OnlineSettingsAdaptor(), &m_OnlineSettings);
    AddAdaptor(new LeaderboardAdaptor(), &m_Leaderboard);
    AddAdaptor(new ActionPopupAdaptor(), &m_ActionPopup);
    AddAdaptor(new TickerAdaptor(), &m_Ticker);
    AddAdaptor(new LogAdaptor(), &m_Log);
    AddAdaptor(new NetResourceAdaptor(), &m_NetResource);
    AddAdaptor(new FriendsAdaptor(), &m_Friends);
    // One adaptor serves both web offer services, so SetServiceInterface is called on it twice,
    // with m_WebOffer first.
    AddAdaptor(new WebOfferAdaptor(), &m_WebOffer, &m_SecondWebOffer);
}

// Builds a new set of built-in adaptors on each call, then appends the extensions' adaptors after
// them. The extensions have to be constructed before this call for their Register to run here.
void QuibInterfaceFacadeConcrete::RegisterAdaptors(Vy::kivaux::runtime::IAnimationTarget* target) {
    CreateBuiltInAdaptors();
    for (uint32_t i = 0; i < m_ExtensionList.GetNumberOfElements(); ++i) {
        Extension* extension = *static_cast<Extension**>(m_ExtensionList.GetElementAt(i));
        extension->Register();
    }
    QUIB_CHECK_AS(target != NULL, "pTarget != NULL", "Got a NULL animation target... callbacks will crash!");
    // Stored before the state is replayed, since registration can run a service's Initialize and
    // events raised there need the target.
    m_pAnimationTarget = target;
    Quib::Facade* sdk = SdkFacade();
    // Adaptors added now have missed the earlier state changes, so the replay presents the current
    // state as a rise from QUIB_STATE_NONE. If the SDK is still at NONE, StateChanged does
    // nothing.
    StateChanged(Quib::QUIB_STATE_NONE, sdk != nullptr ? sdk->GetQuibState() : Quib::QUIB_STATE_NONE);
}

void QuibInterfaceFacadeConcrete::UnregisterAdaptors() {
    Quib::PrintText("QuibInterfaceFacadeConcrete::UnregisterAdaptors()");
    // Has to run while the list is still full, because UpdateAll finds the adaptors through it.
    // The loop below then drops only the pointers; no adaptor is deleted, and the extension list
    // stays as it is.
    UpdateAll(Quib::QUIB_STATE_NONE, false);
    while (m_AdaptorList.GetNumberOfElements() > 0) m_AdaptorList.RemoveElementAt(m_AdaptorList.GetNumberOfElements() - 1);
}

void QuibInterfaceFacadeConcrete::UpdateAll(int32_t state, bool rising) {
    // Registration runs script-visible work (a service's Initialize or
    // Terminate); the count is read each time so that a list changed
    // underneath is never walked past its end.
    for (uint32_t i = 0; i < m_AdaptorList.GetNumberOfElements(); ++i) {
        if (BaseOnlineAdaptor* adaptor = GetAdaptorAt(i)) adaptor->UpdateRegistration(state, rising);
    }
}

void QuibInterfaceFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (newState == Quib::QUIB_STATE_DISCONNECTED) {
        for (uint32_t i = 0; i < m_AdaptorList.GetNumberOfElements(); ++i) {
            BaseOnlineAdaptor* adaptor = GetAdaptorAt(i);
            if (adaptor == nullptr) continue;
            // A disconnect takes each adaptor through a full cycle: down to DISCONNECTED, down to
            // NONE, then up to DISCONNECTED again. This happens whatever the old state was, and
            // one adaptor finishes all three steps before the next begins.
            adaptor->UpdateRegistration(Quib::QUIB_STATE_DISCONNECTED, false);
            adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
            adaptor->UpdateRegistration(Quib::QUIB_STATE_DISCONNECTED, true);
        }
    } else if (oldState > newState) {
        // A fall from state 3 to 1 updates the adaptors here with 1 and rising false; StateChanged
        // then ignores it, because 3 < 1 does not hold.
        UpdateAll(newState, false);
    }
}

void QuibInterfaceFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    // Handles rises only: going from 1 to 3 updates every adaptor with 3 and rising true. Equal
    // states do nothing.
    if (oldState < newState) UpdateAll(newState, true);
}

void QuibInterfaceFacadeConcrete::CallScriptEvent(const char* adaptorName, const char* eventName,
                                                  const char* parameter, const char* identifier) {
    // The listener comes before the target check, so it hears events even when no target is set.
    // It gets empty strings in place of nulls and does not receive the identifier, while the
    // target below gets the pointers as they came.
    if (m_pfnEventListener != nullptr)
        m_pfnEventListener(m_pEventListenerContext, adaptorName != nullptr ? adaptorName : "",
                           eventName != nullptr ? eventName : "", parameter != nullptr ? parameter : "");
    if (!QUIB_CHECK_AS(m_pAnimationTarget != NULL, "m_pAnimationTarget != NULL",
                       "Trying to call script callback functions before the animation target is registered")) {
        return;
    }
    m_pAnimationTarget->CallFunctionWithStrings("processEventCallback", nullptr, 0, "_global.gKelo", 4, adaptorName,
                                                eventName, parameter, identifier);
}

// The service getters return addresses of members, so the pointers are never null and stay valid
// only until DestroyInstance.
ILobbyList* QuibInterfaceFacadeConcrete::GetLobbyListService() { return &m_LobbyList; }
ILobbyRoom* QuibInterfaceFacadeConcrete::GetLobbyRoomService() { return &m_LobbyRoom; }
IOnlineSettings* QuibInterfaceFacadeConcrete::GetOnlineSettingsService() { return &m_OnlineSettings; }
ILogin* QuibInterfaceFacadeConcrete::GetLoginService() { return &m_Login; }
ILeaderboard* QuibInterfaceFacadeConcrete::GetLeaderboardService() { return &m_Leaderboard; }
IMatchup* QuibInterfaceFacadeConcrete::GetMatchupService() { return &m_Matchup; }
IGameSetup* QuibInterfaceFacadeConcrete::GetGameSetupService() { return &m_GameSetup; }
IGeneral* QuibInterfaceFacadeConcrete::GetGeneralService() { return &m_General; }
IUser* QuibInterfaceFacadeConcrete::GetUserService() { return &m_User; }
IWebOffer* QuibInterfaceFacadeConcrete::GetWebOfferService() { return &m_WebOffer; }
IWebOffer* QuibInterfaceFacadeConcrete::GetSecondWebOfferService() { return &m_SecondWebOffer; }
IInvite* QuibInterfaceFacadeConcrete::GetInviteService() { return &m_Invite; }
IActionPopup* QuibInterfaceFacadeConcrete::GetActionPopupService() { return &m_ActionPopup; }
ITicker* QuibInterfaceFacadeConcrete::GetTickerService() { return &m_Ticker; }
ILog* QuibInterfaceFacadeConcrete::GetLogService() { return &m_Log; }
INetResource* QuibInterfaceFacadeConcrete::GetNetResourceService() { return &m_NetResource; }
IFriends* QuibInterfaceFacadeConcrete::GetFriendsService() { return &m_Friends; }
void QuibInterfaceFacadeConcrete::RegisterWebMediaFactory(WebMediaFactory* factory) {
    m_WebMediaManager.AddFactory(factory);
}
WebMediaManager* QuibInterfaceFacadeConcrete::GetWebMediaManager() { return &m_WebMediaManager; }
