// The setting manager, its default settings and its lobby-setup
// participants; see setting_manager.h.
#include "quib/core/settings/setting_manager.h"

#include <initializer_list>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/setting_strategy.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/settings/setting_manager_link.h"
#include "quib/core/text/string_concrete.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Keeps the list of settings, creates the built-in ones and moves values between them, the lobby
// storage and dictionary snapshots. During lobby setup, one participant runs the storage's load
// and then has the manager copy the stored values into the settings; the other fetches the quick
// messages and makes them defaults of the QMSG settings. Integer settings add themselves through
// the global manager pointer, so it must be set before CreateDefaultSettings runs. Saving first
// copies persistent values into the storage and then starts a single save operation.
SettingManagerConcrete* gSettingManager = nullptr;

constexpr int32_t kOffOn[] = {0, 1};
constexpr int32_t kPersistent = 1;
constexpr int32_t kIntegerTag = 32;
constexpr uint32_t kEmailCapacity = 50;
constexpr uint32_t kQuickMessageCapacity = 192;
constexpr uint32_t kQuickMessageLength = 64;
// One more than kQuickMessageCapacity, so a text of 192 characters still fits with its terminator.
constexpr uint32_t kQuickMessageReadSize = 193;

// The list gets this capacity in the manager's constructor, so the game parameters must already
// hold the number of additional settings by then. Without parameters there is room for the
// built-in ones alone.
uint32_t ListCapacity() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return (parameters != nullptr ? parameters->m_Client.m_uSettingsParametersAdditionalSettings : 0) +
           SettingManagerConcrete::kBaseSettingCount;
}

// Index 0 gives QMSG0. Creation, removal and the lookup in the server's reply share this function,
// because the name is what links a setting to its text in the reply.
void QuickMessageKey(char* key, size_t size, uint32_t index) { Snprintf(key, size, "%s%d", "QMSG", int(index)); }

// Runs the storage's load for the lobby setup.
class StorageParticipant final : public LobbySetupParticipant, public LobbySettingStorageCallback {
  public:
    StorageParticipant(SettingManagerConcrete* manager, LobbySettingStorage* storage)
        : m_pManager(manager), m_pStorage(storage) {}
    // A load still out when a failed setup drops this step would report to it
    // after it is gone.
    ~StorageParticipant() override {
        // The local reference keeps the operation alive through Cancel after the member has let go
        // of it.
        RefPtr<Operation> pending = m_pOperation;
        m_pOperation = nullptr;
        if (pending != nullptr) pending->Cancel();
    }

    Operation* Start(LobbySetupCallback* callback) override {
        // Null tells the caller that there is nothing to wait for: the load has already completed
        // once, or there is no storage.
        if (m_bFinished || m_pStorage == nullptr) return nullptr;
        QUIB_CHECK_AS(m_pCallback == nullptr, "m_pLobbySetupCallback == NULL", "Storage LobbySetup start unexpected.");
        QUIB_CHECK_AS(m_pOperation == nullptr, "m_pLobbySetupOperation == NULL", "Storage LobbySetup start unexpected.");
        m_pCallback = callback;
        // Kept so that the completion can be matched to this load; a report for another operation
        // is refused.
        m_pOperation = m_pStorage->Load(this);
        return m_pOperation;
    }

    // The error is ignored: setup hears of success either way, so a failed load does not fail the
    // setup, and the settings are still told that they were loaded.
    void LobbySettingStorageComplete(Operation* operation, int32_t) override {
        if (!QUIB_CHECK_AS(operation == m_pOperation && m_pCallback != nullptr, "false",
                           "Storage LobbySetup operation result not expected."))
            return;
        // The callback may drop the last outside reference to this participant, yet m_pManager is
        // still read after it returns.
        RefPtr<Base> keep = static_cast<LobbySetupParticipant*>(this);
        LobbySetupCallback* callback = m_pCallback;
        // All state is settled before the callback runs, so a Start made from inside it finds the
        // step finished and returns null.
        m_pCallback = nullptr;
        m_pOperation = nullptr;
        m_bFinished = true;
        callback->LobbySetupStrategyComplete(operation, true);
        // Runs after the setup callback, so code called from that callback does not see the stored
        // values yet.
        m_pManager->LoadStoredSettings();
    }

