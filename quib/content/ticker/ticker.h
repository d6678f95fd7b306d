// The news ticker. TickerConcrete lives in the Suspended module group and
// starts working when the SDK reaches Unsuspending: it creates the user's
// three ticker settings, connects to the ticker server once the settings are
// loaded (retrying every five seconds), then polls it for messages, keeps
// the newest ones for the screens and tells its observers. Categories are
// bits of a 64-bit set; the filter that goes to the server is the user's
// choice, limited by what the server offers and the configuration's ignore
// list. Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/tickerapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/container/memory_pool.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observable.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_string.h"
#include "quib/core/state/quib_state.h"
#include "quib/core/text/string_concrete.h"
#include "quib/core/util/quib_colour.h"

namespace Quib {

class TickerMessageSection : public Base {
  public:
    virtual QuibColour* GetColour() = 0;
    virtual const char* GetText() = 0;
};

class TickerMessageSectionConcrete final : public TickerMessageSection {
  public:
    TickerMessageSectionConcrete(QuibColour* colour, const char* text, MemoryStrategy* memory);
    QuibColour* GetColour() override { return m_pColour; }
    const char* GetText() override { return m_pText->GetString(); }

  private:
    RefPtr<StringConcrete> m_pText;
    RefPtr<QuibColour> m_pColour;
};

class TickerMessage : public Base {
  public:
    // The message's categories: two 32-bit words, the low one first.
    virtual const uint32_t* GetKind() = 0;
    virtual int32_t GetWordB() = 0;
    virtual int32_t GetByteC() = 0;
    virtual int32_t GetWordA() = 0;
    virtual List<TickerMessageSection>* GetSections() = 0;
    virtual void AddSection(QuibColour* colour, const char* text) = 0;
};

class TickerMessageConcrete final : public TickerMessage {
  public:
    static constexpr uint32_t SECTION_CAPACITY = 10;

    TickerMessageConcrete(const uint32_t kind[2], int32_t wordA, int32_t wordB, int32_t byteC, MemoryStrategy* memory);
    const uint32_t* GetKind() override { return m_aKind; }
    int32_t GetWordB() override { return m_iWordB; }
    int32_t GetByteC() override { return m_iByteC; }
    int32_t GetWordA() override { return m_iWordA; }
    List<TickerMessageSection>* GetSections() override { return m_pSections; }
    // An eleventh section is reported by the full list and dropped.
    void AddSection(QuibColour* colour, const char* text) override;

  private:
    uint32_t m_aKind[2];
    int32_t m_iWordA;
    int32_t m_iWordB;
    int32_t m_iByteC;
    RefPtr<List<TickerMessageSection>> m_pSections;
    MemoryStrategy* m_pMemory;
};

// One row of the category choice the screens show: a heading (type 0) or an
// option (type 1) with its bit. The keys are localised by the screens.
class TickerFilterOption final : public Base {
  public:
    TickerFilterOption(int32_t type, int32_t bit, const char* nameKey, const char* helpKey)
        : m_iType(type), m_iBit(bit), m_strNameKey(nameKey), m_strHelpKey(helpKey) {}
    int32_t GetType() const { return m_iType; }
    int32_t GetBit() const { return m_iBit; }
    const char* GetNameKey() const { return m_strNameKey; }
    const char* GetHelpKey() const { return m_strHelpKey; }

  private:
    int32_t m_iType;
    int32_t m_iBit;
    const char* m_strNameKey;  // static texts
    const char* m_strHelpKey;
};

class TickerObserver {
  public:
    virtual void MessageReceived(List<TickerMessage>* messages) = 0;
    virtual ~TickerObserver() = default;
};

class Ticker : public Module {
  public:
    static constexpr uint32_t OBSERVER_CAPACITY = 2;
    explicit Ticker(MemoryStrategy* memory) : m_Observers(OBSERVER_CAPACITY, memory) {}

    virtual TickerMessage* CreateMessage(const uint32_t kind[2], int32_t wordA, int32_t wordB, int32_t byteC) = 0;
    virtual void AddLocalMessage(TickerMessage* message) = 0;
    virtual void RemoveMessage(TickerMessage* message) = 0;
    virtual List<TickerMessage>* GetMessages() = 0;
    virtual List<TickerFilterOption>* GetFilterOptions() = 0;
    virtual void SetFilterOption(int32_t bit) = 0;
    virtual void ClearFilterOption(int32_t bit) = 0;
    virtual bool IsFilterOptionSet(int32_t bit) = 0;
    virtual bool AreFilterOptionsAvailable() = 0;

