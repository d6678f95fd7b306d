// The net radio's SDK facade; see net_radio_facade_concrete.h.
#include "quib/extensions/netradio/net_radio_facade_concrete.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/extensions/common/extension_facade_singleton.h"
#include "quib/extensions/common/extension_game_params.h"
#include "quib/extensions/netradio/net_radio_module.h"
#include "quib/extensions/netradio/net_radio_strategy.h"

namespace Quib {
namespace {

// Ties the net radio module's lifetime to the SDK state. The constructor publishes the instance,
// lets the host fill the parameters, prints and validates them, and then starts observing state
// changes. StateChanging handles the way down, before the state drops, and StateChanged the way
// up, after it has risen; both choose by the persistence parameter whether the module is replaced
// or kept.
const char* PersistenceName(int32_t persistence) {
    switch (persistence) {
        case MODULE_PERSISTENT: return "MODULE_PERSISTENT";
        case MODULE_SUSPENDED: return "MODULE_SUSPENDED";
        default: return "<invalid>";
    }
}

}  // namespace

void NetRadioFacadeConcrete::CreateFacade() {
    CreateExtensionFacade<NetRadioFacadeConcrete>(s_pInstance, "NetRadioFacadeConcrete", __FILE__, __LINE__);
}

void NetRadioFacadeConcrete::DestroyFacade() { DestroyExtensionFacade(s_pInstance, "NetRadioFacadeConcrete"); }

NetRadioFacadeConcrete* NetRadioFacadeConcrete::GetInstance() {
    return GetExtensionFacade(s_pInstance, "NetRadioFacadeConcrete", "NetRadioFacade");
}

NetRadioFacadeConcrete::NetRadioFacadeConcrete() {
    CheckSingletonConstruct(s_pInstance);
    // Published before the host is called, so host code that asks for the facade while filling the
    // parameters finds it.
    s_pInstance = this;
    // Without a host facade the defaults stand: MODULE_SUSPENDED and no streaming.
    if (NetRadioGameFacade* game = NetRadioGameFacade::GetInstance()) game->FillNetRadioGameParameters(m_GameParameters);
    PrintAndValidateParameters();
    Facade* facade = Facade::GetInstance();
    facade->AddStateObserver(this);
    if (NewsFileCollection* files = facade->GetTickerFileCollection())
        files->Register(PELL_FOURCC('n', 'e', 't', 'r'), "quib_netradio.cfg");
}

NetRadioFacadeConcrete::~NetRadioFacadeConcrete() {
    CheckSingletonDestruct(s_pInstance, this);
    if (Facade::IsQuibAvailable()) Facade::GetInstance()->RemoveStateObserver(this);
    // Cleared before the module is let go: a module destroyed by the next line then finds no
    // facade and skips the clean-up that depends on its persistence.
    if (s_pInstance == this) s_pInstance = nullptr;
    m_pModule = nullptr;
}

void NetRadioFacadeConcrete::PrintAndValidateParameters() {
    // The macros below take bare names, so locals named like the fields stand in for the members.
    const int32_t m_eModulePersistenceNetRadio = m_GameParameters.m_eModulePersistenceNetRadio;
    const GameParamBool m_bUseStream = m_GameParameters.m_bUseStream;
    PrintGameParamHeading("NetRadioGameParameters");
    // The persistence prints by name.
    PrintText("	 %-50s = [%s]", "m_eModulePersistenceNetRadio", PersistenceName(m_eModulePersistenceNetRadio));
    QUIB_PRINT_GAME_PARAM(m_bUseStream);
    QUIB_VALIDATE_GAME_PARAM("NetRadioGameParameters", m_eModulePersistenceNetRadio);
    QUIB_VALIDATE_GAME_PARAM("NetRadioGameParameters", m_bUseStream);
}

NetRadioModule* NetRadioFacadeConcrete::GetNetRadioModule() { return m_pModule; }
NetRadioModule* NetRadioFacadeConcrete::GetNetRadioModuleConcrete() { return m_pModule; }

void NetRadioFacadeConcrete::ReleaseNetRadioModule() {
    // Gives up the facade's own reference; a module held elsewhere lives on.
    if (m_pModule != nullptr) m_pModule = nullptr;
}

void NetRadioFacadeConcrete::CreateModule() {
    m_pModule = AutoRelease(new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) NetRadioModule());
}

void NetRadioFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    const bool persistent = m_GameParameters.m_eModulePersistenceNetRadio == MODULE_PERSISTENT;
    // Tested first so that a fall through both thresholds at once releases the module whatever its
    // persistence.
    if (oldState >= QUIB_STATE_SUSPENDED && newState < QUIB_STATE_SUSPENDED) {
        ReleaseNetRadioModule();
    } else if (oldState >= QUIB_STATE_UNSUSPENDING && newState < QUIB_STATE_UNSUSPENDING) {
        if (!persistent)
            ReleaseNetRadioModule();
        else if (m_pModule != nullptr)
            m_pModule->Suspend();
    }
}

void NetRadioFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    const bool persistent = m_GameParameters.m_eModulePersistenceNetRadio == MODULE_PERSISTENT;
    // The two steps up are separate tests, so a jump from below Suspended straight to Passive
    // creates the persistent module here and configures it below.
    if (persistent && oldState < QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_SUSPENDED) CreateModule();
    if (oldState <= QUIB_STATE_UNSUSPENDING && newState >= QUIB_STATE_PASSIVE) {
        // A persistent module is normally reused, but is made anew if it was released in between.
        if (!persistent || m_pModule == nullptr) CreateModule();
        if (m_pModule != nullptr) m_pModule->Configure();
    }
    // Once the connection is lost the last hand-over no longer counts, so the next module need not
    // wait out the period.
    if (newState < QUIB_STATE_CONNECTED_TO_ISP) m_uLastDownloadTime = 0;
}

}  // namespace Quib
