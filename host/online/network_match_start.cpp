/*
 * Reads the SDK's current game session at the start of a network match and passes its users on to
 * the game through IZarn. AnnounceNetworkMatch looks up the facade, the session and the game
 * interface, and returns early with a partly filled result when one of them is missing. Otherwise
 * TellUsers walks the match's user list, and TellStatistics formats each user's record as text. No
 * state is kept between calls, so each call reports the session as it is then.
 */
#include "host/online/network_match_start.h"

#include <cstdio>

#include "engine/core/debug/assert.h"
#include "host/framework/voro_interfaces.h"
#include "host/framework/zarn_link.h"
#include "platform/debug/debug_output.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/session/game_user.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/users/user.h"

namespace Voro {
namespace {

// Word 9 is the highest one read below, so the array needs at least ten.
constexpr uint32_t kStatWords = 10;
constexpr int32_t kWeatherValue = 4;

void DottedQuad(uint32_t address, char (&text)[16]) {
  snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
           static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
           static_cast<int>(address & 0xFF));
}

// The record's words as far as its statistics text goes; the rest stay 0.
void TellStatistics(IZarn* zarn, Quib::User* user, uint8_t isLocal) {
  int32_t words[kStatWords] = {};
  if (user != nullptr) user->GetStatsRecord(words, sizeof words, "l*");
  char text[48];
  // Values below 1 are raised to 1, so a user without a record is told as "1" here and as "0:0:0"
  // in the triple.
  snprintf(text, sizeof text, "%d", words[9] > 1 ? words[9] : 1);
  zarn->SetUserStat(text, isLocal);
  // Words 2 and 3 change places: a record with 12, 5 and 3 in words 1 to 3 gives "12:3:5".
  snprintf(text, sizeof text, "%d:%d:%d", words[1], words[3], words[2]);
  zarn->SetUserStatTriple(text, isLocal);
  zarn->SetUserStatValue(words[4], isLocal);
}

// The players the match's start named: the lobby's list may already have
// lost one of them (the match then ends at once for nobody, in the field).
void TellUsers(IZarn* zarn, Quib::GameSessionConcrete* session) {
  zarn->SetSessionFlag(session->HasSystemFlag18() ? 1 : 0);
  Quib::List<Quib::GameUser>* users = session->GetMatchUserList();
  const uint32_t count = users != nullptr ? users->GetNumberOfElements() : 0;
  QV_ASSERT_MSG(count == 2, "GameUser List is not equal to 2");
  for (uint32_t i = 0; i < count; ++i) {
    Quib::GameUser* gameUser = users->GetElementAt(i);
    if (gameUser == nullptr) continue;
    Quib::User* user = gameUser->GetUser();
    const char* name = gameUser->GetName() != nullptr ? gameUser->GetName() : "";
    // An entry without a user object takes the other branch and is told to the game as the
    // opponent.
    if (user != nullptr && user->IsLocalUser()) {
      zarn->SetLocalUserIsHost(Quib::Facade::IsSameUser(session->GetMatchRecord().strHost, name) ? 1 : 0);
      zarn->SetUserName(name, 1);
      TellStatistics(zarn, user, 1);
    } else {
      zarn->SetUserName(name, 0);
      TellStatistics(zarn, user, 0);
      char external[16], internal[16];
      DottedQuad(gameUser->GetExternalAddress(), external);
      DottedQuad(gameUser->GetInternalAddress(), internal);
      char line[64];
      snprintf(line, sizeof line, "Ext IP: %s, Int IP: %s\n", external, internal);
      platform::DebugOutput(line);
      zarn->SetOpponentAddresses(external, internal);
    }
  }
}

}  // namespace

NetworkMatchStart AnnounceNetworkMatch() {
  NetworkMatchStart start;
  Quib::Facade* facade = Quib::Facade::GetInstance();
  if (facade == nullptr) return start;
  // Filled in before the session is looked for, so the controller can be valid even when the
  // result says nothing was announced.
  if (auto* slot = static_cast<Quib::LoginSlotAbstract*>(facade->GetLobbyLoginSlot())) start.controller = slot->GetControllerId();
  Quib::GameSessionManagerConcrete* sessions = Quib::GetGameSessionManagerConcrete();
  Quib::GameSessionConcrete* session = sessions != nullptr ? sessions->GetCurrentGameSessionConcrete() : nullptr;
  IZarn* zarn = GetZarnInterface();
  if (session == nullptr || zarn == nullptr) return start;
  TellUsers(zarn, session);
  if (const int32_t* values = session->GetGameStateValues()) start.weatherLocation = values[kWeatherValue];
  start.announced = true;
  return start;
}

}  // namespace Voro