    void AddObserver(TickerObserver* observer) { m_Observers.AddObserver(observer); }
    void RemoveObserver(TickerObserver* observer) { m_Observers.RemoveObserver(observer); }

  protected:
    ObserverList<TickerObserver> m_Observers;
};

class TickerConcrete final : public Ticker,
                             public SettingObserver,
                             public ProcessObserver,
                             public QuibStateChangeObserver {
  public:
    static constexpr uint32_t FILTER_OPTION_CAPACITY = 64;
    static constexpr uint32_t FILTER_TABLE_ROWS = 52;
    static constexpr int32_t RECONNECT_DELAY_MS = 5000;
    static constexpr int32_t FRIENDS_BIT = 63;

    explicit TickerConcrete(MemoryStrategy* memory);
    ~TickerConcrete() override;

    TickerMessage* CreateMessage(const uint32_t kind[2], int32_t wordA, int32_t wordB, int32_t byteC) override;
    void AddLocalMessage(TickerMessage* message) override;
    void RemoveMessage(TickerMessage* message) override;
    List<TickerMessage>* GetMessages() override { return m_pMessages; }
    List<TickerFilterOption>* GetFilterOptions() override { return m_pFilterOptions; }
    void SetFilterOption(int32_t bit) override;
    void ClearFilterOption(int32_t bit) override;
    bool IsFilterOptionSet(int32_t bit) override;
    bool AreFilterOptionsAvailable() override { return m_bConnected; }

    void SettingEvent(Setting* setting, int32_t type) override;
    void ProcessComplete() override;
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;

    const TickerFilterT& GetFilter() const { return m_Filter; }
    const TickerFilterT& GetIgnoreSet() const { return m_Ignore; }
    const TickerIdentT& GetIdentity() const { return m_Identity; }
    bool IsConnected() const { return m_bConnected; }

    // The handle the lobby glue puts the buddies' messages into.
    TickerApiRefT* GetTickerApi() const { return m_pTickerAPI; }

    // "name|QUIB_HAS_SIGNED_IN" or "name|QUIB_HAS_SIGNED_OUT": the buddy
    // status text the lobby glue shows (its localization hook).
    static void FormatBuddyStatus(const char* name, int32_t signedIn, char* out, int32_t size);
    // The identity's locality: language letters lowered, country letters
    // raised, the first language letter in the top byte.
    static uint32_t PackLocality(const char language[2], const char country[2]);
    // The log text of a connect error.
    static const char* GetErrorText(int32_t error);

  private:
    void Start();
    void CreateSettings();
    void RemoveSettings();
    bool AttemptConnection();
    void RefreshFilterOptions();
    void ApplyFilter();
    bool ReadFilterSetting(TickerFilterT* set);
    void WriteFilterSetting(const TickerFilterT& set);
    void AddFilterOption(uint32_t row);
    void Notify(List<TickerMessage>* messages);

    DebugClient m_DebugClient{"TickerModule"};
    MemoryStrategy* m_pMemory;
    TickerApiRefT* m_pTickerAPI = nullptr;
    TickerIdentT m_Identity{};
    int32_t m_iReconnectTime = 0;
    RefPtr<List<TickerMessage>> m_pMessages;
    uint32_t m_uMaxMessages = 0;
    RefPtr<List<TickerFilterOption>> m_pFilterOptions;
    TickerFilterT m_Filter{};
    TickerFilterT m_Ignore{};
    TickerFilterT m_ServerSet{};
    int32_t m_iNextQuery = 0;
    bool m_bConnected = false;
    bool m_bSettingsLoaded = false;
    bool m_bIdentityDirty = false;
    bool m_bStarted = false;
    bool m_bProcessing = false;  // registered for frames
    RefPtr<SettingIntegerConcrete> m_pFriendSetting;
    RefPtr<SettingIntegerConcrete> m_pSportSetting;
    RefPtr<SettingStringConcrete> m_pFilterSetting;
    MemoryPool m_OptionPool;
};

// Installs the Suspended group's factory of the ticker.
void InstallTickerModules();

}  // namespace Quib