  private:
    SettingManagerConcrete* m_pManager;
    LobbySettingStorage* m_pStorage;
    OperationTargetLink<LobbySetupCallback> m_pCallback{nullptr, nullptr};
    RefPtr<Operation> m_pOperation;
    bool m_bFinished = false;
};

// Fetches the server's quick messages for the lobby setup.
class QuickMessageParticipant final : public LobbySetupParticipant, public QuickMessageCallback {
  public:
    explicit QuickMessageParticipant(SettingManagerConcrete* manager) : m_pManager(manager) {}

    Operation* Start(LobbySetupCallback* callback) override {
        if (m_bFinished) return nullptr;
        QUIB_CHECK_AS(m_pCallback == nullptr, "m_pLobbySetupCallback == NULL", "QuickMessage start unexpected.");
        QUIB_CHECK_AS(m_pRequest == nullptr, "m_pLobbySetupOperation == NULL", "QuickMessage start unexpected.");
        m_pCallback = callback;
        MemoryStrategy* strategy = GetDefaultMemoryStrategy();
        m_pRequest = AutoRelease(new (__FILE__, __LINE__, 0, strategy) QuickMessageOperation(this));
        // The first send creates the operation, so GetOperation has to be read after this call.
        m_pRequest->Start(strategy);
        return m_pRequest->GetOperation();
    }

    // A failed request arrives here as null text. The step still finishes and reports success, so
    // setup goes on with the defaults the settings already have, and the request is not repeated
    // by a later Start.
    void QuickMessageResult(const char* text) override {
        RefPtr<Base> keep = static_cast<LobbySetupParticipant*>(this);
        m_bFinished = true;
        // Set before the callback, so the new defaults are in place when setup hears of the
        // completion.
        m_pManager->SetQuickMessageDefaults(text);
        if (m_pCallback != nullptr) {
            LobbySetupCallback* callback = m_pCallback;
            m_pCallback = nullptr;
            callback->LobbySetupStrategyComplete(m_pRequest != nullptr ? m_pRequest->GetOperation() : nullptr, true);
        }
        // Released last, because this method is called from within the request and the callback
        // above is given the request's operation.
        m_pRequest = nullptr;
    }

  private:
    SettingManagerConcrete* m_pManager;
    OperationTargetLink<LobbySetupCallback> m_pCallback{nullptr, nullptr};
    RefPtr<QuickMessageOperation> m_pRequest;
    bool m_bFinished = false;
};

}  // namespace

void SetSettingManagerInstance(SettingManagerConcrete* manager) { gSettingManager = manager; }
SettingManagerConcrete* GetSettingManagerInstance() { return gSettingManager; }

void AddSettingToManager(Setting* setting) {
    if (QUIB_CHECK(gSettingManager != NULL, kNullObjectMessage)) gSettingManager->AddSetting(setting);
}

SettingManagerConcrete::SettingManagerConcrete(LobbySettingStorage* storage)
    : m_pStorage(storage), m_SettingList(ListCapacity(), GetDefaultMemoryStrategy()) {
    MemoryStrategy* strategy = GetDefaultMemoryStrategy();
    // Both participants hold the manager as a plain pointer, so it must outlive a setup step that
    // is still running.
    m_pStorageParticipant = new (__FILE__, __LINE__, 0, strategy) StorageParticipant(this, storage);
    m_pQuickMessageParticipant = new (__FILE__, __LINE__, 0, strategy) QuickMessageParticipant(this);
}

SettingManagerConcrete::~SettingManagerConcrete() {
    // Names the leftovers before the check reports them. The list is expected to be empty by now,
    // through DestroyDefaultSettings and the removal of whatever else was added.
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i)
        PrintText("SETTINGS REMAINING: [%s]", m_SettingList.GetElementAt(i)->GetIdentifier());
    QUIB_CHECK_AS(m_SettingList.GetNumberOfElements() == 0, "m_SettingList.GetNumberOfElements() == 0",
                  "Setting manager still has settings inside it!");
    // The comparison keeps an older manager from clearing the pointer of one installed after it.
    if (gSettingManager == this) gSettingManager = nullptr;
}

