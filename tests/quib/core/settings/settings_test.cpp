// Settings: values from a list, text settings and their e-mail check,
// events to observers and telemetry, the manager's defaults, snapshots,
// saving and loading through the lobby storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/pellnet_api.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_manager_link.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Keeps the text of events from module 'SETT', group 'OSET', and drops the rest, so a test can
// compare the whole list exactly.
class TelemetryRecorder final : public TelemetrySink {
  public:
    void LogEvent(uint32_t module, uint32_t group, const char* text) override {
        if (module == PELL_FOURCC('S', 'E', 'T', 'T') && group == PELL_FOURCC('O', 'S', 'E', 'T')) texts.push_back(text);
    }
    std::vector<std::string> texts;
};

// Flattens each event to "identifier:type", so that one list comparison checks kind, order and
// count together: "FLAG:3" is an event of type 3 from FLAG.
class EventRecorder final : public SettingObserver {
  public:
    void SettingEvent(Setting* setting, int32_t type) override {
        events.push_back(std::string(setting->GetIdentifier()) + ":" + std::to_string(type));
    }
    std::vector<std::string> events;
};

// A storage that completes nothing by itself. Load only remembers the callback, and the test
// finishes the load by calling LobbySettingStorageComplete on it, which lets it choose the moment
// and the result.
class FakeStorage final : public LobbySettingStorage {
  public:
    Operation* Load(LobbySettingStorageCallback* callback) override {
        loadCallback = callback;
        return nullptr;
    }
    void GetSetting(Setting* setting) override {
        loaded.push_back(setting->GetIdentifier());
        // The type is tested before the cast, since text settings may come through here too. Only
        // QMS_R2 receives a value; any other setting is listed in loaded and left as it was.
        if (setting->GetType() == SETTING_TYPE_INTEGER && std::string(setting->GetIdentifier()) == "QMS_R2")
            static_cast<SettingInteger*>(setting)->SetValue(1);
    }
    void SetSetting(Setting* setting) override { stored.push_back(setting->GetIdentifier()); }
    Operation* Save(SettingSaveCallback*) override {
        ++saves;
        return nullptr;
    }
    LobbySettingStorageCallback* loadCallback = nullptr;
    std::vector<std::string> loaded;
    std::vector<std::string> stored;
    int saves = 0;
};

class SetupCallback final : public LobbySetupCallback {
  public:
    void LobbySetupStrategyComplete(Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

// Does nothing because FakeStorage::Save never calls it. It exists because SaveSettings reports a
// null callback.
class SaveCallback final : public SettingSaveCallback {
  public:
    void SettingSaveComplete(Operation*, int32_t) override {}
};

// The game facade is declared first and so destroyed last: its heap has to outlive the storage and
// manager allocated from it.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GarbageCollector::Create();
        SetTelemetrySink(&telemetry);
        storage = new (__FILE__, __LINE__, 0, &game.defaultHeap) FakeStorage();
        manager = new (__FILE__, __LINE__, 0, &game.defaultHeap) SettingManagerConcrete(storage);
        // SettingIntegerConcrete::Create and SettingStringConcrete::Create take no manager, so
        // this call decides where the settings a test creates are registered.
        SetSettingManagerInstance(manager);
    }
    void TearDown() override {
        manager = nullptr;
        storage = nullptr;
        SetTelemetrySink(nullptr);
        GarbageCollector::Destroy();
        // Read only after both references are dropped and the collector is destroyed, so objects
        // still waiting in the collector don't count. Every test must therefore give back all it
        // took from this heap.
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u);
    }
    // Makes a setting with the values 0 and 1, where value serves as both current value and
    // default. The array is static, so the pointer passed to Create stays valid after the return.
    SettingIntegerConcrete* OffOn(const char* name, int32_t value) {
        static constexpr int32_t kValues[] = {0, 1};
        return SettingIntegerConcrete::Create(name, 2, 2, kValues, value, value, 1, 32);
    }

    TestGameFacade game;
    TelemetryRecorder telemetry;
    RefPtr<FakeStorage> storage;
    RefPtr<SettingManagerConcrete> manager;
};

