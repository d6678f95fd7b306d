// The net radio's SDK facade; see net_radio_facade_concrete.h.
#include "quib/extensions/netradio/net_radio_facade_concrete.h"

#include "pellnet/pellnet_api.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/extensions/netradio/net_radio_module.h"
#include "quib/extensions/netradio/net_radio_strategy.h"

namespace Quib {
namespace {

const char* PersistenceName(int32_t persistence) {
    switch (persistence) {
        case MODULE_PERSISTENT: return "MODULE_PERSISTENT";
        case MODULE_SUSPENDED: return "MODULE_SUSPENDED";
        default: return "<invalid>";
    }
}

const char* FlagText(GameParamBool value) {
    if (!GameParam::Valid(value)) return "<not set>";
    return value != 0 ? "true" : "false";
}

}  // namespace

void NetRadioFacadeConcrete::CreateFacade() {
    QUIB_CHECK_AS(s_pInstance == nullptr, "NetRadioFacadeConcrete::GetInstance() == NULL",
                  "Can't create an instance when one exists.");
    new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) NetRadioFacadeConcrete();
}

void NetRadioFacadeConcrete::DestroyFacade() {
    if (!QUIB_CHECK_AS(s_pInstance != nullptr, "NetRadioFacadeConcrete::GetInstance() != NULL",
                       "Can't destroy an instance that doesn't exist."))
        return;
    delete s_pInstance;
}

NetRadioFacadeConcrete* NetRadioFacadeConcrete::GetInstance() {
    QUIB_CHECK_AS(s_pInstance != nullptr, "NetRadioFacadeConcrete::GetInstance() != NULL",
                  "Instance of NetRadioFacade has not been created.");
    return s_pInstance;
}

NetRadioFacadeConcrete::NetRadioFacadeConcrete() {
    QUIB_CHECK_AS(s_pInstance == nullptr, "s_pInstance == NULL", "Singleton being constructed when it already exists.");
    s_pInstance = this;
    if (NetRadioGameFacade* game = NetRadioGameFacade::GetInstance()) game->FillNetRadioGameParameters(m_GameParameters);
    PrintAndValidateParameters();
    Facade* facade = Facade::GetInstance();
    facade->AddStateObserver(this);
    if (NewsFileCollection* files = facade->GetTickerFileCollection())
        files->Register(PELL_FOURCC('n', 'e', 't', 'r'), "quib_netradio.cfg");
}

NetRadioFacadeConcrete::~NetRadioFacadeConcrete() {
    QUIB_CHECK_AS(s_pInstance == this, "s_pInstance == this",
                  "Singleton being destructed when it isn't the singleton instance.");
    if (Facade::IsQuibAvailable()) Facade::GetInstance()->RemoveStateObserver(this);
    if (s_pInstance == this) s_pInstance = nullptr;
    m_pModule = nullptr;
}

void NetRadioFacadeConcrete::PrintAndValidateParameters() {
    const NetRadioGameParameters& p = m_GameParameters;
    PrintText("\nPrinting NetRadioGameParameters:");
    PrintText("\t %-50s = [%s]", "m_eModulePersistenceNetRadio", PersistenceName(p.m_eModulePersistenceNetRadio));
    PrintText("\t %-50s = [%s]", "m_bUseStream", FlagText(p.m_bUseStream));
    QUIB_CHECK_AS(GameParam::Valid(p.m_eModulePersistenceNetRadio), "GameParam::Valid(m_eModulePersistenceNetRadio)",
                  "%s: [%s] not set", "NetRadioGameParameters", "m_eModulePersistenceNetRadio");
    QUIB_CHECK_AS(GameParam::Valid(p.m_bUseStream), "GameParam::Valid(m_bUseStream)", "%s: [%s] not set",
                  "NetRadioGameParameters", "m_bUseStream");
}

NetRadioModule* NetRadioFacadeConcrete::GetNetRadioModule() { return m_pModule; }
NetRadioModule* NetRadioFacadeConcrete::GetNetRadioModuleConcrete() { return m_pModule; }

void NetRadioFacadeConcrete::ReleaseNetRadioModule() {
    if (m_pModule != nullptr) m_pModule = nullptr;
}

void NetRadioFacadeConcrete::CreateModule() {
    m_pModule = AutoRelease(new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) NetRadioModule());
}

void NetRadioFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    const bool persistent = m_GameParameters.m_eModulePersistenceNetRadio == MODULE_PERSISTENT;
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
    if (persistent && oldState < QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_SUSPENDED) CreateModule();
    if (oldState <= QUIB_STATE_UNSUSPENDING && newState >= QUIB_STATE_PASSIVE) {
        if (!persistent || m_pModule == nullptr) CreateModule();
        if (m_pModule != nullptr) m_pModule->Configure();
    }
    if (newState < QUIB_STATE_CONNECTED_TO_ISP) m_uLastDownloadTime = 0;
}

}  // namespace Quib
