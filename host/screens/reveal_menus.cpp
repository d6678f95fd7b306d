/*
 * Builds the developer menu's tree and holds the callbacks that carry out its choices. Each build
 * function reads options or running state to decide which items start on, and the callbacks later
 * write to the switches, the SDK's facade and parameters, Localization or the controller override.
 * Toggle callbacks receive the item's user value and its new state, while radio callbacks receive
 * the chosen entry's index, so entry order is part of their contract. BuildRevealMenus joins the
 * menus under the root and publishes the switches last. The facade may be absent at any time, so
 * callbacks look it up again on each call and skip their work without it.
 */
#include "host/screens/reveal_menus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/framework/app/app.h"
#include "host/framework/host_switches.h"
#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "host/online/game_facade_concrete.h"
#include "host/online/host_strategies.h"
#include "host/online/memory_strategy_concrete.h"
#include "host/screens/file_selector_adaptor.h"
#include "host/screens/reveal_adaptor.h"
#include "host/screens/reveal_options.h"
#include "host/screens/reveal_switches.h"
#include "host/screens/screen_script.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/memory/kiv_value_gc_allocator.h"
#include "quib/core/activity/null_modules.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/debug/debug_manager.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/social/invitation_manager.h"
#include "quibinterface/common/binding_settings.h"

