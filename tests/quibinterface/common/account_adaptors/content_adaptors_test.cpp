// The leaderboard, online settings and net resource adaptors as the scripts
// call them: Front End registration, lists that are always arrays, single
// values in and out, and the collections made for one call.
#include "quibinterface/common/adaptors/i_leaderboard.h"
#include "quibinterface/common/adaptors/i_net_resource.h"
#include "quibinterface/common/adaptors/i_online_settings.h"
#include "quibinterface/common/adaptors/leaderboard_adaptor.h"
#include "quibinterface/common/adaptors/net_resource_adaptor.h"
#include "quibinterface/common/adaptors/online_settings_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quibinterface/common/account_adaptors/adaptor_fixture.h"

namespace QuibTest {
namespace {

// Exercises three adaptors from the script side, with fakes standing behind them in place of real
// services. The fixture pairs an adaptor with its fake, a test registers the adaptor, and script
// calls then find it by name as a root variable. What went in is judged from the fake's log, and
// what came back from root variables read as described text such as "i:12". Taking the log also
// empties it, so a comparison covers the calls made since the previous take. Getters of the fakes
// mostly leave no log entry, which is why they are missing from the expected lists.
class FakeLeaderboard final : public ILeaderboard {
  public:
    void Terminate() override { log.Add("Terminate"); }
    bool Initialize(const char* view) override {
        log.Add("Initialize(" + Text(view) + ")");
        return true;
    }
    // Makes no call on the vector while `names` is empty, which is how the test gets a service
    // that writes nothing. The call is not logged.
    void GetLeaderboards(ISetStringVector* out) override {
        for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) out->SetString(i, names[i].c_str());
    }
    // Writes index 3 alone and sets no size first. The script should then see four elements, with
    // 0 to 2 undefined.
    void GetIndices(int32_t a, ISetStringVector* out) override {
        log.Add("GetIndices(" + std::to_string(a) + ")");
        out->SetString(3, "fourth");
    }
    // Sets the number of entries before filling entry 0. Both fields belong to that one entry, so
    // the script gets an array holding a single object with a name and a country.
    void GetVariations(int32_t a, int32_t b, ISetDataCollectionVector* out) override {
        log.Add("GetVariations(" + std::to_string(a) + "," + std::to_string(b) + ")");
        out->SetNumEntries(1);
        out->SetUTF8String(0, "name", "All");
        out->SetUTF8String(0, "country", "DE");
    }
    void LoadLeaderboard(int32_t a, int32_t b, int32_t c) override {
        log.Add("LoadLeaderboard(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
    }
    void LoadFriendBlockList(int32_t kind) override { log.Add("LoadFriendBlockList(" + std::to_string(kind) + ")"); }
    const char* GetFriendBlockList() override { return "bob,carol"; }
    void ClearFriendBlockList(int32_t kind) override { log.Add("ClearFriendBlockList(" + std::to_string(kind) + ")"); }
    void UsersOnlineCheck(const char* names) override { log.Add("UsersOnlineCheck(" + Text(names) + ")"); }
    void LoadCPLeaderboard(const char* text) override { log.Add("LoadCPLeaderboard(" + Text(text) + ")"); }
    // Leaves the vector untouched, so the array the script receives has to come from the adaptor
    // and not from the service.
    void GetMetaData(ISetDataCollectionVector*) override {}
    int32_t GetRowCount() override { return 12; }
    // The text is kept in a member because the returned pointer must outlive this function. It
    // stays good until the next call overwrites it. Row 4 and column 2 give "4:2", which also
    // shows that the arguments were not swapped.
    const char* GetCell(int32_t row, int32_t column) override {
        cell = std::to_string(row) + ":" + std::to_string(column);
        return cell.c_str();
    }
    void GetUserRow(ISetStringVector* out) override { out->SetString(0, "me"); }
    void SortData(int32_t column) override { log.Add("SortData(" + std::to_string(column) + ")"); }
    bool IsFriendLeaderboard() override { return true; }

    CallLog log;
    std::vector<std::string> names;
    std::string cell;
};

class FakeSettings final : public IOnlineSettings {
  public:
    void Terminate() override { log.Add("Terminate"); }
    void Initialize() override { log.Add("Initialize"); }
    // Logs name, type number and value. The buffer starts zeroed, so a value that is neither a
    // string nor an int32 logs an empty text. The number 1 for SPM_PART gives
    // "SetValue(SPM_PART,1,1)", where the first 1 is the type and the second the value.
    void SetValue(const char* name, IGetDataValue* value) override {
        char text[32] = {};
        if (value->GetType() == DATA_VALUE_STRING) value->GetUTF8String(text, sizeof text);
        log.Add("SetValue(" + Text(name) + "," + std::to_string(value->GetType()) + "," +
                (value->GetType() == DATA_VALUE_INT32 ? std::to_string(value->GetInt32()) : std::string(text)) + ")");
    }
    // Picks the result type by name: EMAIL answers with a string and other names with the integer
    // 4. One script method can thus be seen returning both types.
    void GetValue(const char* name, ISetDataValue* out) override {
        if (std::string(name) == "EMAIL")
            out->SetUTF8String("me@example.org");
        else
            out->SetInt32(4);
    }
    void Save() override { log.Add("Save"); }
    bool NeedSave() override { return true; }
    // Reads the list in index order while the call runs and joins it into one log entry, so both
    // the order and the number of names can be checked. An empty list would log
    // "RestoreDefaultValues()".
    void RestoreDefaultValues(IGetStringVector* names) override {
        std::string joined;
        for (int32_t i = 0; i < names->GetNumEntries(); ++i) {
            char name[32];
            names->GetString(i, name, sizeof name);
            joined += (i == 0 ? "" : ",") + std::string(name);
        }
        log.Add("RestoreDefaultValues(" + joined + ")");
    }
    void RestorePrevious() override { log.Add("RestorePrevious"); }
    // Logs the type of the value but not the value itself, and answers with whatever the test last
    // stored in `valid`.
    bool IsValueValid(const char* name, IGetDataValue* value) override {
        log.Add("IsValueValid(" + Text(name) + "," + std::to_string(value->GetType()) + ")");
        return valid;
    }
    bool IsEnabled(const char*) override { return true; }
    bool IsDefault(const char*) override { return false; }
    bool AreTickerFilterOptionsAvailable() override { return false; }
    void GetTickerFilterOptions(ISetDataCollectionVector*) override {}
    void SetFilterOption(int32_t option) override { log.Add("SetFilterOption(" + std::to_string(option) + ")"); }
    void ClearFilterOption(int32_t option) override { log.Add("ClearFilterOption(" + std::to_string(option) + ")"); }
    // True for option 3 alone, so a true result in the script also proves that the argument
    // arrived.
    bool IsFilterOptionSet(int32_t option) override { return option == 3; }
    void AddSettingObserver(const char* name) override { log.Add("AddSettingObserver(" + Text(name) + ")"); }
    void RemoveSettingObserver(const char* name) override { log.Add("RemoveSettingObserver(" + Text(name) + ")"); }
    bool CanDisplayTelemetryToggle() override { return false; }

