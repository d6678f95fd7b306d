// The developer menu's "SoundTrack" and "WebOffer" menus.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/framework/favourite_team_handler.h"
#include "host/framework/localization.h"
#include "host/framework/options.h"
#include "host/media/web_movie.h"
#include "host/online/host_strategies.h"
#include "host/screens/reveal_menus.h"
#include "host/screens/reveal_options.h"
#include "host/screens/reveal_switches.h"
#include "host/screens/screen_media.h"
#include "host/screens/screen_script.h"
#include "quib/extensions/netradio/net_radio_facade_concrete.h"

namespace Voro {
namespace {

// ---- SoundTrack

int NowPlaying(int, char* buffer, int size) {
  // Gives the label its text and returns snprintf's result, which is the full length even when the
  // buffer cut the text. Title "Song" at 3.5 of 210 reads "Song  3.50/210.00".
  ScreenMedia* media = GetScreenMedia();
  if (media == nullptr || !media->IsMusicPlaying()) return snprintf(buffer, static_cast<size_t>(size), "Not Playing");
  float position = 0, length = 0;
  media->GetMusicPosition(&position, &length);
  const char* title = media->GetMediaInfo(0);
  return snprintf(buffer, static_cast<size_t>(size), "%s %5.2f/%5.2f", title != nullptr ? title : "",
                  static_cast<double>(position), static_cast<double>(length));
}

void ToggleSoundTrack(int, bool on) {
  if (ScreenMedia* media = GetScreenMedia()) {
    if (on)
      media->ResumeSoundTrack();
    else
      media->PauseSoundTrack();
  }
}

void ToggleAllSound(int, bool on) {
  ScreenMedia* media = GetScreenMedia();
  if (media == nullptr) return;
  // Off runs the steps of on in reverse, so the sound track is paused while the sound player is
  // still up.
  if (on) {
    media->StartSoundPlayer();
    media->ResumeSoundTrack();
  } else {
    media->PauseSoundTrack();
    media->ShutdownSoundPlayer();
  }
}

// Turns a radio entry into a volume from 0 to 1: entry 7 gives 70 / 100, or 0.7. The callers let
// through only 0 to 10, the eleven entries that MakeVolumeRadio creates.
float VolumeOfEntry(int index) { return static_cast<float>(index * 10) / 100.0f; }

void SelectSoundTrackVolume(void*, int index) {
  if (ScreenMedia* media = GetScreenMedia(); media != nullptr && index >= 0 && index <= 10)
    media->SetSoundTrackVolume(VolumeOfEntry(index));
}

void SelectEffectsVolume(void*, int index) {
  if (ScreenMedia* media = GetScreenMedia(); media != nullptr && index >= 0 && index <= 10)
    media->SetEffectsVolume(VolumeOfEntry(index));
}

// The choice last made, also when the net radio's facade is not there.
bool gNetRadioStream = false;

void SelectNetRadio(void*, int index) {
  // Entry 1 is "Stream"; any other index means "Buffer". The choice is stored before the facade is
  // looked up, so GetRevealNetRadioStream reports it even when there is no facade to tell.
  gNetRadioStream = index == 1;
  if (Quib::NetRadioFacadeConcrete* facade = Quib::NetRadioFacadeConcrete::GetInstanceIfAny())
    facade->GetNetRadioGameParameters()->m_bUseStream = gNetRadioStream ? 1 : 0;
}

// A volume in percent: the float times 100, truncated.
int32_t PercentOf(float volume) { return static_cast<int32_t>(volume * 100.0f); }

// ---- WebOffer

void UseLocalScript(int, bool on) {
  GetRevealSwitches().webOfferLocalScript = on;
  PublishRevealSwitches();
}

// The index follows the order of kSimulations in BuildWebOfferMenu, so the two must change
// together. Choosing a simulation also turns the local script off.
void SelectSimulation(void*, int index) {
  RevealSwitches& s = GetRevealSwitches();
  s.webOfferLocalScript = false;
  // All four are cleared first, so at most one simulation is on afterwards. Entry 0 and an index
  // outside the list leave them all off.
  s.webOfferServerDown = s.webOfferTimeout = s.webOfferAlwaysNewOffers = s.webOfferCannotPurchase = false;
  switch (index) {
    case 0: ScreenPrint("LoginReveal:WebOfferServer set to normal operation"); break;
    case 1:
      s.webOfferServerDown = true;
      ScreenPrint("LoginReveal:WebOfferServerDown [ENABLED]");
      break;
    case 2:
      s.webOfferTimeout = true;
      ScreenPrint("LoginReveal:WebOfferServerTimeout [ENABLED]");
      break;
    case 3:
      s.webOfferAlwaysNewOffers = true;
      ScreenPrint("LoginReveal:WebOfferAlwaysNewOffers [ENABLED]");
      break;
    case 4:
      s.webOfferCannotPurchase = true;
      ScreenPrint("LoginReveal:WebOfferUserCantPurchase [ENABLED]");
      break;
    default: break;
  }
  PublishRevealSwitches();
}

constexpr uint32_t kTeamOptionSize = 512;
constexpr uint32_t kTeamNameSize = 32;

// The team tokens of the option, each cut to fit the 32-character name
// buffer; calls `token` for each and answers their count.
template <typename Token>
int ForEachTeamToken(Token token) {
  // The split writes terminators into this local copy, so the option's own text is not touched.
  // Text of "A,,B," yields "A" and "B" and a count of 2: the empty piece is skipped, and the last
  // comma leaves the cursor on the terminator, which ends the loop.
  char text[kTeamOptionSize] = {};
  Options::ReadText("RevealWebOfferTeamName", text, sizeof text, "");
  int count = 0;
  char* cursor = text;
  while (*cursor != '\0') {
    char* end = strchr(cursor, ',');
    if (end != nullptr) *end = '\0';
    char name[kTeamNameSize];
    // The precision limits a token to 30 characters, two less than the buffer holds.
    snprintf(name, sizeof name, "%.*s", static_cast<int>(kTeamNameSize - 2), cursor);
    if (name[0] != '\0') {
      token(name);
      ++count;
    }
    if (end == nullptr) break;
    cursor = end + 1;
  }
  return count;
}

void SelectFavouriteTeam(void*, int index) {
  // The tokens are only counted here. The menu was filled by the same function, which skips empty
  // pieces in the same way, so indexes below the count are teams.
  const int count = ForEachTeamToken([](const char*) {});
  FavouriteTeamHandler& favourite = FavouriteTeamHandler::GetInstance();
  // The entry after the last team is "Not Specified/Any": with three teams, indexes 0 to 2 are
  // stored as they are and index 3 becomes -1.
  favourite.SetFavouriteTeam(index >= 0 && index < count ? index : -1);
  // The web offers ask the game for the profile's favourite team and its
  // second value, which nothing in this host changes from 0.
  WebOfferStrategyConcrete::SetQueryValues(favourite.GetFavouriteTeam(), 0);
}

constexpr const char* kGameCodes[] = {"TEST",    "ZRN08PC", "ZRN08X2", "ZRN08P3", "ZRN07PC", "ZRN07X2", "ZRN07P3",
                                      "VZU08PC", "VZU08X2", "VZU08P3", "TRL08PC", "TRL08X2", "TRL08P3"};
constexpr const char* kPlatformCodes[] = {"xbl2", "PS3", "xbox", "ps2", "kelo"};

// The codes are string literals, so a pointer taken from the table stays valid for the whole run.
// An index outside the table changes nothing and publishes nothing.
void SelectGame(void*, int index) {
  if (index < 0 || index >= static_cast<int>(sizeof kGameCodes / sizeof kGameCodes[0])) return;
  GetRevealSwitches().webOfferGameCode = kGameCodes[index];
  ScreenPrint("WebOfferReveal: Selecting [%s]", kGameCodes[index]);
  PublishRevealSwitches();
}

void SelectPlatform(void*, int index) {
  if (index < 0 || index >= static_cast<int>(sizeof kPlatformCodes / sizeof kPlatformCodes[0])) return;
  GetRevealSwitches().webOfferPlatformCode = kPlatformCodes[index];
  ScreenPrint("WebOfferReveal: Selecting Platform [%s]", kPlatformCodes[index]);
  PublishRevealSwitches();
}

int StreamInfo(int, char* buffer, int size) {
  // Bytes are shown in units of 1024 and the percentage is printed as delivered, not computed
  // here. 524288 of 1048576 bytes at 50 reads "[   512/  1024 kBytes]( 50%)".
  const WebMovieStreamInfo& info = GetWebMovieStreamInfo();
  return snprintf(buffer, static_cast<size_t>(size), "[%6d/%6d kBytes](%3.0f%%)", info.bufferedBytes / 1024,
                  static_cast<int>(info.totalBytes / 1024), static_cast<double>(info.bufferedPercent));
}

int ThrottleText(int, char* buffer, int size) {
  // While the throttle is off the rate is not shown, though it is kept and can still be changed by
  // the two rate items.
  const RevealSwitches& s = GetRevealSwitches();
  if (!s.throttleEnabled) return snprintf(buffer, static_cast<size_t>(size), "WIDE OPEN THROTTLE");
  return snprintf(buffer, static_cast<size_t>(size), "%d kBytes/sec",
                  static_cast<int>(s.throttleRate / RevealSwitches::kThrottleStep));
}

void EnableThrottle(int, bool on) {
  GetRevealSwitches().throttleEnabled = on;
  PublishRevealSwitches();
}

void ThrottleDown(int, bool) {
  uint32_t& rate = GetRevealSwitches().throttleRate;
  // The rate is unsigned, so subtracting from less than one step would wrap to a huge value; it
  // stops at 0 instead.
  rate = rate > RevealSwitches::kThrottleStep ? rate - RevealSwitches::kThrottleStep : 0;
  PublishRevealSwitches();
}

void ThrottleUp(int, bool) {
  GetRevealSwitches().throttleRate += RevealSwitches::kThrottleStep;
  PublishRevealSwitches();
}

}  // namespace

bool GetRevealNetRadioStream() { return gNetRadioStream; }

// Applies the start-up switch to the media before the items are made, so the "Toggle SoundTrack"
// item starts in the state just set. The net radio choice is only remembered here; the facade
// receives it on a selection.
SubmenuOption* BuildSoundTrackMenu() {
  ScreenMedia* media = GetScreenMedia();
  const bool soundTrack = Options::ReadStartupSwitch("SoundTrack", true);
  ToggleSoundTrack(0, soundTrack);
  gNetRadioStream = Options::ReadStartupSwitch("NetRadioStreaming", false);
  auto* menu = new SubmenuOption("SoundTrack");
  menu->AddOption(new LabelOption("Not Playing", NowPlaying, 0));
  menu->AddOption(new ToggleOption("Toggle SoundTrack", soundTrack, ToggleSoundTrack, 0));
  menu->AddOption(new ToggleOption("Toggle All Sound", true, ToggleAllSound, 0));
  // Without media the percentage is -1, which equals no entry, so none is marked.
  menu->AddOption(MakeVolumeRadio("SoundTrack Volume", media != nullptr ? PercentOf(media->GetSoundTrackVolume()) : -1,
                                  SelectSoundTrackVolume, nullptr));
  menu->AddOption(MakeVolumeRadio("SoundEffects Volume", media != nullptr ? PercentOf(media->GetEffectsVolume()) : -1,
                                  SelectEffectsVolume, nullptr));
  auto* radio = new RadioOption("NetRadio", SelectNetRadio, nullptr);
  radio->AddOption(new ToggleOption("Buffer", !gNetRadioStream, nullptr, 0));
  radio->AddOption(new ToggleOption("Stream", gNetRadioStream, nullptr, 0));
  menu->AddOption(radio);
  return menu;
}

// Writes the local script switch without publishing it. BuildRevealMenus publishes once after its
// last menu, so another caller would have to do that itself.
SubmenuOption* BuildWebOfferMenu() {
  RevealSwitches& s = GetRevealSwitches();
  s.webOfferLocalScript = Options::ReadSwitch("WebOfferUseLocalScript", false);
  auto* menu = new SubmenuOption("WebOffer");
  menu->AddOption(new ToggleOption("Use Local Script", s.webOfferLocalScript, UseLocalScript, 0));
  auto* simulate = new RadioOption("Simulate", SelectSimulation, nullptr);
  static const char* const kSimulations[] = {"WebOfferServer OK", "WebOfferServer Down", "WebOfferServer Timeout",
                                             "WebOfferServer Always New Offers", "Disable Purchase Permission"};
  for (int i = 0; i < 5; ++i) simulate->AddOption(new ToggleOption(kSimulations[i], i == 0, nullptr, 0));
  menu->AddOption(simulate);
  // The stored setting counts teams from 1 when the menu is built (0: none
  // marked), while a selection stores the entry's index.
  auto* teams = new RadioOption("Favorite Team", SelectFavouriteTeam, nullptr);
  const int32_t favourite = FavouriteTeamHandler::GetInstance().GetFavouriteTeam();
  int entry = 0;
  // The tokens are keys for Localization, and the entry shows the text found for them. The counter
  // moves once per token, which keeps it equal to the entry's place in the radio.
  ForEachTeamToken([&](const char* token) {
    qv::core::String label;
    Localization::GetInstance().GetString(&label, token);
    teams->AddOption(new ToggleOption(label.c_str(), favourite == entry + 1, nullptr, 0));
    ++entry;
  });
  // Stays last, because SelectFavouriteTeam treats the first index past the teams as no team. The
  // -1 it stores is what marks this entry at the next build.
  teams->AddOption(new ToggleOption("Not Specified/Any", favourite == -1, nullptr, 0));
  menu->AddOption(teams);
  auto* games = new RadioOption("Select Game", SelectGame, nullptr);
  for (const char* code : kGameCodes) games->AddOption(new ToggleOption(code, strcmp(code, "TEST") == 0, nullptr, 0));
  menu->AddOption(games);
  auto* platforms = new RadioOption("Select Platform", SelectPlatform, nullptr);
  for (const char* code : kPlatformCodes)
    platforms->AddOption(new ToggleOption(code, strcmp(code, "Windows") == 0, nullptr, 0));
  menu->AddOption(platforms);
  auto* webMedia = new SubmenuOption("WebMedia");
  webMedia->AddOption(new LabelOption("Stream Info", StreamInfo, 0));
  webMedia->AddOption(new LabelOption("Throttle", ThrottleText, 0));
  webMedia->AddOption(new ToggleOption("Enable Throttle", s.throttleEnabled, EnableThrottle, 0));
  // The two rate items ignore their on/off value, so every switch of the item moves the rate by
  // one step.
  webMedia->AddOption(new ToggleOption("Throttle Down", false, ThrottleDown, 0));
  webMedia->AddOption(new ToggleOption("Throttle Up", false, ThrottleUp, 0));
  menu->AddOption(webMedia);
  return menu;
}

}  // namespace Voro