TEST_F(SettingsTest, NextAndPreviousWrapAroundTheValues) {
    RefPtr<SettingIntegerConcrete> setting = OffOn("FLAG", 1);
    EventRecorder observer;
    setting->AddObserver(&observer);
    // The value starts at 1, the last in the list, so Next wraps to 0 and Previous wraps from 0
    // back to 1. Two more Next calls go 1, 0, 1: four steps, four events of type 3.
    setting->Next();
    EXPECT_EQ(setting->GetValue(), 0);
    setting->Previous();
    EXPECT_EQ(setting->GetValue(), 1);
    setting->Next();
    setting->Next();
    EXPECT_EQ(setting->GetValue(), 1);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"FLAG:3", "FLAG:3", "FLAG:3", "FLAG:3"}));
    setting->SetValue(1);  // unchanged: no event
    setting->SetDefault(0);
    EXPECT_EQ(observer.events.back(), "FLAG:4");
    setting->Disable();
    // The second Disable changes nothing and sends nothing, so the list gains a single type 2
    // before the type 1 of Enable.
    setting->Disable();
    setting->Enable();
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"FLAG:3", "FLAG:3", "FLAG:3", "FLAG:3", "FLAG:4", "FLAG:2", "FLAG:1"}));
    // The observer lives on the stack and is destroyed before the setting reference, so it is
    // taken off first.
    setting->RemoveObserver(&observer);
    manager->RemoveSetting("FLAG");
}

TEST_F(SettingsTest, WithoutValuesEveryValueIsInvalidButStored) {
    // With no list, neither the value nor the default can match, and creation reports each of them
    // once. Both are still kept as 5.
    RefPtr<SettingIntegerConcrete> setting = SettingIntegerConcrete::Create("FREE", 0, 0, nullptr, 5, 5, 1, -1);
    EXPECT_EQ(setting->GetValue(), 5);
    EXPECT_EQ(game.debug.Count("Setting integer not valid."), 1);
    EXPECT_EQ(game.debug.Count("Setting integer default not valid."), 1);
    setting->SetValue(9);
    EXPECT_EQ(setting->GetValue(), 9);
    EXPECT_EQ(game.debug.Count("Setting integer not valid."), 2);
    EXPECT_EQ(setting->GetValueAt(3), 5);  // no list: the default
    EXPECT_EQ(setting->GetTag(), -1);
    manager->RemoveSetting("FREE");
}

