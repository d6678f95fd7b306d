// The developer options menu: its nodes, browsing and selecting by path
// through the adaptor, the overlay requests, and the items whose effects
// this build can see (throttle, web-offer simulation, login radios over the
// SDK's parameters, debug manager reload, locker guard), and the switches
// reaching the parts of the product that read them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/framework/options.h"
#include "host/media/web_movie.h"
#include "host/online/host_strategies.h"
#include "host/screens/reveal_adaptor.h"
#include "host/screens/reveal_menus.h"
#include "host/screens/reveal_options.h"
#include "host/screens/reveal_switches.h"
#include "quib/content/stream/stream.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/module_groups.h"
#include "quib/core/facade/quib_state_machine.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quibinterface/common/binding_settings.h"
#include "tests/host/screens/screen_fixture.h"
#include "quib/weboffer/weboffer_environment.h"
#include "quibinterface/common/binding_settings.h"
#include "tests/quib/core/facade/facade_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::BaseOption;
using Voro::LabelOption;
using Voro::RadioOption;
using Voro::SubmenuOption;
using Voro::ToggleOption;

std::vector<std::string> gToggles;

TEST(RevealOptions, LabelsKeepTheirFirst63Characters) {
  BaseOption option(std::string(70, 'x').c_str());
  EXPECT_EQ(std::string(option.GetName()), std::string(63, 'x'));
}

TEST(RevealOptions, AToggleFlipsAndTellsItsCallbackEachTime) {
  gToggles.clear();
  ToggleOption toggle("T", false, [](int user, bool on) { gToggles.push_back(std::to_string(user) + (on ? "+" : "-")); },
                      7);
  toggle.Toggle();
  EXPECT_TRUE(toggle.GetValue());
  toggle.Toggle();
  EXPECT_FALSE(toggle.GetValue());
  EXPECT_EQ(gToggles, (std::vector<std::string>{"7+", "7-"}));
}

TEST(RevealOptions, AMenuHoldsTwentyChildrenAndFindsThemByLabel) {
  SubmenuOption menu("M");
  for (int i = 0; i < 21; ++i) menu.AddOption(new BaseOption(std::to_string(i).c_str()));
  EXPECT_EQ(menu.GetCount(), 20u);
  EXPECT_STREQ(menu.GetOption(19u)->GetLabel(), "19");
  EXPECT_EQ(menu.GetOption(20u), nullptr);
  EXPECT_STREQ(menu.GetOption("7")->GetLabel(), "7");
  zqtest::DispatchCapture capture;
  EXPECT_EQ(menu.GetOption("77"), nullptr);
  EXPECT_EQ(capture.ReportedMessage("RevealAdaptor: Could not find option [77] in submenu [M]"), zqtest::kDebugChecksCompiled);
  BaseOption leaf("leaf");
  EXPECT_EQ(leaf.GetOption(0u), nullptr);
  EXPECT_EQ(capture.ReportedMessage("RevealAdaptor: GetOption(UINT32_t) Not supported for this type."), zqtest::kDebugChecksCompiled);
}

TEST(RevealOptions, ALabelIsRefreshedByItsGetter) {
  LabelOption label("old", [](int user, char* buffer, int size) { return snprintf(buffer, size_t(size), "n=%d", user); },
                    4);
  EXPECT_STREQ(label.GetName(), "n=4");
}