namespace Voro {
namespace {

Quib::Facade* TheFacade() { return Quib::Facade::GetInstance(); }

// Null when either the facade or its parameters are absent, so callers need a single test.
Quib::CoreGameParametersClient* CoreParameters() {
  Quib::Facade* facade = TheFacade();
  Quib::CoreGameParameters* parameters = facade != nullptr ? facade->GetCoreGameParameters() : nullptr;
  return parameters != nullptr ? &parameters->m_Client : nullptr;
}

Quib::DebugManager* TheDebugManager() {
  Quib::Facade* facade = TheFacade();
  return facade != nullptr ? facade->GetDebugManager() : nullptr;
}

// A radio of plain entries; the one equal to `current` starts on.
RadioOption* MakeRadio(const char* label, const char* const* entries, uint32_t count, const char* current,
                       RadioOption::Callback callback) {
  auto* radio = new RadioOption(label, callback, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    // The entries carry no callback of their own; the radio's callback gets the index. A null
    // current value marks none.
    auto* entry = new ToggleOption(entries[i], current != nullptr && strcmp(entries[i], current) == 0, nullptr, 0);
    radio->AddOption(entry);
  }
  return radio;
}

// Entry `index` of the radio found by the two labels; null when absent.
const char* EntryLabel(const char* menu, const char* radio, int index) {
  // Reads the label from the tree and not from the tables, because LoginRadio may have appended an
  // entry that no table holds. The two labels must match those used when the menu was built.
  BaseOption* found = FindRevealOption(menu, radio);
  BaseOption* entry = found != nullptr && index >= 0 ? found->GetOption(static_cast<uint32_t>(index)) : nullptr;
  return entry != nullptr ? entry->GetLabel() : nullptr;
}

// ---- Voro

void AssertsToggled(int, bool on) { SetAssertionsEnabled(on); }
void KivTracesToggled(int, bool on) {
  GetRevealSwitches().kivTraces = on;
  // The hook is optional. The switch is set first, so the choice is recorded even when no hook is
  // installed.
  if (GetRevealHooks().setKivTraces != nullptr) GetRevealHooks().setKivTraces(on);
}

// ---- Debug Manager

void EnableDebugManager(int, bool on) {
  if (Quib::DebugManager* manager = TheDebugManager()) {
    if (on)
      manager->Enable();
    else
      manager->Disable();
  }
}

void ReloadConfiguration(int, bool on) {
  // Works as a push button: switching on rescans and then sets the item back to off, while a call
  // with off does nothing. The item is reset even when there is no manager to rescan.
  if (!on) return;
  if (Quib::DebugManager* manager = TheDebugManager()) manager->RescanConfig();
  if (BaseOption* item = FindRevealOption("Debug Manager", "Reload Configuration"))
    static_cast<ToggleOption*>(item)->SetValue(false);
}

void FileLogging(int, bool on) {
  // Without a manager neither starting nor stopping has any effect.
  Quib::DebugManager* manager = TheDebugManager();
  if (manager == nullptr) return;
  if (on)
    manager->StartLoggingToFile("DebugManagerLog.txt");
  else
    manager->StopLoggingToFile();
}

// ---- Localization

struct CaseEntry {
  const char* label;
  int32_t mode;
};
// SelectCase uses the radio index directly as a position in this table, and BuildLocalizationMenu
// adds the entries in the same order.
constexpr CaseEntry kCases[] = {{"Mixed Case", Localization::kCaseMixed},
                                {"UPPER CASE", Localization::kCaseUpper},
                                {"lower case", Localization::kCaseLower}};

void SelectCase(void*, int index) {
  if (index >= 0 && index < static_cast<int>(sizeof kCases / sizeof kCases[0]))
    Localization::GetInstance().SetCaseMode(kCases[index].mode);
}

// The label is data as well as text: its first eight characters must have the form "[ENG_US]",
// because SelectLanguage cuts the codes out by position and BuildLocalizationMenu compares them
// with the current language. The locale is the form handed to the SDK.
struct LanguageEntry {
  const char* label;
  const char* locale;
};
constexpr LanguageEntry kLanguages[] = {
    {"[ENG_US] [en_US] English (US)", "enUS"},     {"[ENG_GB] [en_GB] English (British)", "enGB"},
    {"[FRE_FR] [fr_FR] French", "frFR"},            {"[SPA_ES] [es_ES] Spanish", "esES"},
    {"[JPN_JP] [ja_JP] Japanese", "jaJP"},          {"[ITA_IT] [it_IT] Italian", "itIT"},
    {"[KOR_KR] [ko_KR] Korean", "koKR"},            {"[GER_DE] [de_DE] German", "deDE"},
    {"[DUT_NL] [nl_NL] Dutch", "nlNL"},             {"[NOR_NO] [no_NO] Norwegian", "noNO"},
    {"[POR_PT] [pt_PT] Portuguese", "ptPT"},        {"[SWE_SE] [sv_SE] Swedish", "svSE"},
    {"[SPA_MX] [es_MX] Mexican Spanish", "esMX"},   {"[DAN_DK] [da_DK] Danish", "daDK"},
    {"[FIN_FI] [fi_FI] Finnish", "fiFI"},           {"[POL_PL] [pl_PL] Polish", "plPL"},
    {"[HUN_HU] [hu_HU] Hungarian", "huHU"},         {"[CZE_CZ] [cs_CZ] Czech", "csCZ"},
    {"[RUS_RU] [ru_RU] Russian", "ruRU"},           {"[LNG_LG] [lg_LG] Longest Language", "lgLG"},
};
constexpr int kLanguageCount = static_cast<int>(sizeof kLanguages / sizeof kLanguages[0]);

// The locale text the SDK keeps for the chosen language, for the life of
// the process.
char gLocale[8] = "";

// Changes the language in Localization and in the SDK, then has the screens load their texts
// again. For "[FRE_FR] [fr_FR] French" the language is "FRE", the country "FR" and the locale
// "frFR".
void SelectLanguage(void*, int index) {
  if (index < 0 || index >= kLanguageCount) return;
  const char* label = kLanguages[index].label;
  char language[4] = {label[1], label[2], label[3], '\0'};
  char country[3] = {label[5], label[6], '\0'};
  Localization::GetInstance().SetLanguage(language, country);
  // The core parameters hold a pointer to this buffer, not to the table, so it must be filled
  // before it is handed over. A later choice rewrites the same buffer in place.
  snprintf(gLocale, sizeof gLocale, "%s", kLanguages[index].locale);
  if (Quib::CoreGameParametersClient* parameters = CoreParameters()) parameters->m_pGameParametersLocality = gLocale;
  Quib::Facade* facade = TheFacade();
  if (Quib::LoginSlot* slot = facade != nullptr ? facade->GetLoginSlot(0) : nullptr) slot->SetLocale(gLocale);
  // Looked up after SetLanguage, so the help text comes in the new language.
  qv::core::String help;
  Localization::GetInstance().GetString(&help, "HELP");
  // The number after the event name counts the strings that follow it and has to match them.
  SendScreenEvent("_root", "stdHelpPopupLoaded", 1, "_root.gMainMenu");
  SendScreenEvent("_global.gVOZUTicker", "setHelpIcon", 3, "0", "SELECT", help.c_str());
  SendScreenEvent("_root", "initMenuLocalization", 0);
  SendScreenEvent("_root.gMainMenu", "AddMenu", 0);
}

// ---- Online

void UseKickStart(int, bool on) {
  if (on)
    KickStart::CreateInstance();
  else
    KickStart::DestroyInstance();
}

void UseHashForGameSession(int, bool on) {
  // The switch and the binding layer are set together so that both hold the same value;
  // UseRebroadcaster does the same.
  GetRevealSwitches().useHashForGameSession = on;
  BindingSettings::SetUseHashForGameSession(on);
}

void ThumbButtonNetKill(int, bool on) {
  ScreenPrint("LoginReveal:ThumbButtonNetKillCB [%s]\n", on ? "ENABLED" : "DISABLED");
  GetRevealSwitches().thumbButtonNetKill = on;
}

void RelaunchToInvitation(int, bool) {
  Quib::Facade* facade = TheFacade();
  Quib::LoginSlot* slot = facade != nullptr ? facade->GetLoginSlot(0) : nullptr;
  const char* invitation = slot != nullptr ? slot->GetInviteSessionId() : nullptr;
  // A non-null invitation can only have come through the facade, so the facade needs no second
  // test here. An empty session id is treated as no invitation.
  if (invitation != nullptr && invitation[0] != '\0') facade->Relaunch(0, invitation);
}

void UseLobbyInvites(int, bool on) {
  GetRevealSwitches().lobbyInvites = on;
  Quib::SetUsingInvitationManager(on);
}

void UseRebroadcaster(int, bool on) {
  GetRevealSwitches().useRebroadcaster = on;
  BindingSettings::SetUseRebroadcaster(on);
}

// An index other than 0 or 1 leaves the connection method alone, but the display toggle and the
// network restart are still requested. The toggle is only a flag here, and the adaptor's frame
// handler sends it later.
void SelectPeerConnectMethod(void*, int index) {
  if (index == 0 || index == 1)
    if (Quib::CoreGameParametersClient* parameters = CoreParameters())
      parameters->m_eGameSetupPeerConnectionMethod = index;
  RevealAdaptor::RequestToggleDisplay();
  GetRevealSwitches().networkRestartRequest = true;
  // Comes after the restart request is set, so that the published switches include it.
  PublishRevealSwitches();
}

void MarketplaceHud(int, bool on) {
  // Switching the item off leaves the facade null, so only switching on shows the list.
  // MarketplaceInfo uses the same form.
  Quib::Facade* facade = on ? TheFacade() : nullptr;
  if (Quib::Hud* hud = facade != nullptr ? facade->GetHud() : nullptr) hud->ShowList(facade->GetLobbyLoginSlot());
}

// What the marketplace tells of the "Get Info" request.
class MarketplaceInfoObserver final : public Quib::MarketplaceObserver {
 public:
  void MarketplaceInfoSuccess() override { ScreenPrint("Reveal: MarketplaceInfoSuccess.\n"); }
  void MarketplaceInfoFailure() override { ScreenPrint("Reveal: MarketplaceInfoFailure.\n"); }
};
// The request is given this object's address, so it is a global and outlives the call that makes
// the request.
MarketplaceInfoObserver gMarketplaceObserver;

void MarketplaceInfo(int, bool on) {
  Quib::Facade* facade = on ? TheFacade() : nullptr;
  Quib::Marketplace* marketplace = facade != nullptr ? facade->GetMarketplace() : nullptr;
  if (marketplace != nullptr) marketplace->RequestInfo(&gMarketplaceObserver, LobbyUserIndex());
}

// Nine fixed sequences of telemetry events, each opened and closed by a
// 'TEST' event.
constexpr uint32_t FourCc(const char (&s)[5]) {
  // Packs the characters with the first in the highest byte: "TEST" becomes 0x54455354. The
  // parameter type accepts only arrays of five characters, meaning four and the terminator, so a
  // literal of another length does not compile. The casts to uint8_t keep a character above 127
  // from spreading its sign into the other bytes.
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
// Events per test, with the opening and closing ones included; test 1 is the first entry.
constexpr int kTelemetryCounts[9] = {11, 42, 33, 23, 23, 15, 29, 13, 39};

// Test 1 logs 11 events: numbers 0 and 10 are the 'TEST' ones and 1 to 9 take their codes from the
// two tables. Event 1 is GSET with GMAI, event 2 PARA with GAME, event 3 GSET with RULE and event
// 4 PARA with SESS. As both indexes come from the same number, PARA only meets SESS and GAME, and
// GSET only GMAI and RULE.
void TelemetryTest(int test, bool on) {
  if (!on || test < 1 || test > 9) return;
  static constexpr uint32_t kModules[] = {FourCc("PARA"), FourCc("GSET")};
  static constexpr uint32_t kGroups[] = {FourCc("SESS"), FourCc("GMAI"), FourCc("GAME"), FourCc("RULE")};
  const int count = kTelemetryCounts[test - 1];
  char text[64];
  for (int i = 0; i < count; ++i) {
    snprintf(text, sizeof text, "Test%d event %d", test, i);
    if (i == 0 || i == count - 1)
      Quib::LogTelemetryEvent(FourCc("TEST"), FourCc("TEST"), text);
    else
      Quib::LogTelemetryEvent(kModules[i % 2], kGroups[i % 4], text);
  }
}

// ---- Memory

int GcPoolUsed(int pool, char* buffer, int size) {
  // Pool 0 is the value pool and any other number the general pool. A pool that does not exist
  // reads as 0 used.
  uint32_t used = 0;
  if (pool == 0) {
    if (KivValueGCAllocator* values = KivGetValuePool()) used = values->GetStatistics().bytesAllocated;
  } else if (FERUL_PoolManager* general = KivGetGeneralPool()) {
    used = general->GetStatistics().bytesAllocated;
  }
  return snprintf(buffer, static_cast<size_t>(size), "Total Used: %u", used);
}

// Null when the app or its game facade is not there, or when the facade has no heap to give; the
// callers test for it.
MemoryStrategyConcrete* HeapOf(int type) {
  App* app = App::GetInstance();
  GameFacadeConcrete* facade = app != nullptr ? app->GetGameFacade() : nullptr;
  return facade != nullptr ? facade->GetHeapByType(type) : nullptr;
}

// The user value: the heap type times 4 plus the figure.
int HeapFigure(int user, char* buffer, int size) {
  // User value 11 is heap type 2 and figure 3, since 11 / 4 is 2 and 11 % 4 is 3, which shows
  // "Total High". The formats, the values below and the items in HeapMenu must keep one order.
  static const char* const kFormats[] = {"Requested Used: %u", "Total Used: %u", "Total Free: %u",
                                         "Total High: %u"};
  MemoryStrategyConcrete* heap = HeapOf(user / 4);
  // A missing heap is shown with empty figures, so the label still gets a text.
  MemoryStrategyConcrete::Statistics figures = heap != nullptr ? heap->GetStatistics()
                                                               : MemoryStrategyConcrete::Statistics{};
  const uint64_t values[] = {figures.requestedUsed, figures.totalUsed, figures.totalFree, figures.totalHigh};
  return snprintf(buffer, static_cast<size_t>(size), kFormats[user % 4], static_cast<unsigned>(values[user % 4]));
}

void DumpHeap(int type, bool) {
  // The item's state is ignored, so either switch of it dumps the heap.
  if (MemoryStrategyConcrete* heap = HeapOf(type)) heap->DumpHeap();
}

// The type goes to the labels packed with the figure's number, but to the dump item unpacked,
// because DumpHeap uses it as it is.
SubmenuOption* HeapMenu(const char* label, int type) {
  auto* menu = new SubmenuOption(label);
  menu->AddOption(new LabelOption("Used", HeapFigure, type * 4 + 0));
  menu->AddOption(new LabelOption("Used2", HeapFigure, type * 4 + 1));
  menu->AddOption(new LabelOption("Free", HeapFigure, type * 4 + 2));
  menu->AddOption(new LabelOption("High Watermark", HeapFigure, type * 4 + 3));
  menu->AddOption(new ToggleOption("Dump Heap", false, DumpHeap, type));
  return menu;
}

// ---- Login

constexpr const char* kServerAddresses[] = {
    "lobby.dev.zarn.test",  "lobby.cert.zarn.test", "lobby.prod.zarn.test", "lobby.qa1.zarn.test",
    "lobby.qa2.zarn.test",  "lobby.stress.zarn.test", "lobby.eu.zarn.test", "lobby.us.zarn.test",
    "lobby.beta.zarn.test", "127.0.0.1",
};
// Kept as text because the entries serve as labels; SelectServerPort turns the chosen one back
// into a number.
constexpr const char* kServerPorts[] = {"11950", "11960", "10450", "10460", "11550", "11560",
                                        "11650", "11660", "10050", "10060", "10760", "10150",
                                        "10160", "11050", "11060", "21950", "21960", "12345"};
constexpr const char* kServerVersions[] = {"XENON/DEV", "XENON/CERT", "PS3/DEV", "XBOX/DEV",
                                           "PS2/DEV",   "PC/DEV",     "INVALID"};

// A login radio with the entry of the current value on, or one more entry
// showing that value when none equals it.
template <size_t N>
RadioOption* LoginRadio(const char* label, const char* const (&entries)[N], const char* current,
                        RadioOption::Callback callback) {
  RadioOption* radio = MakeRadio(label, entries, N, current, callback);
  // A current value outside the table is appended and marked. With port 12000 the radio gets the
  // 18 table ports and then "12000" as index 18, so the active setting stays visible and can be
  // chosen again. A null value adds nothing.
  bool found = false;
  for (const char* entry : entries) found = found || (current != nullptr && strcmp(entry, current) == 0);
  if (!found && current != nullptr) radio->AddOption(new ToggleOption(current, true, nullptr, 0));
  return radio;
}

void SelectServerAddress(void*, int index) {
  const char* label = EntryLabel("Login", "Server Addresses", index);
  if (label == nullptr) return;
  ScreenPrint("RevealAdaptor::LoginReveal_SelectServerAddressCB [%s]\n", label);
  // Only the pointer is stored, so the option that owns the label has to live as long as the
  // parameters are read. The server version is stored in the same way.
  if (Quib::CoreGameParametersClient* parameters = CoreParameters()) parameters->m_pLoginParametersServerAddress = label;
}

void SelectServerPort(void*, int index) {
  const char* label = EntryLabel("Login", "Server Port", index);
  if (label == nullptr) return;
  // Every entry here is a decimal number, either from the table or printed with "%u" by
  // BuildLoginMenu, so the conversion gives back the port that the label shows.
  const uint32_t port = static_cast<uint32_t>(strtoul(label, nullptr, 10));
  ScreenPrint("RevealAdaptor::LoginReveal_SelectServerPortCB [%u]\n", port);
  if (Quib::CoreGameParametersClient* parameters = CoreParameters()) parameters->m_uLoginParametersServerPort = port;
}

void SelectServerVersion(void*, int index) {
  const char* label = EntryLabel("Login", "Server Version", index);
  if (label == nullptr) return;
  ScreenPrint("RevealAdaptor::LoginReveal_SelectServerVersionCB [%s]\n", label);
  if (Quib::CoreGameParametersClient* parameters = CoreParameters()) parameters->m_pLobbyParametersVersionCode = label;
}

// ---- Controller Input

constexpr const char* kButtons[] = {"Up", "Down", "Left", "Right", "Start", "Back", "LS", "RS",
                                    "LB", "RB",   "A",    "B",     "X",     "Y",    "LT", "RT"};

void SelectController(void*, int index) {
  // The override's state and its controller are set by one call, so this passes the present state
  // back along with the new controller. EnableOverride does the reverse.
  if (index >= 0) RevealAdaptor::SetControllerOverride(RevealAdaptor::IsControllerOverrideOn(), uint32_t(index));
}
// The button number is the name's position in kButtons. SetOverrideButton drops a number outside
// its array, which has room for more buttons than are named here.
void OverrideButton(int button, bool on) { RevealAdaptor::SetOverrideButton(static_cast<uint32_t>(button), on); }
void EnableOverride(int, bool on) { RevealAdaptor::SetControllerOverride(on, RevealAdaptor::GetOverrideController()); }

// ---- Silent sign-in

void SilentSignIn(int, bool on) {
  // The page is told whether silent login is enabled before it is asked to start one.
  SendScreenEvent("_root.gKelo.gLogin", "setSilentLoginEnabled", 1, on ? "true" : "false");
  if (on) SendScreenEvent("_root.gKelo.gLogin", "startSilentLogin", 0);
}

// The menu that the "Silent SignIn" item and the developer menu share.
SubmenuOption* gSharedOnline = nullptr;

}  // namespace

SubmenuOption* BuildVoroMenu() {
  // The option can only turn assertions off. When it is true the state stays as it was, and the
  // item below shows that state rather than the option.
  if (!Options::ReadSwitch("Asserts", true)) SetAssertionsEnabled(false);
  GetRevealSwitches().kivTraces = Options::ReadSwitch("KivTraces", false);
  auto* menu = new SubmenuOption("Voro");
  menu->AddOption(new ToggleOption("Asserts", GetAssertionsEnabled(), AssertsToggled, 0));
  menu->AddOption(new ToggleOption("Kiv Traces", GetRevealSwitches().kivTraces, KivTracesToggled, 0));
  return menu;
}

// The manager is read here only for the first item's starting state, and without one the item
// starts off. The callbacks fetch the manager again, so the menu also works if it appears later.
SubmenuOption* BuildDebugManagerMenu() {
  Quib::DebugManager* manager = TheDebugManager();
  auto* menu = new SubmenuOption("Debug Manager");
  menu->AddOption(
      new ToggleOption("Enable DebugManager", manager != nullptr && manager->IsEnabled(), EnableDebugManager, 0));
  menu->AddOption(new ToggleOption("Reload Configuration", false, ReloadConfiguration, 0));
  menu->AddOption(new ToggleOption("Enable File Logging", false, FileLogging, 0));
  return menu;
}

// The case and language radios start on the entries that match what Localization uses now. The two
// display items start off without asking it.
SubmenuOption* BuildLocalizationMenu() {
  Localization& localization = Localization::GetInstance();
  auto* menu = new SubmenuOption("Localization");
  menu->AddOption(new ToggleOption("Toggle Tag Display", false,
                                   [](int, bool on) { Localization::GetInstance().SetTagDisplay(on); }, 0));
  menu->AddOption(new ToggleOption("Toggle # Display", false,
                                   [](int, bool on) { Localization::GetInstance().SetHashDisplay(on); }, 0));
  auto* cases = new RadioOption("Case", SelectCase, nullptr);
  for (const CaseEntry& entry : kCases)
    cases->AddOption(new ToggleOption(entry.label, localization.GetCaseMode() == entry.mode, nullptr, 0));
  menu->AddOption(cases);
  char current[16] = "";
  const char* language = localization.GetLanguageText();
  const char* country = localization.GetCountryText();
  // Builds the same eight characters that a label begins with, such as "[ENG_US]", and the loop
  // below compares exactly those. A missing language or country becomes empty text and matches no
  // entry.
  snprintf(current, sizeof current, "[%s_%s]", language != nullptr ? language : "", country != nullptr ? country : "");
  auto* languages = new RadioOption("Language", SelectLanguage, nullptr);
  for (const LanguageEntry& entry : kLanguages)
    languages->AddOption(new ToggleOption(entry.label, strncmp(entry.label, current, 8) == 0, nullptr, 0));
  menu->AddOption(languages);
  return menu;
}

SubmenuOption* BuildOnlineMenu() {
  RevealSwitches& switches = GetRevealSwitches();
  // The options are taken into the switches before any item is made, so the items can start from
  // the switches.
  switches.thumbButtonNetKill = Options::ReadStartupSwitch("ThumbButtonNetKill", false);
  // The binding layer took both from the same options at start-up; the
  // build applies them again, and only these items change them later.
  switches.useHashForGameSession = Options::ReadStartupSwitch("UseHashForGameSession", true);
  switches.useRebroadcaster = Options::ReadSwitch("UseRebroadcaster", true);
  BindingSettings::SetUseHashForGameSession(switches.useHashForGameSession);
  BindingSettings::SetUseRebroadcaster(switches.useRebroadcaster);
  const bool lobbyInvites = Options::ReadStartupSwitch("LobbyInvites", switches.lobbyInvites);
  auto* menu = new SubmenuOption("Online");
  menu->AddOption(new ToggleOption("Use KickStart", false, UseKickStart, 0));
  menu->AddOption(
      new ToggleOption("Use Hash for Game Sessions", switches.useHashForGameSession, UseHashForGameSession, 0));
  menu->AddOption(new ToggleOption("ThumbButtonNetKill", switches.thumbButtonNetKill, ThumbButtonNetKill, 0));
  menu->AddOption(new ToggleOption("Relaunch to Invitation", false, RelaunchToInvitation, 0));
  menu->AddOption(new ToggleOption("Use Lobby Invites", lobbyInvites, UseLobbyInvites, 0));
  menu->AddOption(new ToggleOption("Utilize Rebroadcaster", switches.useRebroadcaster, UseRebroadcaster, 0));
  Quib::CoreGameParametersClient* parameters = CoreParameters();
  // Without parameters the method counts as 0 and "Host-Client" is marked. The two entries must
  // stay in this order, because SelectPeerConnectMethod stores the index as the method.
  const int32_t method = parameters != nullptr ? parameters->m_eGameSetupPeerConnectionMethod : 0;
  auto* peer = new RadioOption("Peer Connect Method", SelectPeerConnectMethod, nullptr);
  peer->AddOption(new ToggleOption("Host-Client", method == 0, nullptr, 0));
  peer->AddOption(new ToggleOption("Peer-Web", method == 1, nullptr, 0));
  menu->AddOption(peer);
  auto* marketplace = new SubmenuOption("Marketplace");
  marketplace->AddOption(new ToggleOption("Show Hud List", false, MarketplaceHud, 0));
  marketplace->AddOption(new ToggleOption("Get Info", false, MarketplaceInfo, 0));
  menu->AddOption(marketplace);
  auto* telemetry = new SubmenuOption("Telemetry");
  char label[8];
  // The test number is the item's user value and starts at 1, as TelemetryTest expects.
  for (int test = 1; test <= 9; ++test) {
    snprintf(label, sizeof label, "Test%d", test);
    telemetry->AddOption(new ToggleOption(label, false, TelemetryTest, test));
  }
  menu->AddOption(telemetry);
  return menu;
}

// Works before or after BuildRevealMenus. If no "Online" menu is known yet it adds one to the root
// and remembers it; otherwise the item joins the menu already there.
void AddSilentSignInItem() {
  if (gSharedOnline == nullptr) {
    auto* online = new SubmenuOption("Online");
    // Remembered only if the root took it, so the pointer does not refer to a menu outside the
    // tree.
    if (GetRevealRoot().AddOption(online)) gSharedOnline = online;
  }
  const bool on = Options::ReadStartupSwitch("SilentSignin", false);
  if (gSharedOnline != nullptr) gSharedOnline->AddOption(new ToggleOption("Silent SignIn", on, SilentSignIn, 0));
  // Run at once with the option's value, so the page learns the setting without a selection, even
  // when it is off or the item could not be added.
  SilentSignIn(0, on);
}

SubmenuOption* BuildMemoryMenu() {
  auto* menu = new SubmenuOption("Memory");
  auto* gc = new SubmenuOption("GC Pool");
  // The last argument is the pool number for GcPoolUsed: 0 here and 1 for the non-GC pool.
  gc->AddOption(new LabelOption("Used", GcPoolUsed, 0));
  menu->AddOption(gc);
  auto* other = new SubmenuOption("Non-GC Pool");
  other->AddOption(new LabelOption("Used", GcPoolUsed, 1));
  menu->AddOption(other);
  menu->AddOption(HeapMenu("Quib Default", GameFacadeConcrete::kHeapDefault));
  menu->AddOption(HeapMenu("Quib Persistent", GameFacadeConcrete::kHeapPersistent));
  menu->AddOption(HeapMenu("Quib Web Offer", GameFacadeConcrete::kHeapWebOffer));
  return menu;
}

// Without parameters all three radios get a null current value, so they list only their tables and
// mark nothing.
SubmenuOption* BuildLoginMenu() {
  Quib::CoreGameParametersClient* parameters = CoreParameters();
  char port[16] = "";
  if (parameters != nullptr) snprintf(port, sizeof port, "%u", parameters->m_uLoginParametersServerPort);
  auto* menu = new SubmenuOption("Login");
  menu->AddOption(LoginRadio("Server Addresses", kServerAddresses,
                             parameters != nullptr ? parameters->m_pLoginParametersServerAddress : nullptr,
                             SelectServerAddress));
  menu->AddOption(LoginRadio("Server Port", kServerPorts, parameters != nullptr ? port : nullptr, SelectServerPort));
  menu->AddOption(LoginRadio("Server Version", kServerVersions,
                             parameters != nullptr ? parameters->m_pLobbyParametersVersionCode : nullptr,
                             SelectServerVersion));
  return menu;
}

SubmenuOption* BuildControllerMenu() {
  auto* menu = new SubmenuOption("Controller Input");
  auto* select = new RadioOption("Select Controller", SelectController, nullptr);
  // The hook is optional; without it the radio is left with no entries.
  const uint32_t count = GetRevealHooks().controllerCount != nullptr ? GetRevealHooks().controllerCount() : 0;
  char label[24];
  for (uint32_t i = 0; i < count; ++i) {
    // Labels count from 1 while the override counts from 0, so controller 0 is shown as
    // "Controller 1".
    snprintf(label, sizeof label, "Controller %u", i + 1);
    select->AddOption(new ToggleOption(label, RevealAdaptor::GetOverrideController() == i, nullptr, 0));
  }
  menu->AddOption(select);
  auto* buttons = new SubmenuOption("Buttons");
  // The loop index becomes the item's user value and so the button number that OverrideButton
  // receives.
  for (int i = 0; i < static_cast<int>(sizeof kButtons / sizeof kButtons[0]); ++i)
    buttons->AddOption(new ToggleOption(kButtons[i], false, OverrideButton, i));
  menu->AddOption(buttons);
  menu->AddOption(new ToggleOption("Enable Controller Input", false, EnableOverride, 0));
  return menu;
}

// Makes eleven entries from 0 to 100 in steps of ten, so entry n stands for n * 10 percent. A
// percentage of 70 marks entry 7, while 75 or -1 marks none.
RadioOption* MakeVolumeRadio(const char* label, int32_t percent, void (*callback)(void*, int), void* user) {
  auto* radio = new RadioOption(label, callback, user);
  char text[8];
  for (int value = 0; value <= 100; value += 10) {
    snprintf(text, sizeof text, "%d", value);
    radio->AddOption(new ToggleOption(text, value == percent, nullptr, 0));
  }
  return radio;
}

// The order of the calls sets each menu's index under the root, and the overlay's paths are made
// of those indexes. "Voro" comes first in ZQ_DEBUG builds only and moves the others along by one,
// so code that needs a certain item finds it by label.
void BuildRevealMenus() {
  SubmenuOption& root = GetRevealRoot();
#if defined(ZQ_DEBUG)
  root.AddOption(BuildVoroMenu());
#else
  // The network game distribution switch is still taken from its option.
#endif
  GetRevealSwitches().netGameDistribution = Options::ReadSwitch("UseNetGameDistInGame", true);
  root.AddOption(BuildDebugManagerMenu());
  root.AddOption(BuildLocalizationMenu());
  root.AddOption(BuildLockerMenu());
  // The menu's own "Online" becomes the one the silent sign-in item joins.
  SubmenuOption* online = BuildOnlineMenu();
  // If the root refuses the menu, the pointer keeps its former value and AddSilentSignInItem goes
  // on using that.
  if (root.AddOption(online)) gSharedOnline = online;
  root.AddOption(BuildMemoryMenu());
  root.AddOption(BuildLoginMenu());
  root.AddOption(BuildSoundTrackMenu());
  root.AddOption(BuildControllerMenu());
  root.AddOption(BuildWebOfferMenu());
  // Last, because the build functions above write their options into the switches and most do not
  // publish them.
  PublishRevealSwitches();
}

}  // namespace Voro