void SettingManagerConcrete::AddSetting(Setting* setting) {
    if (!QUIB_CHECK_AS(setting != NULL, "NULL != pSetting", "Adding NULL setting.")) return;
    // The first setting with a name stays and the newcomer is refused. Identifiers are cut to 15
    // characters, so two longer names that share their first 15 count as duplicates.
    if (!QUIB_CHECK_AS(GetSetting(setting->GetIdentifier()) == nullptr, "0",
                       "Adding a setting with duplicate identifier."))
        return;
    m_SettingList.AddElement(setting);
}

Setting* SettingManagerConcrete::GetSetting(const char* identifier) {
    if (!QUIB_CHECK_AS(identifier != NULL, "strIdentifier != NULL", "Getting setting with NULL identifier."))
        return nullptr;
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        Setting* setting = m_SettingList.GetElementAt(i);
        if (StringCompare(setting->GetIdentifier(), identifier) == 0) return setting;
    }
    return nullptr;
}

void SettingManagerConcrete::RemoveSetting(const char* identifier) {
    if (!QUIB_CHECK_AS(identifier != NULL, "strIdentifier != NULL", "Removing setting with NULL identifier."))
        return;
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        if (StringCompare(m_SettingList.GetElementAt(i)->GetIdentifier(), identifier) == 0) {
            // The remaining settings may change order, which does no harm since they are found by
            // identifier. The loop must end here, because index i may now belong to another
            // setting.
            m_SettingList.RemoveElementAtUnordered(i);
            return;
        }
    }
}

Operation* SettingManagerConcrete::SaveSettings(SettingSaveCallback* callback) {
    if (!QUIB_CHECK_AS(callback != NULL, "NULL != pCallback", "SettingManager operation callback is NULL."))
        return nullptr;
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        Setting* setting = m_SettingList.GetElementAt(i);
        // The storage has to hold every persistent value before Save is called below.
        if (setting->IsPersistent() && m_pStorage != nullptr) m_pStorage->SetSetting(setting);
        const int32_t type = setting->GetType();
        // Non-persistent settings get the event too. It goes out before the save operation starts,
        // so it does not mean that the server has accepted the values.
        if (type == SETTING_TYPE_STRING || type == SETTING_TYPE_INTEGER)
            setting->Notify(SETTING_EVENT_SAVED);
        else
            QUIB_FAIL("false", "SaveSettings setting (%s) type invalid.", setting->GetIdentifier());
    }
    // Without a storage the caller gets null and must not wait for the callback.
    return m_pStorage != nullptr ? m_pStorage->Save(callback) : nullptr;
}

Dictionary* SettingManagerConcrete::GetSnapshot() {
    MemoryStrategy* strategy = GetDefaultMemoryStrategy();
    // The snapshot is collected in a scratch dictionary of fixed capacity and then merged into a
    // result created with the size the scratch one reports. It covers all settings in the list,
    // persistent or not.
    DictionaryConcrete snapshot(kSnapshotSize, strategy);
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        Setting* setting = m_SettingList.GetElementAt(i);
        if (setting->GetType() == SETTING_TYPE_STRING)
            snapshot.SetString(setting->GetIdentifier(), static_cast<SettingString*>(setting)->GetValue());
        else if (setting->GetType() == SETTING_TYPE_INTEGER)
            snapshot.SetInteger(setting->GetIdentifier(), static_cast<SettingInteger*>(setting)->GetValue());
        else
            QUIB_FAIL("false", "GetSnapshot setting (%s) type invalid.", setting->GetIdentifier());
    }
    DictionaryConcrete* result = DictionaryConcrete::Create(snapshot.GetSize(), strategy);
    if (result != nullptr) result->Merge(&snapshot);
    return result;
}

