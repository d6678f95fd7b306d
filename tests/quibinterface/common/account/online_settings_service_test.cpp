// The online settings service over the SDK's default settings: values by
// name and type, the snapshot behind NeedSave and RestorePrevious, defaults,
// validation, save results and one update event per frame.
#include "quibinterface/common/c_online_settings.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_string.h"
#include "tests/quibinterface/common/account/front_end_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The fixture attaches the event log before Initialize, so events sent from then on are recorded,
// and undoes this in reverse: Terminate, then ClearAdaptor, then the base fixture. Initialize in
// SetUp also takes the snapshot that later tests compare against, so each test starts with nothing
// to save.
class OnlineSettingsServiceTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        log.Attach(service);
        service.Initialize();
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        FrontEndTest::TearDown();
    }
    // The answer carries its type as a prefix, "s:" for text and "i:" for an integer. An empty
    // string therefore means that no value was set at all, while "s:" is a text setting whose text
    // is empty.
    std::string Get(const char* name) {
        RecordingValue out;
        service.GetValue(name, &out);
        return out.value;
    }
    void SetText(const char* name, const std::string& text) {
        GivenValue value = GivenValue::Text(text);
        service.SetValue(name, &value);
    }
    void SetNumber(const char* name, int32_t number) {
        GivenValue value = GivenValue::Integer(number);
        service.SetValue(name, &value);
    }

    // Declared before the service, so it is destroyed after it: members go in reverse order, and
    // the service is attached to this log.
    EventLog log;
    COnlineSettings service;
};

TEST_F(OnlineSettingsServiceTest, ValuesAreReadAndWrittenByTheirSettingsType) {
    EXPECT_EQ(Get("EMAIL"), "s:");
    EXPECT_EQ(Get("SPM_PART"), "i:0");
    SetText("EMAIL", "me@example.org");
    SetNumber("SPM_PART", 1);
    EXPECT_EQ(Get("EMAIL"), "s:me@example.org");
    EXPECT_EQ(Get("SPM_PART"), "i:1");
    // A number for a text setting carries no text.
    GivenValue number = GivenValue::Integer(5);
    // The write is not ignored: the address set above is replaced by an empty text.
    service.SetValue("EMAIL", &number);
    EXPECT_EQ(Get("EMAIL"), "s:");
}

TEST_F(OnlineSettingsServiceTest, AnUnknownNameIsReportedAndChangesNothing) {
    game.debug.Clear();
    EXPECT_EQ(Get("NO_SUCH"), "");
    SetNumber("NO_SUCH", 1);
    EXPECT_FALSE(service.IsEnabled("NO_SUCH"));
    EXPECT_FALSE(service.IsDefault("NO_SUCH"));
    GivenStrings names({"NO_SUCH"});
    service.RestoreDefaultValues(&names);
    // One report for each of the five calls above: the read, the write, IsEnabled, IsDefault and
    // the single name given to RestoreDefaultValues. The list is cleared first so that reports
    // from SetUp do not count.
    EXPECT_EQ(game.debug.Count("Cannot find setting NO_SUCH"), 5);
}

TEST_F(OnlineSettingsServiceTest, TheSnapshotOfInitializeIsWhatNeedSaveAndRestorePreviousUse) {
    EXPECT_FALSE(service.NeedSave());
    SetText("EMAIL", "me@example.org");
    SetNumber("SPM_PART", 1);
    EXPECT_TRUE(service.NeedSave());
    // Both settings must return to their snapshot values, the text and the integer, before
    // NeedSave reads false again.
    service.RestorePrevious();
    EXPECT_FALSE(service.NeedSave());
    EXPECT_EQ(Get("EMAIL"), "s:");
    EXPECT_EQ(Get("SPM_PART"), "i:0");
}

TEST_F(OnlineSettingsServiceTest, DefaultsAreComparedAndRestoredByName) {
    SetText("EMAIL", "me@example.org");
    // SMS is changed but left out of the names below, so it must still differ from its default
    // after the restore.
    SetText("SMS", "12345");
    SetNumber("SPM_PART", 1);
    EXPECT_FALSE(service.IsDefault("EMAIL"));
    EXPECT_FALSE(service.IsDefault("SPM_PART"));
    GivenStrings names({"EMAIL", "SPM_PART"});
    service.RestoreDefaultValues(&names);
    EXPECT_TRUE(service.IsDefault("EMAIL"));
    EXPECT_TRUE(service.IsDefault("SPM_PART"));
    EXPECT_FALSE(service.IsDefault("SMS"));
    EXPECT_TRUE(service.IsEnabled("EMAIL"));
}

