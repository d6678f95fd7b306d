// CGeneral: server configuration values, server translation of texts, the
// local user's name and user-name comparison for the screens, and the
// SDK-wide events: disconnection with its reason, network activity,
// suspension and return of the online session, the HUD opening and
// closing. It observes the SDK while initialised.
#pragma once

#include <cstdint>

#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/core/state/quib_state.h"
#include "quib/core/text/text_localize.h"
#include "quibinterface/common/adaptors/i_general.h"

class CGeneral final : public IGeneral,
                       public Quib::DisconnectObserver,
                       public Quib::NetworkActivityObserver,
                       public Quib::QuibStateChangeObserver,
                       public Quib::TextLocalizeCallback,
                       public Quib::HudObserver {
  public:
    static constexpr uint32_t kConfigTextSize = 256;
    static constexpr uint32_t kTranslationSize = 1024;
    static constexpr uint32_t kLocalizeKeySize = 64;

    CGeneral() = default;
    ~CGeneral() override;

    void Terminate() override;
    void Initialize() override;
    void GetServerConfigString(const char* key, const char* defaultText, ISetDataValue* out) override;
    void GetServerConfigNumber(const char* key, int32_t defaultValue, ISetDataValue* out) override;
    void ServerLocalizeText(IGetStringVector* texts, const char* language, int32_t dictionarySize) override;
    void GetServerLocalizeTextResults(const char* text, const char* defaultText, ISetDataValue* out) override;
    void ClearServerLocalizeTextResults() override;
    const char* GetLocalUserName() override;
    bool IsSameUser(const char* name1, const char* name2) override;
    void ShowPlayerReview(const char* userName) override;

    void QuibDisconnected(int32_t reason) override;
    void NetworkActivityStart() override;
    void NetworkActivityEnd() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;
    void LocalizeSuccess(Quib::Dictionary* dictionary) override;
    void LocalizeFailure(bool cancelled) override;
    void HudOpened() override;
    void HudClosed() override;

    // The host may switch the disconnect events on; they are on from the start.
    static void SetDisconnectEventsEnabled(bool enabled) { s_bDisconnectEventsEnabled = enabled; }

    bool IsInitialized() const { return m_bInitialized; }

  private:
    void CancelLocalization();

    static inline bool s_bDisconnectEventsEnabled = true;

    bool m_bInitialized = false;
    Quib::RefPtr<Quib::Operation> m_pLocalizeOperation;
    Quib::RefPtr<Quib::Dictionary> m_pLocalizeResults;
};
