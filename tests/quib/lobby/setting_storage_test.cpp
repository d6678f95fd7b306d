// The settings storage against a real lobby server: a save stores the
// settings with their derived "ALERTS", a load brings them back, requests
// run one at a time, and failures and cancels reach the right callbacks.
#include "quib/core/operation/operation.h"
#include "quib/lobby/lobby_setting_storage_concrete.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Records each storage callback as a "kind:error" string in arrival order, so one vector
// comparison checks which callbacks ran, how often and in what order. The fixture tests pass one
// log to their loads and saves, then pump frames until the expected number of events has arrived.
// The log is never emptied within a test, so later waits count the earlier events too.
class StorageLog final : public LobbySettingStorageCallback, public SettingSaveCallback {
  public:
    void LobbySettingStorageComplete(Operation*, int32_t error) override { events.push_back("load:" + std::to_string(error)); }
    void SettingSaveComplete(Operation*, int32_t error) override { events.push_back("save:" + std::to_string(error)); }
    std::vector<std::string> events;
};

TEST(LobbySettingAlerts, ContactSettingsDecideTheAlertFlags) {
    struct Case {
        bool email, sms, status;
        uint32_t flags;
    };
    // 0x40 is present in every case, email adds 0x10 and sms adds 0x20. Status adds 0x80 when
    // email is on too: all three give 0xF0, but sms and status without email give just 0x60.
    for (const Case& c : {Case{true, true, true, 0xF0}, Case{true, false, false, 0x50}, Case{false, false, false, 0x40},
                          Case{false, true, true, 0x60}})
        EXPECT_EQ(LobbySettingStorageConcrete::AlertFlags(c.email, c.sms, c.status), c.flags)
            << c.email << c.sms << c.status;
}

class SettingStorageTest : public LobbyTest {
  protected:
    RefPtr<LobbySettingStorageConcrete> NewStorage() {
        return AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LobbySettingStorageConcrete());
    }
};

TEST_F(SettingStorageTest, ASavedSettingComesBackWithItsAlerts) {
    RefPtr<LobbySettingStorageConcrete> storage = NewStorage();
    ASSERT_NE(storage->GetHandle(), nullptr);
    LobbySettingSetString(storage->GetHandle(), "EMAIL", "alice@example.org");
    // The value holds spaces, quotes and something shaped like a field, so it survives the round
    // trip only if it is escaped as one value.
    LobbySettingSetString(storage->GetHandle(), "NOTE", "two words \"quoted\" A=1");
    LobbySettingSetNumber(storage->GetHandle(), "O_EGstat", 1);
    StorageLog log;
    RefPtr<Operation> save = storage->Save(&log);
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"save:0"});

    // A second storage starts without the values set above, so what it holds after the load came
    // from the server.
    RefPtr<LobbySettingStorageConcrete> fresh = NewStorage();
    RefPtr<Operation> load = fresh->Load(&log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events[1], "load:0");
    // No alert value was set by hand. An email address and a status of 1 without sms give 0x40 +
    // 0x10 + 0x80 = 0xD0.
    EXPECT_EQ(LobbySettingGetNumber(fresh->GetHandle(), "ALERTS", 0), 0xD0);
    char note[64];
    LobbySettingGetString(fresh->GetHandle(), "NOTE", note, sizeof note, "");
    EXPECT_STREQ(note, "two words \"quoted\" A=1");
    // The quoted text added no key of its own.
    EXPECT_EQ(LobbySettingGetNumber(fresh->GetHandle(), "A", -1), -1);

    fresh->GetSetting(nullptr);
    fresh->SetSetting(nullptr);
    EXPECT_EQ(game.debug.Count("LobbySetting get for NULL setting."), 1);
    EXPECT_EQ(game.debug.Count("LobbySetting set for NULL setting."), 1);
}

TEST_F(SettingStorageTest, RequestsRunOneAtATime) {
    RefPtr<LobbySettingStorageConcrete> storage = NewStorage();
    StorageLog log;
    RefPtr<Operation> load = storage->Load(&log);
    // Started while the load is still pending; the save has to wait its turn, which the event
    // order below shows.
    RefPtr<Operation> save = storage->Save(&log);
    Frame();
    EXPECT_TRUE(LobbySettingStorageStrategy::IsRequestActive());
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"load:0", "save:0"}));
    EXPECT_FALSE(LobbySettingStorageStrategy::IsRequestActive());
}

TEST_F(SettingStorageTest, ACancelledRequestTellsNobodyAndLetsTheNextStart) {
    RefPtr<LobbySettingStorageConcrete> storage = NewStorage();
    StorageLog log;
    // Holds back the answer to the load, so that it is still under way when it is cancelled.
    Script("CMD=sget DELAY=200");
    RefPtr<Operation> load = storage->Load(&log);
    RefPtr<Operation> save = storage->Save(&log);
    Frame();
    ASSERT_TRUE(LobbySettingStorageStrategy::IsRequestActive());
    load->Cancel();
    // No frame runs in between: the cancel itself must free the request slot, or the waiting save
    // could not start.
    EXPECT_FALSE(LobbySettingStorageStrategy::IsRequestActive());
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    // The condition never holds, so this pumps for the full time and a late answer to the
    // cancelled load would show up as an extra event.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(log.events, std::vector<std::string>{"save:0"});
}

TEST_F(SettingStorageTest, AFailedRequestReportsFailedAndNamesTheCode) {
    RefPtr<LobbySettingStorageConcrete> storage = NewStorage();
    StorageLog log;
    Script("CMD=sset CODE=zzzz");
    RefPtr<Operation> save = storage->Save(&log);
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }));
    // The callback gets the general failure value 1; the server's own code appears only in the
    // debug output.
    EXPECT_EQ(log.events, std::vector<std::string>{"save:1"});
    EXPECT_EQ(game.debug.Count("LobbySetting result error code zzzz unexpected."), 1);
}

}  // namespace
}  // namespace QuibTest