class RevealTest : public zqtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Register<Voro::RevealAdaptor>();
  }
  // The path of the root's first child labelled `label` ("" when none), or
  // of its child labelled `child`: where the items find themselves.
  static std::string PathOf(const char* label, const char* child = nullptr) {
    SubmenuOption& root = Voro::GetRevealRoot();
    int found = -1;
    for (uint32_t i = 0; i < root.GetCount(); ++i)
      if (found < 0 && strcmp(root.GetOption(i)->GetLabel(), label) == 0) found = static_cast<int>(i);
    if (found < 0) return "";
    // One character per level: its code minus that of "0" is the index.
    std::string path = "/" + std::string(1, static_cast<char>('0' + found));
    if (child != nullptr) {
      BaseOption* menu = root.GetOption(static_cast<uint32_t>(found));
      for (uint32_t i = 0; i < 20; ++i)
        if (BaseOption* c = menu->GetOption(i); c != nullptr && strcmp(c->GetLabel(), child) == 0)
          path += "/" + std::string(1, static_cast<char>('0' + i));
    }
    return path + "/";
  }
  // "label:expand:check:value" per row of a GetDetails answer.
  std::vector<std::string> Rows(const std::string& path) {
    Call("RevealAdaptor", "GetDetails", {"\"" + path + "\""});
    std::vector<std::string> rows;
    KivValue* values = Member(Result(), "values");
    for (int i = 0; i < Length(values); ++i) {
      KivValue* row = At(values, i);
      rows.push_back(Describe(At(row, 0)).substr(2) + ":" + Describe(At(row, 1)).substr(2) + ":" +
                     Describe(At(row, 2)).substr(2) + ":" + Describe(At(row, 3)).substr(2));
    }
    return rows;
  }
  void Select(const std::string& path, int index) {
    Call("RevealAdaptor", "Select", {"\"" + path + "\"", std::to_string(index)});
  }
  // The model's life around the test: the menus appended once.
  void Open() {
    if (Voro::RevealAdaptor::GetInstance()->GetModel() == nullptr) Call("RevealAdaptor", "InitializeModel");
  }
};

TEST_F(RevealTest, TheModelRunsTheOverlayRequestsWhileItLives) {
  Call("RevealAdaptor", "InitializeModel");
  EXPECT_NE(R(), "i:0");
  Voro::RevealAdaptor::RequestToggleDisplay();
  Voro::RevealAdaptor::RequestToggleFocus();
  events.clear();
  processes.Process();
  EXPECT_EQ(TakeEvents(), "_level2.instance1.onToggleDisplay();_level2.instance1.onToggleFocus();");
  processes.Process();
  EXPECT_EQ(TakeEvents(), "") << "each request once";
  Call("RevealAdaptor", "TerminateModel");
  EXPECT_EQ(R(), "s:");
  Voro::RevealAdaptor::RequestToggleDisplay();
  processes.Process();
  EXPECT_EQ(TakeEvents(), "") << "the handler left with the model";
  Voro::RevealAdaptor::sOpenRequest1 = 0;
}

TEST_F(RevealTest, TheRootListsTheTopLevelMenus) {
  Open();
  const std::vector<std::string> rows = Rows("/");
  ASSERT_GE(rows.size(), 10u);
  for (const std::string& row : rows) EXPECT_NE(row.find(":true:false:false"), std::string::npos) << row;
  EXPECT_EQ(PathOf("Voro").empty(), !zqtest::kDebugChecksCompiled) << "the debug configuration's own menu";
  Call("RevealAdaptor", "GetDetails", {"\"" + PathOf("Localization", "Case") + "\""});
  EXPECT_EQ(M(Result(), "exclusive"), "b:true");
  if (zqtest::kDebugChecksCompiled) {
    EXPECT_EQ(Rows(PathOf("Voro")), (std::vector<std::string>{"Asserts:false:true:true", "Kiv Traces:false:true:false"}));
  }
}

TEST_F(RevealTest, SelectingARadioEntryLeavesOnlyThatEntryOn) {
  Open();
  const std::string simulate = PathOf("WebOffer", "Simulate");
  Select(simulate, 2);
  std::vector<std::string> rows = Rows(simulate);
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(rows[i].size() - 4), i == 2 ? "true" : "alse");
  EXPECT_TRUE(Voro::GetRevealSwitches().webOfferTimeout);
  EXPECT_EQ(Printed("LoginReveal:WebOfferServerTimeout [ENABLED]"), zqtest::kDebugChecksCompiled);
}

TEST_F(RevealTest, ASimulationClearsTheLocalScriptSwitchButNotItsItem) {
  Open();
  const std::string webOffer = PathOf("WebOffer");
  Select(webOffer, 0);  // "Use Local Script" on
  ASSERT_TRUE(Voro::GetRevealSwitches().webOfferLocalScript);
  Select(PathOf("WebOffer", "Simulate"), 2);
  EXPECT_FALSE(Voro::GetRevealSwitches().webOfferLocalScript);
  EXPECT_EQ(Rows(webOffer)[0], "Use Local Script:false:true:true");
  Select(webOffer, 0);  // the item back off for whatever runs next
}