TEST_F(SettingsTest, LongIdentifiersAreCutAndDuplicatesRefused) {
    // The name has 17 letters and is cut to 15, ending at O. The next setting uses exactly those
    // 15 letters, so the two collide only because of the cut.
    RefPtr<SettingIntegerConcrete> first = OffOn("ABCDEFGHIJKLMNOPQ", 0);
    EXPECT_STREQ(first->GetIdentifier(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(game.debug.Count("exceeds max setting identifier length"), 1);
    RefPtr<SettingIntegerConcrete> second = OffOn("ABCDEFGHIJKLMNO", 1);
    EXPECT_EQ(game.debug.Count("Adding a setting with duplicate identifier."), 1);
    EXPECT_EQ(manager->GetNumberOfSettings(), 1u);
    // The refused duplicate does not replace the first entry, and lookup and removal go by the cut
    // name.
    EXPECT_EQ(manager->GetSetting("ABCDEFGHIJKLMNO"), first.Get());
    manager->RemoveSetting("ABCDEFGHIJKLMNO");
    EXPECT_EQ(manager->GetSetting("ABCDEFGHIJKLMNO"), nullptr);
}

TEST_F(SettingsTest, EmailAddressCheck) {
    EmailValidator check(50);
    struct Case {
        const char* text;
        bool valid;
    };
    // Empty text passes, as an address is optional, while null below fails. A dot is needed after
    // the single @, so "a.b@cd" fails; dots may not touch the @, another dot or either end; a plus
    // is accepted before the @ but not after it.
    for (Case c : {Case{"", true}, Case{"a@b.co", true}, Case{"a+b@c.de", true}, Case{"ab@cd", false},
                   Case{"a@.cd", false}, Case{"a.@cd.e", false}, Case{"a@b.", false}, Case{".a@b.c", false},
                   Case{"a@b@c.d", false}, Case{"a..b@c.d", false}, Case{"a@b+c.d", false}, Case{"a@b", false},
                   Case{"a.b@cd", false}, Case{"@ab.cd", false}}) {
        EXPECT_EQ(check.IsValueValid(c.text), c.valid) << c.text;
    }
    EXPECT_FALSE(check.IsValueValid(nullptr));
    EmailValidator shortLimit(6);
    // Well formed but 7 characters long, one over the limit of 6.
    EXPECT_FALSE(shortLimit.IsValueValid("a@b.cde"));
}

TEST_F(SettingsTest, TextSettingsCutLongValuesAndAskTheirValidator) {
    RefPtr<SettingStringConcrete> setting = SettingStringConcrete::Create("NAME", 4, "ab", 1, 0);
    EXPECT_STREQ(setting->GetValue(), "ab");
    setting->SetValue("abcdefg");
    EXPECT_STREQ(setting->GetValue(), "abcd");
    EXPECT_EQ(game.debug.Count("String is too long"), 1);
    // Without a validator any text is valid, even these 8 characters against a maximum of 4;
    // length is dealt with by cutting in SetValue.
    EXPECT_TRUE(setting->IsValueValid("anything"));
    setting->SetValidator(new (__FILE__, __LINE__, 0, &game.defaultHeap) EmailValidator(50));
    EXPECT_FALSE(setting->IsValueValid("anything"));
    // The reset does not ask the validator: "ab" is no address, yet it comes back.
    setting->ResetToDefault();
    EXPECT_STREQ(setting->GetValue(), "ab");
    manager->RemoveSetting("NAME");
}

TEST_F(SettingsTest, SavingLogsOnlyTheFirstSaveAfterAChange) {
    RefPtr<SettingIntegerConcrete> number = OffOn("NUM", 0);
    RefPtr<SettingStringConcrete> text = SettingStringConcrete::Create("TXT", 8, "", 1, 0);
    SaveCallback done;
    manager->SaveSettings(&done);
    // Newly created settings count as unchanged, so the first save logs nothing.
    EXPECT_TRUE(telemetry.texts.empty());
    number->SetValue(1);
    text->SetValue("hi");
    manager->SaveSettings(&done);
    manager->SaveSettings(&done);
    // An integer is logged with its value, a text by name only, so what the user typed stays out
    // of telemetry. The third save adds nothing because the second one cleared the changes.
    EXPECT_EQ(telemetry.texts, (std::vector<std::string>{"NUM.1", "TXT"}));
    EXPECT_EQ(storage->saves, 3);
    // Each save hands over both settings, changed or not: 3 saves times 2 settings.
    EXPECT_EQ(storage->stored.size(), 6u);
    manager->SaveSettings(nullptr);
    EXPECT_EQ(game.debug.Count("SettingManager operation callback is NULL."), 1);
    manager->RemoveSetting("NUM");
    manager->RemoveSetting("TXT");
}

TEST_F(SettingsTest, SnapshotsCompareAndRestore) {
    manager->CreateDefaultSettings();
    RefPtr<Dictionary> snapshot = manager->GetSnapshot();
    // The size includes the terminating zero.
    EXPECT_EQ(snapshot->GetSize(), static_cast<uint32_t>(strlen(snapshot->GetData())) + 1);
    EXPECT_TRUE(manager->CompareSnapshot(snapshot));
    static_cast<SettingString*>(manager->GetSetting("EMAIL"))->SetValue("a@b.cd");
    static_cast<SettingInteger*>(manager->GetSetting("QMS_R1"))->SetValue(0);
    EXPECT_FALSE(manager->CompareSnapshot(snapshot));
    manager->RestoreSnapshot(snapshot, false);
    EXPECT_TRUE(manager->CompareSnapshot(snapshot));
    EXPECT_STREQ(static_cast<SettingString*>(manager->GetSetting("EMAIL"))->GetValue(), "");

    // This dictionary holds one key only. Restoring from it reports the keys it lacks, SPM_PART
    // among them, instead of failing.
    RefPtr<DictionaryConcrete> partial = DictionaryConcrete::CreateFromText(64, "SPM_VY=0", &game.defaultHeap);
    manager->RestoreSnapshot(partial, false);
    EXPECT_GE(game.debug.Count("RestoreSnaphot dictionary is missing (SPM_PART)."), 1);
    manager->DestroyDefaultSettings();
    EXPECT_EQ(manager->GetNumberOfSettings(), 0u);
}

TEST_F(SettingsTest, DefaultSettingsAndTheirOrder) {
    manager->CreateDefaultSettings();
    EXPECT_EQ(manager->GetNumberOfSettings(), 18u);
    auto* email = static_cast<SettingStringConcrete*>(manager->GetSetting("EMAIL"));
    EXPECT_EQ(email->GetMaxLength(), 50u);
    EXPECT_FALSE(email->IsValueValid("not-an-address"));
    EXPECT_EQ(static_cast<SettingStringConcrete*>(manager->GetSetting("SMS"))->GetTag(), 7);
    EXPECT_EQ(static_cast<SettingStringConcrete*>(manager->GetSetting("QMSG8"))->GetMaxLength(), 64u);
    EXPECT_EQ(static_cast<SettingInteger*>(manager->GetSetting("QMS_UR1"))->GetValue(), 1);
    // A space separates the pairs, so a value containing one needs quotes, which are not part of
    // the stored text.
    manager->SetQuickMessageDefaults("QMSG0=Hello QMSG8=\"Good game\"");
    EXPECT_STREQ(static_cast<SettingString*>(manager->GetSetting("QMSG0"))->GetDefault(), "Hello");
    EXPECT_STREQ(static_cast<SettingString*>(manager->GetSetting("QMSG8"))->GetDefault(), "Good game");
    manager->DestroyDefaultSettings();
    EXPECT_EQ(manager->GetNumberOfSettings(), 0u);
}

TEST_F(SettingsTest, TheStorageParticipantLoadsOnceAndNotifiesLoads) {
    // The name matters: FakeStorage changes only QMS_R2, here from 0 to 1.
    RefPtr<SettingIntegerConcrete> setting = OffOn("QMS_R2", 0);
    EventRecorder observer;
    setting->AddObserver(&observer);
    SetupCallback setup;
    LobbySetupParticipant* participant = manager->GetStorageParticipant();
    participant->Start(&setup);
    ASSERT_NE(storage->loadCallback, nullptr);
    storage->loadCallback->LobbySettingStorageComplete(nullptr, 0);
    EXPECT_EQ(setup.results, (std::vector<bool>{true}));
    EXPECT_EQ(storage->loaded, (std::vector<std::string>{"QMS_R2"}));
    // Type 3 comes from SetValue inside the storage's GetSetting; type 6 follows once the value is
    // in place, so an observer of type 6 sees the loaded value.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"QMS_R2:3", "QMS_R2:6"}));
    // A loaded value counts as stored: saving it logs nothing.
    SaveCallback done;
    manager->SaveSettings(&done);
    EXPECT_TRUE(telemetry.texts.empty());
    // Cleared so that a second Load would show. The null result alone proves nothing, since
    // FakeStorage::Load returns null as well.
    storage->loadCallback = nullptr;
    EXPECT_EQ(participant->Start(&setup), nullptr);
    EXPECT_EQ(storage->loadCallback, nullptr);
    setting->RemoveObserver(&observer);
    manager->RemoveSetting("QMS_R2");
}

TEST_F(SettingsTest, AManagerGoingWithSettingsLeftReportsThem) {
    RefPtr<SettingIntegerConcrete> left = OffOn("LEFT", 0);
    // Destroys the manager while LEFT is still registered. The local reference keeps the setting
    // itself alive past its manager, and TearDown's own reset then finds the pointer already null.
    manager = nullptr;
    EXPECT_TRUE(game.debug.Printed("SETTINGS REMAINING: [LEFT]"));
    EXPECT_EQ(game.debug.Count("Setting manager still has settings inside it!"), 1);
}

}  // namespace
}  // namespace QuibTest