    CallLog log;
    bool valid = true;
};

class FakeNetResource final : public INetResource {
  public:
    void Terminate() override { log.Add("Terminate"); }
    void Initialize() override { log.Add("Initialize"); }
    // Copies the addresses into the log text before returning, because the collection is made for
    // this one call and must not be kept. No entries gives "LoadURL()".
    void LoadURL(IGetStringVector* urls) override {
        std::string joined;
        for (int32_t i = 0; i < urls->GetNumEntries(); ++i) {
            char url[64];
            urls->GetString(i, url, sizeof url);
            joined += (i == 0 ? "" : ",") + std::string(url);
        }
        log.Add("LoadURL(" + joined + ")");
    }
    CallLog log;
};

class ContentAdaptorsTest : public AccountAdaptorTest {
  protected:
    // The base set-up runs first so that the runtime is up before the adaptors are made. No
    // adaptor is registered here, so a test has to call Register before its scripts can find one.
    void SetUp() override {
        AccountAdaptorTest::SetUp();
        leaderboard = new LeaderboardAdaptor();
        leaderboard->SetServiceInterface(&leaderboardService);
        settings = new OnlineSettingsAdaptor();
        settings->SetServiceInterface(&settingsService);
        resource = new NetResourceAdaptor();
        resource->SetServiceInterface(&resourceService);
    }
    // Undoes the set-up in reverse: unregister while the service is still attached, then detach
    // it, then let the base fixture shut down. The casts give the braced list a single element
    // type; with three different pointer types the loop would not compile.
    void TearDown() override {
        for (BaseOnlineAdaptor* adaptor : {static_cast<BaseOnlineAdaptor*>(leaderboard),
                                           static_cast<BaseOnlineAdaptor*>(settings),
                                           static_cast<BaseOnlineAdaptor*>(resource)}) {
            Unregister(adaptor);
            adaptor->ClearServiceInterface();
        }
        AccountAdaptorTest::TearDown();
    }