// The binding layer's hash and rebroadcaster switches are the menu's: set
// from its options when it is built (on by default) and by its toggles.
TEST_F(RevealTest, TheOnlineSwitchesAreTheBindingLayers) {
  Open();
  EXPECT_EQ(BindingSettings::GetUseRebroadcaster(), Voro::GetRevealSwitches().useRebroadcaster);
  EXPECT_EQ(BindingSettings::GetUseHashForGameSession(), Voro::GetRevealSwitches().useHashForGameSession);
  // The "Online" menu with the two items (an earlier start-up may have
  // added one of its own).
  std::string online;
  int rebroadcaster = -1, hash = -1;
  SubmenuOption& root = Voro::GetRevealRoot();
  for (uint32_t m = 0; m < root.GetCount() && rebroadcaster < 0; ++m) {
    if (strcmp(root.GetOption(m)->GetLabel(), "Online") != 0) continue;
    online = "/" + std::string(1, static_cast<char>('0' + m)) + "/";
    const std::vector<std::string> rows = Rows(online);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].rfind("Utilize Rebroadcaster:", 0) == 0) rebroadcaster = static_cast<int>(i);
      if (rows[i].rfind("Use Hash for Game Sessions:", 0) == 0) hash = static_cast<int>(i);
    }
  }
  ASSERT_GE(rebroadcaster, 0);
  ASSERT_GE(hash, 0);
  for (int round = 0; round < 2; ++round) {
    const bool relayed = BindingSettings::GetUseRebroadcaster();
    const bool hashed = BindingSettings::GetUseHashForGameSession();
    Select(online, rebroadcaster);
    Select(online, hash);
    EXPECT_EQ(BindingSettings::GetUseRebroadcaster(), !relayed);
    EXPECT_EQ(BindingSettings::GetUseHashForGameSession(), !hashed);
  }
}

// The favourite team chosen in the menu is the first value the web offers
// ask the game for; "Not Specified/Any" (or an entry past the names) is -1.
TEST_F(RevealTest, TheFavouriteTeamIsTheWebOffersFirstQueryValue) {
  Voro::Options::SetTextForTesting("RevealWebOfferTeamName=Arsenal,Celtic");
  Open();
  const std::string webOffer = PathOf("WebOffer", "Favorite Team");
  Voro::WebOfferStrategyConcrete strategy;
  Select(webOffer, 1);
  EXPECT_EQ(strategy.WebOfferQueryValue1(0), 1);
  EXPECT_EQ(strategy.WebOfferQueryValue2(0), 0);
  Select(webOffer, 2);
  EXPECT_EQ(strategy.WebOfferQueryValue1(0), -1);
  Select(webOffer, 0);
  EXPECT_EQ(strategy.WebOfferQueryValue1(0), 0);
  Voro::Options::SetTextForTesting(nullptr);
}

// A stream of the test's: only its sizes are read.
class SizedStream final : public Quib::Stream {
 public:
  bool ReadyToStream() override { return true; }
  const uint8_t* GetBuffer() override { return nullptr; }
  uint32_t GetBufferTail() override { return 0; }
  bool IsStreaming() override { return true; }
  void Stop() override {}
  void Restart() override {}
  void GetStreamInfo(Quib::StreamInfo* info) override {
    info->m_uTotalFileSize = total;
    info->m_uTotalDownloaded = 1;
  }
  const char* GetDriveName() override { return "URL:"; }
  int32_t GetState() override { return 0; }
  uint32_t total = 0;
};

// "Stream Info" shows what the web movie's last buffer test saw: the bytes
// buffered, the stream's total size (both in kilobytes) and the fill.
TEST_F(RevealTest, StreamInfoShowsWhatTheWebMoviesBufferTestSaw) {
  Open();
  const std::string webMedia = PathOf("WebOffer", "WebMedia");
  SizedStream stream;
  stream.total = 20480;
  Voro::WebMovie movie;  // no movie playing: nothing buffered
  movie.WebMediaIsBufferReady(&stream);
  EXPECT_EQ(Rows(webMedia)[0].substr(0, 28), "[     0/    20 kBytes](  0%)");
}