void SettingManagerConcrete::RestoreSnapshot(Dictionary* dictionary, bool) {
    if (!QUIB_CHECK_AS(dictionary != NULL, "NULL != pDictionary", "RestoreSnaphot dictionary is NULL.")) return;
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        // SetValue notifies observers, and one of them may remove the setting from the manager;
        // the reference keeps it and its identifier valid for this pass.
        RefPtr<Setting> setting = m_SettingList.GetElementAt(i);
        const char* identifier = setting->GetIdentifier();
        // A missing key is reported but does not stop the restore: the fallbacks below are 0 for
        // an integer and an empty text for a string.
        QUIB_CHECK_AS(dictionary->KeyExists(identifier), "pDictionary->KeyExists(strIdentifier)",
                      "RestoreSnaphot dictionary is missing (%s).", identifier);
        if (setting->GetType() == SETTING_TYPE_INTEGER) {
            static_cast<SettingInteger*>(setting.Get())->SetValue(dictionary->GetInteger(identifier, 0));
        } else if (setting->GetType() == SETTING_TYPE_STRING) {
            char text[kSnapshotTextSize];
            dictionary->GetString(identifier, "", text, sizeof text);
            static_cast<SettingString*>(setting.Get())->SetValue(text);
        } else {
            QUIB_FAIL("false", "RestoreSnapshot setting (%s) type invalid.", identifier);
        }
    }
}

// Compares from the side of the settings: the first difference ends it with false, while
// dictionary keys that belong to no setting go unnoticed. A missing key is compared as 0 or as an
// empty text.
bool SettingManagerConcrete::CompareSnapshot(Dictionary* dictionary) {
    if (!QUIB_CHECK_AS(dictionary != NULL, "NULL != pDictionary", "CompareSnaphot dictionary is NULL.")) return false;
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        Setting* setting = m_SettingList.GetElementAt(i);
        const char* identifier = setting->GetIdentifier();
        QUIB_CHECK_AS(dictionary->KeyExists(identifier), "pDictionary->KeyExists(strIdentifier)",
                      "CompareSnaphot dictionary is missing (%s).", identifier);
        if (setting->GetType() == SETTING_TYPE_INTEGER) {
            if (static_cast<SettingInteger*>(setting)->GetValue() != dictionary->GetInteger(identifier, 0))
                return false;
        } else if (setting->GetType() == SETTING_TYPE_STRING) {
            char text[kSnapshotTextSize];
            dictionary->GetString(identifier, "", text, sizeof text);
            if (StringCompare(static_cast<SettingString*>(setting)->GetValue(), text) != 0) return false;
        } else {
            QUIB_FAIL("false", "CompareSnapshot setting (%s) type invalid.", identifier);
        }
    }
    return true;
}

void SettingManagerConcrete::CreateDefaultSettings() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    // Used below as both the value and the default of SPM_VY, so the server's parameters decide
    // how it starts and what a reset returns to.
    const int32_t spam = parameters != nullptr ? int32_t(parameters->m_Server.m_bSettingsParametersVySpam) : 0;
    MemoryStrategy* strategy = GetDefaultMemoryStrategy();

    // The returned pointer can be dropped, since Create has already added the setting to the
    // manager.
    SettingIntegerConcrete::Create("SPM_VY", 2, 2, kOffOn, spam, spam, kPersistent, kIntegerTag);
    SettingIntegerConcrete::Create("SPM_PART", 2, 2, kOffOn, 0, 0, kPersistent, kIntegerTag);
    for (const char* name : {"EMAIL", "SMS"}) {
        SettingStringConcrete* setting = SettingStringConcrete::Create(name, kEmailCapacity, "", kPersistent,
                                                                       StringCompare(name, "SMS") == 0 ? 7 : 0);
        if (setting != nullptr)
            setting->SetValidator(new (__FILE__, __LINE__, 0, strategy) EmailValidator(kEmailCapacity));
    }
    SettingIntegerConcrete::Create("O_EGstat", 2, 2, kOffOn, 0, 0, kPersistent, kIntegerTag);
    for (uint32_t i = 0; i < kQuickMessageCount; ++i) {
        char key[8];
        QuickMessageKey(key, sizeof key, i);
        // The pointers are kept so that SetQuickMessageDefaults can reach these settings without a
        // search by name.
        m_apQuickMessages[i] =
            SettingStringConcrete::Create(key, kQuickMessageCapacity, kQuickMessageLength, "", kPersistent, 0);
    }
    SettingIntegerConcrete::Create("QMS_R1", 2, 2, kOffOn, 1, 1, kPersistent, kIntegerTag);
    SettingIntegerConcrete::Create("QMS_R2", 2, 2, kOffOn, 0, 0, kPersistent, kIntegerTag);
    SettingIntegerConcrete::Create("QMS_UR1", 2, 2, kOffOn, 1, 1, kPersistent, kIntegerTag);
    SettingIntegerConcrete::Create("QMS_UR2", 2, 2, kOffOn, 0, 0, kPersistent, kIntegerTag);

    // The host comes last, so the built-in names are already taken and a host setting that reuses
    // one is refused by AddSetting.
    if (SettingStrategy* host = GetSettingStrategy()) host->RegisterSettings();
}