    // The fakes belong to the fixture object, and the adaptors are given their addresses. The test
    // framework builds a new fixture for each test, so logs and settings start fresh.
    FakeLeaderboard leaderboardService;
    FakeSettings settingsService;
    FakeNetResource resourceService;
    LeaderboardAdaptor* leaderboard = nullptr;
    OnlineSettingsAdaptor* settings = nullptr;
    NetResourceAdaptor* resource = nullptr;
};

TEST_F(ContentAdaptorsTest, AllThreeLiveInTheFrontEndOnlyUnderTheirNames) {
    // "8" is the Front End, the last state tried. A comma in the result would mean that the
    // adaptor also registered in another state.
    EXPECT_EQ(RegisteredStates(leaderboard), "8");
    EXPECT_EQ(RegisteredStates(settings), "8");
    EXPECT_EQ(RegisteredStates(resource), "8");
    // RegisteredStates leaves the adaptor unregistered, so each one is registered again before its
    // name is looked up.
    Register(leaderboard);
    Register(settings);
    Register(resource);
    for (const char* name : {"QUIB_LeaderboardAdaptor", "QUIB_OnlineSettings", "QUIB_NetResourceAdaptor"})
        EXPECT_NE(KivValue::LookupMember(sRoot, VyStringC(name)), nullptr) << name;
}

TEST_F(ContentAdaptorsTest, LeaderboardListsAreArraysEvenWhenTheServiceWritesNothing) {
    Register(leaderboard);
    Call("none", "QUIB_LeaderboardAdaptor", "GetLeaderboards");
    // An empty text here means an array without elements. A missing or undefined result would read
    // "not an array" instead.
    EXPECT_EQ(Elements("none"), "");
    leaderboardService.names = {"Goals", "Wins"};
    Call("names", "QUIB_LeaderboardAdaptor", "GetLeaderboards");
    EXPECT_EQ(Elements("names"), "s:Goals,s:Wins");
    Call("indices", "QUIB_LeaderboardAdaptor", "GetIndices", {"2"});
    // The gaps below the written index must be real elements that read as undefined; dropping them
    // would move "fourth" to index 0.
    EXPECT_EQ(Elements("indices"), "undefined,undefined,undefined,s:fourth");
    Call("variations", "QUIB_LeaderboardAdaptor", "GetVariations", {"1", "0"});
    EXPECT_EQ(ElementMember("variations", 0, "country"), "s:DE");
    Call("meta", "QUIB_LeaderboardAdaptor", "GetMetaData");
    EXPECT_EQ(Elements("meta"), "");
    Call("own", "QUIB_LeaderboardAdaptor", "GetUserRow");
    EXPECT_EQ(Elements("own"), "s:me");
    // The other three list getters of the fake do not log, so just these two entries remain, with
    // their arguments in script order.
    EXPECT_EQ(leaderboardService.log.Take(),
              (std::vector<std::string>{"GetIndices(2)", "GetVariations(1,0)"}));
}

TEST_F(ContentAdaptorsTest, LeaderboardCallsAndScalarResults) {
    Register(leaderboard);
    Call("init", "QUIB_LeaderboardAdaptor", "InitializeAdaptor", {"\"VIEW\""});
    // Three different numbers are passed so that a swapped argument would show in the log.
    Call("r", "QUIB_LeaderboardAdaptor", "LoadLeaderboard", {"1", "2", "3"});
    Call("r", "QUIB_LeaderboardAdaptor", "LoadFriendBlockList", {"0"});
    Call("list", "QUIB_LeaderboardAdaptor", "GetFriendBlockList");
    Call("r", "QUIB_LeaderboardAdaptor", "ClearFriendBlockList", {"1"});
    Call("r", "QUIB_LeaderboardAdaptor", "UsersOnlineCheck", {"\"bob,carol\""});
    Call("r", "QUIB_LeaderboardAdaptor", "LoadCPLeaderboard", {"\"WEEK1\""});
    Call("rows", "QUIB_LeaderboardAdaptor", "GetRowCount");
    Call("cell", "QUIB_LeaderboardAdaptor", "GetCell", {"4", "2"});
    Call("r", "QUIB_LeaderboardAdaptor", "SortData", {"2"});
    Call("friends", "QUIB_LeaderboardAdaptor", "IsFriendLeaderboard");
    Call("r", "QUIB_LeaderboardAdaptor", "TerminateAdaptor");
    // Covers the calls in the order the script made them. GetFriendBlockList, GetRowCount, GetCell
    // and IsFriendLeaderboard log nothing, so they are checked below through their results.
    EXPECT_EQ(leaderboardService.log.Take(),
              (std::vector<std::string>{"Initialize(VIEW)", "LoadLeaderboard(1,2,3)", "LoadFriendBlockList(0)",
                                        "ClearFriendBlockList(1)", "UsersOnlineCheck(bob,carol)",
                                        "LoadCPLeaderboard(WEEK1)", "SortData(2)", "Terminate"}));
    EXPECT_EQ(Root("init"), "b:true");
    EXPECT_EQ(Root("list"), "s:bob,carol");
    EXPECT_EQ(Root("rows"), "i:12");
    // The first colon ends the type prefix and the second is part of the cell text "4:2".
    EXPECT_EQ(Root("cell"), "s:4:2");
    EXPECT_EQ(Root("friends"), "b:true");
}

TEST_F(ContentAdaptorsTest, SettingValuesGoInAsTypedValuesAndComeBackAsOne) {
    Register(settings);
    Call("init", "QUIB_OnlineSettings", "InitializeAdaptor");
    Call("set", "QUIB_OnlineSettings", "SetValue", {"\"EMAIL\"", "\"me@example.org\""});
    Call("set2", "QUIB_OnlineSettings", "SetValue", {"\"SPM_PART\"", "1"});
    Call("text", "QUIB_OnlineSettings", "GetValue", {"\"EMAIL\""});
    Call("number", "QUIB_OnlineSettings", "GetValue", {"\"SPM_PART\""});
    // SetValue hands the script an empty string, not undefined as the void methods checked
    // elsewhere do. A change to undefined would fail here.
    EXPECT_EQ(Root("set"), "s:");
    EXPECT_EQ(Root("set2"), "s:");
    EXPECT_EQ(Root("text"), "s:me@example.org");
    EXPECT_EQ(Root("number"), "i:4");
    // Runs both answers through the same root variable. The second pass overwrites the first, so
    // the result is checked inside the loop.
    for (bool valid : {true, false}) {
        settingsService.valid = valid;
        Call("valid", "QUIB_OnlineSettings", "IsValueValid", {"\"SPM_PART\"", "7"});
        EXPECT_EQ(Root("valid"), valid ? "b:true" : "b:false");
    }
    // Type 3 is the string and type 1 the integer, so script values keep their type on the way in.
    // The two equal entries at the end come from the two passes of the loop, which differ in the
    // answer and not in the call.
    EXPECT_EQ(settingsService.log.Take(),
              (std::vector<std::string>{"Initialize", "SetValue(EMAIL,3,me@example.org)", "SetValue(SPM_PART,1,1)",
                                        "IsValueValid(SPM_PART,1)", "IsValueValid(SPM_PART,1)"}));
}

TEST_F(ContentAdaptorsTest, SettingNamesAndFilterOptionsReachTheService) {
    Register(settings);
    Make("names", "\"SMS\", \"EMAIL\", 2\ninitarray");  // elements pushed last first
    // The "@" makes Call push the value of the root variable `names`; without it the operand would
    // be pushed as a literal. The array was pushed as SMS, EMAIL, 2, so EMAIL is element 0 and
    // comes first in the log.
    Call("r", "QUIB_OnlineSettings", "RestoreDefaultValues", {"@names"});
    Call("r", "QUIB_OnlineSettings", "SetFilterOption", {"3"});
    Call("r", "QUIB_OnlineSettings", "ClearFilterOption", {"4"});
    Call("set", "QUIB_OnlineSettings", "IsFilterOptionSet", {"3"});
    Call("options", "QUIB_OnlineSettings", "GetTickerFilterOptions");
    Call("r", "QUIB_OnlineSettings", "AddSettingObserver", {"\"EMAIL\""});
    Call("r", "QUIB_OnlineSettings", "RemoveSettingObserver", {"\"EMAIL\""});
    Call("r", "QUIB_OnlineSettings", "Save");
    Call("need", "QUIB_OnlineSettings", "NeedSave");
    Call("r", "QUIB_OnlineSettings", "TerminateAdaptor");
    EXPECT_EQ(settingsService.log.Take(),
              (std::vector<std::string>{"RestoreDefaultValues(EMAIL,SMS)", "SetFilterOption(3)", "ClearFilterOption(4)",
                                        "AddSettingObserver(EMAIL)", "RemoveSettingObserver(EMAIL)", "Save",
                                        "Terminate"}));
    EXPECT_EQ(Root("set"), "b:true");
    // The fake writes no options, and the script still gets an empty array.
    EXPECT_EQ(Elements("options"), "");
    EXPECT_EQ(Root("need"), "b:true");
}

TEST_F(ContentAdaptorsTest, LoadUrlReadsTheScriptsArrayForTheCall) {
    Register(resource);
    Call("r", "QUIB_NetResourceAdaptor", "InitializeAdaptor");
    Make("urls", "\"http://b/2\", \"http://a/1\", 2\ninitarray");
    Call("r", "QUIB_NetResourceAdaptor", "LoadURL", {"@urls"});
    Call("r", "QUIB_NetResourceAdaptor", "TerminateAdaptor");
    EXPECT_EQ(resourceService.log.Take(),
              (std::vector<std::string>{"Initialize", "LoadURL(http://a/1,http://b/2)", "Terminate"}));
    // Every call above stored its result in `r`, so this sees the result of the last one,
    // TerminateAdaptor.
    EXPECT_EQ(Root("r"), "undefined");
    // An argument that is no array is reported and reads as an empty list.
    game.debug.Clear();
    // There is no "@", so this passes a plain string. The service is still called once, with no
    // entries, and the address does not reach it.
    Call("r", "QUIB_NetResourceAdaptor", "LoadURL", {"\"http://a/1\""});
    EXPECT_EQ(resourceService.log.Take(), std::vector<std::string>{"LoadURL()"});
}

TEST_F(ContentAdaptorsTest, TerminateWithoutAServiceIsReportedAndInitializeTakesThePairedOneAgain) {
    Register(settings);
    Register(resource);
    // Clears the adaptors' active service pointers directly, while the pairing made in the set-up
    // stays in place. This gives the state in which there is nothing to terminate.
    settings->m_pIOnlineSettings = nullptr;
    resource->m_pINetResource = nullptr;
    game.debug.Clear();
    Call("r", "QUIB_OnlineSettings", "TerminateAdaptor");
    Call("r", "QUIB_NetResourceAdaptor", "TerminateAdaptor");
    EXPECT_EQ(game.debug.Count("Attempt to terminate IOnlineSettings when it isn't active."), 1);
    EXPECT_EQ(game.debug.Count("Attempt to terminate INetResource when it isn't active."), 1);
    // With no active service, TerminateAdaptor must end at the report and not reach the fake.
    EXPECT_TRUE(settingsService.log.Take().empty());
    // Initializing again restores the active pointer from the pairing: the same fakes log one
    // Initialize each, with no new SetServiceInterface call.
    Call("r", "QUIB_OnlineSettings", "InitializeAdaptor");
    Call("r", "QUIB_NetResourceAdaptor", "InitializeAdaptor");
    EXPECT_EQ(settingsService.log.Take(), std::vector<std::string>{"Initialize"});
    EXPECT_EQ(resourceService.log.Take(), std::vector<std::string>{"Initialize"});
}

}  // namespace
}  // namespace QuibTest