// The binding layer's hash and rebroadcaster switches keep what the
// application set from the options at start-up when another item hands its
// switches on before the menu applied its own.
TEST_F(RevealTest, AnotherItemsChangeLeavesTheHashAndRebroadcasterSwitchesAsTheOptionsSetThem) {
  BindingSettings::SetUseHashForGameSession(false);
  BindingSettings::SetUseRebroadcaster(false);
  Voro::PublishRevealSwitches();
  EXPECT_FALSE(BindingSettings::GetUseHashForGameSession());
  EXPECT_FALSE(BindingSettings::GetUseRebroadcaster());
  BindingSettings::SetUseHashForGameSession(true);
  BindingSettings::SetUseRebroadcaster(true);
}

TEST_F(RevealTest, TheThrottleStepsByAKilobyteAndNotBelowZero) {
  Open();
  const std::string webMedia = PathOf("WebOffer", "WebMedia");
  Voro::RevealSwitches& s = Voro::GetRevealSwitches();
  s.throttleRate = 512;
  Select(webMedia, 3);
  EXPECT_EQ(s.throttleRate, 0u);
  Select(webMedia, 3);  // a button acts on every selection
  EXPECT_EQ(s.throttleRate, 0u);
  Select(webMedia, 4);
  EXPECT_EQ(s.throttleRate, 1024u);
  EXPECT_EQ(Rows(webMedia)[1].substr(0, 19), "WIDE OPEN THROTTLE:");
  Select(webMedia, 2);
  EXPECT_EQ(Rows(webMedia)[1].substr(0, 15), "1 kBytes/sec:fa");
  Select(webMedia, 2);
  s.throttleRate = Voro::RevealSwitches::kThrottleStart;
}

// The items whose switches other parts read: the build hands over the start
// values, and every selection the new ones, to the binding layer, the SDK's
// web offers and streams, and the facade's network restart.
TEST_F(RevealTest, TheSwitchesReachTheirReaders) {
  Open();
  const Quib::WebOfferTestSwitches& web = Quib::GetWebOfferTestSwitches();
  // The build gave the web offers the host's buffer for their local script.
  EXPECT_NE(web.pLocalScriptBuffer, nullptr);
  EXPECT_GT(web.uLocalScriptLength, 0u);
  const auto flag = [](bool value) { return std::string(value ? "on" : "off"); };
  // The path of the root's menu `label` that holds `item` (the shared
  // "Online" of the silent sign-in may come first), and `item`'s index in it.
  const auto find = [&](const char* label, const std::string& item) {
    SubmenuOption& root = Voro::GetRevealRoot();
    for (uint32_t i = 0; i < root.GetCount(); ++i) {
      if (strcmp(root.GetOption(i)->GetLabel(), label) != 0) continue;
      const std::string path = "/" + std::string(1, static_cast<char>('0' + i)) + "/";
      const std::vector<std::string> rows = Rows(path);
      for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k].rfind(item + ":", 0) == 0) return std::make_pair(path, static_cast<int>(k));
    }
    ADD_FAILURE() << item << " not in " << label;
    return std::make_pair(std::string("/"), 0);
  };
  const std::string peerMethod = find("Online", "Peer Connect Method").first + std::to_string(
                                     find("Online", "Peer Connect Method").second) + "/";
  const std::string simulate = PathOf("WebOffer", "Simulate");
  struct Case {
    std::string menu;  // a root menu's label, or the path of a radio
    std::string item;  // a child's label, or a radio's entry number
    std::function<std::string()> read;
    std::string expected;  // empty: the toggle's own new state
  };
  const Case cases[] = {
      {"Online", "Use Hash for Game Sessions", [&] { return flag(BindingSettings::GetUseHashForGameSession()); }, ""},
      {"Online", "Utilize Rebroadcaster", [&] { return flag(BindingSettings::GetUseRebroadcaster()); }, ""},
      {"WebOffer", "Use Local Script", [&] { return flag(web.bUseLocalScript); }, ""},
      {simulate, "1", [&] { return flag(web.bServerDown) + flag(web.bUseLocalScript); }, "onoff"},
      {simulate, "2", [&] { return flag(web.bServerTimeout) + flag(web.bServerDown); }, "onoff"},
      {simulate, "3", [&] { return flag(web.bAlwaysNewOffers); }, "on"},
      {simulate, "4", [&] { return flag(web.bUserCantPurchase) + flag(web.bAlwaysNewOffers); }, "onoff"},
      {PathOf("WebOffer", "Select Game"), "2", [&] { return std::string(web.pGameNameOverride); }, "ZRN08X2"},
      {PathOf("WebOffer", "Select Platform"), "2", [&] { return std::string(web.pPlatformOverride); }, "xbox"},
      {PathOf("WebOffer", "WebMedia"), "2", [&] { return flag(Quib::StreamThrottle::IsEnabled()); }, ""},
      {PathOf("WebOffer", "WebMedia"), "4",
       [&] { return std::to_string(Quib::StreamThrottle::GetRate() - Voro::GetRevealSwitches().throttleRate); }, "0"},
      {peerMethod, "0", [&] { return flag(Quib::FacadeConcrete::s_bSimulateIspDisconnect); }, "on"},
  };
  for (const Case& c : cases) {
    const bool entry = c.item[0] >= '0' && c.item[0] <= '9';
    const auto [path, index] = entry ? std::make_pair(c.menu, std::stoi(c.item)) : find(c.menu.c_str(), c.item);
    // A toggle is selected twice, so its reader must follow it both ways
    // (and the item ends as it was).
    for (int round = 0; round < (c.expected.empty() ? 2 : 1); ++round) {
      Select(path, index);
      std::string expected = c.expected;
      if (expected.empty()) {
        const std::string row = Rows(path)[static_cast<size_t>(index)];
        expected = row.substr(row.size() - 4) == "true" ? "on" : "off";
      }
      EXPECT_EQ(c.read(), expected) << path << " " << c.item << " round " << round;
    }
  }
  // The switches back to their start values.
  Select(simulate, 0);
  Voro::GetRevealSwitches() = Voro::RevealSwitches{};
  Voro::PublishRevealSwitches();
  Quib::FacadeConcrete::s_bSimulateIspDisconnect = false;
}