TEST_F(OnlineSettingsServiceTest, ValidationFollowsTheSettingsType) {
    struct Case {
        const char* name;
        GivenValue value;
        bool valid;
    };
    // Each case is copied because elements of a braced list are const, and the copy gives
    // IsValueValid a pointer to a mutable value. Each setting has one accepted and one refused
    // value: for SPM_PART, 1 passes and 7 does not.
    for (Case c : {Case{"EMAIL", GivenValue::Text("me@example.org"), true},
                   Case{"EMAIL", GivenValue::Text("not an address"), false},
                   Case{"SPM_PART", GivenValue::Integer(1), true}, Case{"SPM_PART", GivenValue::Integer(7), false}}) {
        EXPECT_EQ(service.IsValueValid(c.name, &c.value), c.valid) << c.name << " " << c.value.text << c.value.integer;
    }
}

TEST_F(OnlineSettingsServiceTest, SeveralChangesInOneFrameGiveOneUpdateEvent) {
    service.AddSettingObserver("SPM_PART");
    service.AddSettingObserver("EMAIL");
    SetNumber("SPM_PART", 1);
    SetText("EMAIL", "me@example.org");
    // A change alone sends nothing; the event waits for the next frame, where the two changes
    // share it.
    EXPECT_TRUE(log.events.empty());
    Frame();
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_SETTINGS_UPDATE"});
    // A frame without new changes must not repeat the event, so the count stays at one.
    Frame();
    EXPECT_EQ(log.events.size(), 1u);
    service.RemoveSettingObserver("SPM_PART");
    service.RemoveSettingObserver("EMAIL");
    // With both observers removed, a change no longer leads to an event, even though the service
    // is still initialized.
    SetNumber("SPM_PART", 0);
    Frame();
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(OnlineSettingsServiceTest, TheSaveResultBecomesItsEvent) {
    struct Case {
        int32_t status;
        std::vector<std::string> events;
    };
    // Statuses 0, 1 and 2 each have their own event. Status 3 stands for a value outside these and
    // must send nothing, hence the empty list.
    for (const Case& c : {Case{0, {"EVENT_SAVE_SETTINGS_SUCCESS"}}, Case{1, {"EVENT_SAVE_SETTINGS_FAILURE"}},
                          Case{2, {"EVENT_SAVE_SETTINGS_CANCEL"}}, Case{3, {}}}) {
        log.Clear();
        service.SettingSaveComplete(nullptr, c.status);
        EXPECT_EQ(log.events, c.events) << c.status;
    }
}

TEST_F(OnlineSettingsServiceTest, TheTelemetryToggleFollowsTheLogger) {
    game.debug.Clear();
    // Either answer is accepted here; the test only requires that the printed line agrees with the
    // returned value.
    const bool shown = service.CanDisplayTelemetryToggle();
    EXPECT_TRUE(game.debug.Printed(shown ? "CanDisplayTelemetryToggle returning [true]"
                                         : "CanDisplayTelemetryToggle returning [false]"));
}

TEST_F(OnlineSettingsServiceTest, TerminateLeavesTheFrameAndASecondInitializeJoinsOnce) {
    game.debug.Clear();
    // SetUp has already initialized the service, so this is the repeated call. The check for empty
    // reports near the end covers it too.
    service.Initialize();
    service.AddSettingObserver("SPM_PART");
    service.Terminate();
    SetNumber("SPM_PART", 1);
    Frame();
    EXPECT_TRUE(log.events.empty());
    // The value was changed after Terminate, yet nothing counts as needing a save while the
    // service is terminated.
    EXPECT_FALSE(service.NeedSave());
    // A change seen while terminated is forgotten by the next Initialize.
    service.Initialize();
    Frame();
    EXPECT_TRUE(log.events.empty());
    // The observer added before Terminate is not added again, so this event shows that it still
    // works after the new Initialize. Exactly one event also shows that joining twice does not
    // double it.
    SetNumber("SPM_PART", 0);
    Frame();
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_SETTINGS_UPDATE"});
    EXPECT_TRUE(game.debug.reports.empty());
    service.RemoveSettingObserver("SPM_PART");
}

}  // namespace
}  // namespace QuibTest