void SettingManagerConcrete::DestroyDefaultSettings() {
    // Has to come before the removals, while GetSetting can still find the two by name. The cast
    // relies on CreateDefaultSettings having made both as string settings.
    for (const char* name : {"SMS", "EMAIL"})
        if (auto* setting = static_cast<SettingStringConcrete*>(GetSetting(name))) setting->SetValidator(nullptr);
    for (const char* name : {"O_EGstat", "SMS", "EMAIL", "SPM_PART", "SPM_VY"}) RemoveSetting(name);
    // The test reads i before the decrement, so nine messages are handled as indexes 8 down to 0
    // without the unsigned counter wrapping inside the body.
    for (uint32_t i = kQuickMessageCount; i-- > 0;) {
        char key[8];
        QuickMessageKey(key, sizeof key, i);
        RemoveSetting(key);
        // Once cleared, the slot is skipped by SetQuickMessageDefaults if a reply still comes in.
        m_apQuickMessages[i] = nullptr;
    }
    for (const char* name : {"QMS_R1", "QMS_R2", "QMS_UR1", "QMS_UR2"}) RemoveSetting(name);
    if (SettingStrategy* host = GetSettingStrategy()) host->UnregisterSettings();
}

void SettingManagerConcrete::LoadStoredSettings() {
    for (uint32_t i = 0; i < m_SettingList.GetNumberOfElements(); ++i) {
        // Loading a value and announcing it can both run observer code, so the setting is held for
        // the whole step.
        RefPtr<Setting> setting = m_SettingList.GetElementAt(i);
        // Must precede the LOADED event: an integer setting takes its current value as the
        // telemetry baseline on that event, and that should be the stored one.
        if (setting->IsPersistent() && m_pStorage != nullptr) m_pStorage->GetSetting(setting);
        const int32_t type = setting->GetType();
        if (QUIB_CHECK_AS(type == SETTING_TYPE_STRING || type == SETTING_TYPE_INTEGER, "false",
                          "LoadSettings setting (%s) type invalid.", setting->GetIdentifier()))
            setting->Notify(SETTING_EVENT_LOADED);
    }
}

void SettingManagerConcrete::SetQuickMessageDefaults(const char* text) {
    // Null means that the request failed, and the existing defaults stay. An empty text goes on
    // and is read like any other reply.
    if (text == nullptr) return;
    // One extra byte for the terminator: a reply of 10 characters gets a capacity of 11.
    DictionaryConcrete reply(static_cast<uint32_t>(StringLength(text)) + 1, text, GetDefaultMemoryStrategy());
    for (uint32_t i = 0; i < kQuickMessageCount; ++i) {
        char key[8];
        QuickMessageKey(key, sizeof key, i);
        char value[kQuickMessageReadSize];
        // A key the server left out reads as an empty text, which then becomes that message's
        // default.
        reply.GetString(key, "", value, sizeof value);
        if (m_apQuickMessages[i] != nullptr) m_apQuickMessages[i]->SetDefault(value);
    }
}

}  // namespace Quib