TEST_F(RevealTest, PathsThatLeaveTheTreeSelectNothing) {
  ZQ_NEEDS_ASSERTIONS();
  Open();
  const std::string voro = PathOf("Voro");
  Rows(voro + "0/");  // into the "Asserts" toggle
  EXPECT_TRUE(capture.ReportedMessage("Attempt to navigate into non-expandable option."));
  EXPECT_EQ(Member(Result(), "values"), nullptr);
  for (const char* path : {"", "/", "/9", "/9/9/9/9/", "/\x7f/"}) {
    Select(path, 19);
    Rows(path);
  }
  Select(voro, 5);
  EXPECT_TRUE(Voro::GetAssertionsEnabled());
  Call("RevealAdaptor", "Select", {"3", "0"});
  EXPECT_TRUE(Printed("RevealAdaptor::Select - Invalid Param"));
}

TEST_F(RevealTest, TheLockerItemsWaitForAFullLogin) {
  Open();
  const std::string locker = PathOf("Locker");
  const std::string item = PathOf("Locker", "List Files");
  Select(locker, item[3] - '0');
  EXPECT_EQ(Printed("You can't use this option when not fully logged into an Vy server."), zqtest::kDebugChecksCompiled);
}

TEST_F(RevealTest, VolumeRadiosStartOnTheEntryOfTheCurrentVolume) {
  auto rowsOf = [](RadioOption* radio) {
    std::string on;
    for (uint32_t i = 0; i < radio->GetCount(); ++i)
      if (radio->GetOption(i)->GetValue()) on += radio->GetOption(i)->GetLabel();
    delete radio;
    return on;
  };
  EXPECT_EQ(rowsOf(Voro::MakeVolumeRadio("V", static_cast<int32_t>(0.3f * 100.0f), nullptr, nullptr)), "30");
  EXPECT_EQ(rowsOf(Voro::MakeVolumeRadio("V", static_cast<int32_t>(0.25f * 100.0f), nullptr, nullptr)), "");
}

// The SDK's facade with the lobby port 2000, which no entry of the port
// radio names.
class RevealLoginTest : public RevealTest {
 protected:
  class PortGame final : public QuibTest::FilledGameFacade {
   public:
    void FillGameParameters(Quib::CoreGameParametersClient& p) override {
      FilledGameFacade::FillGameParameters(p);
      p.m_uLoginParametersServerPort = 2000;
      p.m_pLobbyParametersVersionCode = "PS3/DEV";
    }
  };
  void SetUp() override {
    RevealTest::SetUp();
    Quib::Facade::CreateFacade();
    ASSERT_TRUE(Quib::Facade::IsQuibAvailable());
    ASSERT_EQ(Quib::Facade::GetInstance()->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort, 2000u);
  }
  void TearDown() override {
    if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
    RevealTest::TearDown();
  }
  PortGame game;
};

// The SDK's facade with a login slot and a HUD of the test's.
class RevealOnlineTest : public RevealTest {
 protected:
  void SetUp() override {
    RevealTest::SetUp();
    Quib::SetGroupModuleFactory(Quib::GroupModuleId::LoginSlot, Quib::GroupModuleFactory{&QuibTest::CreateLoginSlot});
    Quib::SetGroupModuleFactory(Quib::GroupModuleId::Hud, Quib::GroupModuleFactory{&QuibTest::CreateHud});
    Quib::Facade::CreateFacade();
    ASSERT_TRUE(Quib::Facade::IsQuibAvailable());
  }
  void TearDown() override {
    if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
    Quib::ClearGroupModuleFactories();
    RevealTest::TearDown();
  }
  // The "Online" menu's path and the index of its item `label`.
  std::pair<std::string, int> Item(const char* menu, const char* label) {
    SubmenuOption& root = Voro::GetRevealRoot();
    for (uint32_t m = 0; m < root.GetCount(); ++m) {
      if (strcmp(root.GetOption(m)->GetLabel(), menu) != 0) continue;
      const std::string path = "/" + std::string(1, static_cast<char>('0' + m)) + "/";
      const std::vector<std::string> rows = Rows(path);
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rfind(std::string(label) + ":", 0) == 0) return {path, static_cast<int>(i)};
    }
    return {"", -1};
  }
  QuibTest::FilledGameFacade game;
};

// A language chosen on the developer menu is the SDK's locale and login
// slot 0's.
TEST_F(RevealOnlineTest, TheChosenLanguageIsTheLocaleOfTheSdkAndOfTheFirstLoginSlot) {
  Open();
  const std::string language = PathOf("Localization", "Language");
  ASSERT_NE(language, "");
  ASSERT_NE(QuibTest::gLoginSlot, nullptr);
  Select(language, 1);
  EXPECT_EQ(QuibTest::gLoginSlot->locale, "enGB");
  EXPECT_STREQ(Quib::Facade::GetInstance()->GetCoreGameParameters()->m_Client.m_pGameParametersLocality, "enGB");
  Select(language, 0);
  EXPECT_EQ(QuibTest::gLoginSlot->locale, "enUS");
}

// A marketplace that records what it is asked and answers as told.
class RecordingMarketplace final : public Quib::Marketplace {
 public:
  int32_t RequestInfo(Quib::MarketplaceObserver* observer, int32_t userIndex) override {
    ++infoRequests;
    lastUser = userIndex;
    if (observer != nullptr) succeed ? observer->MarketplaceInfoSuccess() : observer->MarketplaceInfoFailure();
    return 0;
  }
  int32_t Request(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int infoRequests = 0;
  int32_t lastUser = -1;
  bool succeed = true;
};

// "Show Hud List" asks the SDK's HUD for the lobby login slot's list, "Get
// Info" asks the SDK's marketplace for the lobby user's information and
// prints what it answers, and "Relaunch to Invitation" hands the waiting
// invitation to the facade's relaunch.
TEST_F(RevealOnlineTest, TheMarketplaceItemsAskTheSdkAndTheRelaunchItemHandsTheInvitationOn) {
  Open();
  const auto [online, relaunch] = Item("Online", "Relaunch to Invitation");
  const auto [unused, marketplaceIndex] = Item("Online", "Marketplace");
  ASSERT_GE(relaunch, 0);
  ASSERT_GE(marketplaceIndex, 0);
  const std::string marketplace = online + std::string(1, static_cast<char>('0' + marketplaceIndex)) + "/";
  Select(marketplace, 0);
  ASSERT_NE(QuibTest::gHud, nullptr);
  EXPECT_EQ(QuibTest::gHud->listsShown.size(), 1u);
  Select(marketplace, 0);  // off again: nothing asked
  EXPECT_EQ(QuibTest::gHud->listsShown.size(), 1u);

  auto* facade = static_cast<Quib::FacadeConcrete*>(Quib::Facade::GetInstance());
  facade->SetQuibState(Quib::QUIB_STATE_CONNECTED_TO_ISP);
  Quib::ConnectedToIspModules* connected = facade->GetStateMachine()->GetConnectedToIspModules();
  ASSERT_NE(connected, nullptr);
  auto* recording = Quib::AutoRelease(new (__FILE__, __LINE__, 0, Quib::GetDefaultMemoryStrategy()) RecordingMarketplace());
  connected->m_pMarketplace = recording;
  Select(marketplace, 1);
  EXPECT_EQ(recording->infoRequests, 1) << "the item asks the marketplace";
  EXPECT_EQ(recording->lastUser, 0) << "for the lobby user";
  EXPECT_EQ(Printed("Reveal: MarketplaceInfoSuccess."), zqtest::kDebugChecksCompiled);
  Select(marketplace, 1);  // off again: nothing asked
  recording->succeed = false;
  Select(marketplace, 1);
  EXPECT_EQ(recording->infoRequests, 2);
  EXPECT_EQ(Printed("Reveal: MarketplaceInfoFailure."), zqtest::kDebugChecksCompiled);

  Select(online, relaunch);
  EXPECT_FALSE(game.debug.Printed("FacadeConcrete::Relaunch")) << "no invitation waits";
  QuibTest::gLoginSlot->inviteSession = "pelld-7";
  Select(online, relaunch);
  EXPECT_TRUE(game.debug.Printed("FacadeConcrete::Relaunch [0][pelld-7]"));
}

TEST_F(RevealLoginTest, TheLoginRadiosWriteTheSdksParameters) {
  // Kept by the root when it has no "Login" yet, else by the test.
  SubmenuOption* login = Voro::BuildLoginMenu();
  std::unique_ptr<SubmenuOption> owned;
  if (PathOf("Login").empty())
    Voro::GetRevealRoot().AddOption(login);
  else
    owned.reset(login);
  auto entries = [](BaseOption* radio) {
    std::vector<std::string> rows;
    for (uint32_t i = 0; radio->GetOption(i) != nullptr; ++i)
      rows.push_back(std::string(radio->GetOption(i)->GetLabel()) + (radio->GetOption(i)->GetValue() ? "+" : ""));
    return rows;
  };
  const std::vector<std::string> portRows = entries(login->GetOption("Server Port"));
  ASSERT_EQ(portRows.size(), 19u);
  EXPECT_EQ(portRows[18], "2000+");
  EXPECT_EQ(entries(login->GetOption("Server Version"))[2], "PS3/DEV+");
  // The callbacks find their radio from the root by its labels.
  const std::string ports = PathOf("Login", "Server Port");
  const std::string versions = PathOf("Login", "Server Version");
  Select(ports, 17);
  Quib::CoreGameParametersClient& client = Quib::Facade::GetInstance()->GetCoreGameParameters()->m_Client;
  EXPECT_EQ(client.m_uLoginParametersServerPort, 12345u);
  EXPECT_EQ(Printed("RevealAdaptor::LoginReveal_SelectServerPortCB [12345]"), zqtest::kDebugChecksCompiled);
  Select(versions, 0);
  EXPECT_STREQ(client.m_pLobbyParametersVersionCode, "XENON/DEV");
}

TEST_F(RevealLoginTest, ReloadingTheConfigurationLeavesTheItemOff) {
  Open();
  const std::string debug = PathOf("Debug Manager");
  Select(debug, 1);
  EXPECT_EQ(Rows(debug)[1], "Reload Configuration:false:true:false");
}

}  // namespace

namespace {

// Last in this file: it fills the process-wide root.
TEST_F(RevealTest, MenusThatFindTheRootFullAreDroppedWithoutHarm) {
  SubmenuOption& root = Voro::GetRevealRoot();
  while (root.GetCount() < SubmenuOption::kMaxChildren) root.AddOption(new BaseOption("filler"));
  EXPECT_FALSE(root.AddOption(new BaseOption("one too many")));
  Voro::AddSilentSignInItem();
  Voro::AddSilentSignInItem();
  Call("RevealAdaptor", "InitializeModel");
  Voro::AddSilentSignInItem();
  Call("RevealAdaptor", "TerminateModel");
  EXPECT_EQ(root.GetCount(), SubmenuOption::kMaxChildren);
}

}  // namespace
