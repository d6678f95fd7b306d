/*
 * Joins the match screen's script to the field being played. Script calls arrive in the static
 * sMethod functions, which mostly act on the current model's field; the field's events come back
 * through the observer methods and go to the script by TellScreen. InitializeModel creates the
 * model, sets the game's state and registers the field and the paddle keys as handlers;
 * ReleaseModel undoes this. Because a script may end the model from inside an event its own field
 * sent, m_uScriptCalls counts the running calls, and a model ended during one is deleted later.
 */
#include "host/screens/field_adaptor.h"

#include <cstdio>
#include <cstring>

#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/process_manager.h"
#include "host/framework/zarn_link.h"
#include "host/game/match_end.h"
#include "host/game/match_signals.h"
#include "host/game/network_field.h"
#include "host/game/player.h"
#include "host/game/rewards.h"
#include "host/game/voro_object.h"
#include "host/screens/paddle_keys.h"
#include "host/screens/screen_host.h"
#include "host/screens/screen_media.h"
#include "kiv/script/value/kiv_object.h"
#include "quibinterface/trell_api_helper/shown_text.h"
#include "quib/core/facade/facade.h"

namespace Voro {
namespace {

constexpr int32_t kGameStateField = 3;
constexpr uint32_t kLocalPositions = 4;
constexpr float kCoordinateScale = 1000.0f;
constexpr uint32_t kMaxDrawEntries = FieldAdaptor::kMaxDrawEntries;
// The scoreboard's rows start at y 1150 and step by 150, so the first three players stand at 1150,
// 1000 and 850.
constexpr float kBoardX = 1760.0f, kBoardY = 1150.0f, kBoardStep = 150.0f, kBoardW = 1300.0f, kBoardH = 150.0f;

struct ScoreAchievement {
  uint32_t score;
  uint32_t achievement;
};
// Each pair is a score and the achievement awarded when the scorer reaches exactly that score.
constexpr ScoreAchievement kScoreAchievements[] = {{5, 980004}, {10, 980005}, {15, 980006}, {20, 980007}};

Field* CurrentField() { return GetFieldScreenField(); }

// The negative check comes before the cast, since -1 as an unsigned number would be huge. Null is
// the answer for a missing field and for an index out of range, and the callers rely on it.
Player* PlayerAt(Field* field, int32_t index) {
  if (field == nullptr || index < 0 || static_cast<uint32_t>(index) >= field->GetNumberOfPlayers()) return nullptr;
  return field->GetPlayer(static_cast<uint32_t>(index));
}

const char* ByUserText(bool byUser) { return byUser ? "USER" : "SYSTEM"; }

// An online match is one on the networked field, whatever its game type.
bool IsOnlineField(Field* field) { return field != nullptr && field->GetFieldType() == Field::kTypeNetworked; }

}  // namespace

// Awards only in a two-player match with exactly one local player, and only when that player
// scored; two people on one machine, or a point by the opponent, earn nothing.
void AwardScoreAchievement(Field* field, Player* scorer) {
  if (field == nullptr || scorer == nullptr || field->GetNumberOfPlayers() != 2) return;
  Player* local = nullptr;
  uint32_t locals = 0;
  for (uint32_t position = 0; position < kLocalPositions; ++position)
    if (Player* candidate = field->GetLocalPlayer(position)) {
      local = candidate;
      ++locals;
    }
  if (locals != 1 || local != scorer) return;
  // The comparison is for equality, so each award comes once on the way up: 10 gives the second
  // one, 11 gives none.
  for (const ScoreAchievement& award : kScoreAchievements)
    if (scorer->m_uScore == award.score) field->AwardAchievement(scorer, award.achievement);
}

// A player that cannot be found counts as remote. Otherwise the player is local when a local
// position holds the same user, compared by name and not by pointer.
bool IsRemoteFieldPlayer(Field* field, int32_t index) {
  Player* player = PlayerAt(field, index);
  if (player == nullptr) return true;
  for (uint32_t position = 0; position < kLocalPositions; ++position) {
    Player* local = field->GetLocalPlayer(position);
    if (local != nullptr && Quib::Facade::IsSameUser(player->GetName(), local->GetName())) return false;
  }
  return true;
}

// Null when the adaptor, its model or the model's field is missing; the script methods take this
// to mean that no match is on.
Field* GetFieldScreenField() {
  FieldAdaptor* adaptor = FieldAdaptor::GetInstance();
  return adaptor != nullptr ? adaptor->GetModel() != nullptr ? adaptor->GetModel()->GetField() : nullptr : nullptr;
}

// The caller's array must have room for kMaxDrawEntries. Players' score rows come first and the
// field's objects after them, an order MakeFieldDrawList depends on.
uint32_t ListFieldDrawEntries(Field* field, FieldDrawEntry* entries) {
  if (field == nullptr) return 0;
  uint32_t players = field->GetNumberOfPlayers();
  uint32_t objects = field->GetNumberOfObjects();
  // Players have priority when space runs out: if there were room for 10 entries, 4 players would
  // leave 6 for objects, and 10 or more players none.
  if (players > kMaxDrawEntries) players = kMaxDrawEntries;
  if (players + objects > kMaxDrawEntries) objects = kMaxDrawEntries - players;
  uint32_t count = 0;
  for (uint32_t i = 0; i < players; ++i) {
    Player* player = field->GetPlayer(i);
    FieldDrawEntry& board = entries[count++];
    board = FieldDrawEntry{kBoardX, kBoardY - kBoardStep * static_cast<float>(i), kBoardW, kBoardH, 0, "scor",
                           static_cast<int32_t>(player->m_uScore), player->GetName()};
    // The mask drops the top byte, so 0xFF3366CC becomes 0x3366CC; a player without a paddle gets
    // 0.
    board.colour = (player->GetPaddle() != nullptr ? player->GetPaddle()->GetColour() : 0) & 0xFFFFFFu;
  }
  for (uint32_t j = 0; j < objects; ++j) {
    VoroObject* object = field->GetVoroObject(j);
    // Missing objects are skipped without using up an entry, so the list has no gaps and the count
    // may be lower than the sum above.
    if (object == nullptr) continue;
    FieldDrawEntry& entry = entries[count++];
    const uint32_t tag = object->GetTag();
    // The tag's four characters are unpacked from the highest byte down: 0x62616C6C gives "ball".
    // Objects have no score or name, so they carry -1 and an empty text.
    entry = FieldDrawEntry{object->GetPosition().x,
                           object->GetPosition().y,
                           object->GetWidth(),
                           object->GetHeight(),
                           object->GetColour() & 0xFFFFFFu,
                           {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                            static_cast<char>(tag), '\0'},
                           -1,
                           ""};
  }
  return count;
}

namespace {
// A player's name as the match screen shows it: the persona the session
// gave the field came from the server.
KivValue* PlayerName(const char* name) { return ScreenString(ShownText(name).c_str()); }
}  // namespace

// Builds one script object with the members "o0", "o1" and so on, one per entry, plus the network
// status. Without a field the object is empty and has no status either.
KivValue* MakeFieldDrawList(Field* field) {
  KivObject* result = ScreenObject();
  if (field == nullptr) return result;
  FieldDrawEntry entries[kMaxDrawEntries];
  // Limited in the same way as in ListFieldDrawEntries, so an index below this number is a score
  // row, and only those get the name member "n". With 2 players and 3 objects, "o0" and "o1" have
  // names and "o2" to "o4" have none.
  const uint32_t players = field->GetNumberOfPlayers() < kMaxDrawEntries ? field->GetNumberOfPlayers() : kMaxDrawEntries;
  const uint32_t count = ListFieldDrawEntries(field, entries);
  char name[8];
  for (uint32_t i = 0; i < count; ++i) {
    const FieldDrawEntry& e = entries[i];
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "x", ScreenFloat(e.x));
    ScreenSet(entry, "y", ScreenFloat(e.y));
    ScreenSet(entry, "w", ScreenFloat(e.w));
    ScreenSet(entry, "h", ScreenFloat(e.h));
    ScreenSet(entry, "c", ScreenInteger(static_cast<int32_t>(e.colour)));
    ScreenSet(entry, "t", ScreenString(e.tag));
    ScreenSet(entry, "s", ScreenInteger(e.score));
    if (i < players) ScreenSet(entry, "n", PlayerName(e.name));
    snprintf(name, sizeof name, "o%u", i);
    ScreenSet(result, name, entry);
  }
  KivObject* status = ScreenObject();
  ScreenSet(status, "_visible", ScreenBoolean(field->IsNetworkStatusVisible()));
  ScreenSet(result, "txtNetworkStatus", status);
  return result;
}

FieldAdaptor::FieldAdaptor() : ScreenAdaptor(kMethodCount) {}

// The screen is expected to have ended its model by now; one that is still here is released
// anyway.
FieldAdaptor::~FieldAdaptor() {
  VORO_ASSERT_MSG(m_pModel == nullptr || !Game::IsRunning(), "Model not terminated by screen.");
  ReleaseModel();
  // Nothing of a field runs once the screens go.
  m_uScriptCalls = 0;
  // This returns at once while the call count is not 0, which would leave retired models undeleted
  // and the reaper, a member of this object, in the process manager. Hence the reset before it.
  DeleteRetiredModels();
}

void FieldAdaptor::RegisterMethods() {
  // The texts are the names the script uses; a new method needs its row here to be reachable.
  static const ScreenMethod kMethods[] = {
      {"InitializeModel", sMethod_InitializeModel},
      {"TerminateModel", sMethod_TerminateModel},
      {"GetObjects", sMethod_GetObjects},
      {"GetCoordinateScale", sMethod_GetCoordinateScale},
      {"SetLocalUserController", sMethod_SetLocalUserController},
      {"ProcessAlert", sMethod_ProcessAlert},
      {"PauseGame", sMethod_PauseGame},
      {"ResumeGame", sMethod_ResumeGame},
      {"TogglePauseGame", sMethod_TogglePauseGame},
      {"LeaveGame", sMethod_LeaveGame},
      {"GetNumberOfPlayers", sMethod_GetNumberOfPlayers},
      {"GetPlayerName", sMethod_GetPlayerName},
      {"GetPlayerScore", sMethod_GetPlayerScore},
      {"GetWinnerName", sMethod_GetWinnerName},
      {"GetEndCause", sMethod_GetEndCause},
      {"IsOnlineGame", sMethod_IsOnlineGame},
      {"IsRemotePlayer", sMethod_IsRemotePlayer},
      {"FeedbackPlayers", sMethod_FeedbackPlayers},
      {"LeaveField", sMethod_LeaveField},
      {"GoToGame", sMethod_GoToGame},
      {"GetUnlockedItems", sMethod_GetUnlockedItems},
      {"Rematch", sMethod_Rematch},
      {"ShouldOfferRematch", sMethod_ShouldOfferRematch},
      {"GetGameMode", sMethod_GetGameMode},
      {"IsOnlineLeagueGame", sMethod_IsOnlineLeagueGame},
  };
  RegisterTable(kMethods);
}

// The handler leaves the process manager before it is deleted, as the manager would otherwise call
// a freed object on its next pass.
void FieldAdaptor::StopPaddleKeys() {
  if (m_pPaddleKeys == nullptr) return;
  if (ProcessManager* processes = GetScreenProcessManager()) processes->RemoveHandler(m_pPaddleKeys);
  delete m_pPaddleKeys;
  m_pPaddleKeys = nullptr;
}

void FieldAdaptor::ReleaseModel() {
  FieldModel* model = m_pModel;
  if (model == nullptr) return;
  // Cleared before anything else, so GetField answers null from here on and a second release
  // during this one returns at once.
  m_pModel = nullptr;
  if (Field* field = model->GetField()) {
    // The field must be out of the process manager and without this observer before the model
    // goes; afterwards neither side may call the other.
    if (ProcessManager* processes = GetScreenProcessManager()) processes->RemoveHandler(field);
    field->RemoveObserver(this);
    // The game's end signal reaches the screen's field only.
    if (GetScreenField() == field) SetScreenField(nullptr);
  }
  // The paddle keys were built on this field, so they go before the model can be deleted.
  StopPaddleKeys();
  EndMatchState();
  // No script call is running, so no field code is further up the stack and the model can go at
  // once.
  if (m_uScriptCalls == 0) {
    delete model;
    return;
  }
  // The field that called the script is still running: it is deleted after
  // its call has returned, on the handlers' next pass.
  for (FieldModel*& slot : m_pRetiredModels) {
    if (slot != nullptr) continue;
    slot = model;
    // One reaper serves all the waiting models, so it is added for the first and not again.
    // Without a process manager the models wait for the destructor.
    if (!m_bReaperQueued) {
      if (ProcessManager* processes = GetScreenProcessManager()) {
        processes->AddHandler(&m_Reaper);
        m_bReaperQueued = true;
      }
    }
    return;
  }
  // More models ended inside one call of a field than there are places: the
  // last is left undeleted (a leak) rather than freed under the running field.
  VORO_ASSERT_MSG(false, "Too many field models ended inside one call of the field.");
}

// The game learns the match is over as it learnt it began: by its state. A
// game that plays a match of its own beside the field (the networked match,
// while it owns the screen) ends it then and gives the screen back.
void FieldAdaptor::EndMatchState() {
  if (!m_bMatchStateSet) return;
  // Cleared first so that the state is given back once per match: GameOver usually comes here
  // before ReleaseModel does, and the second call then does nothing.
  m_bMatchStateSet = false;
  IZarn* zarn = GetZarnInterface();
  // The old state returns only if the game is still in the field state. With 1 remembered, a game
  // still in the field state goes back to 1, while one that has moved on to another state is left
  // there.
  if (zarn != nullptr && zarn->GetState() == kGameStateField && m_iGameStateBefore != kGameStateField)
    zarn->SetState(m_iGameStateBefore);
}

void FieldAdaptor::DeleteRetiredModels() {
  // Models may still be in use while a script call runs; the reaper then stays queued.
  if (m_uScriptCalls != 0) return;
  if (m_bReaperQueued) {
    if (ProcessManager* processes = GetScreenProcessManager()) processes->RemoveHandler(&m_Reaper);
    m_bReaperQueued = false;
  }
  for (FieldModel*& slot : m_pRetiredModels) {
    // The place is emptied before the delete, so it never holds a pointer to a deleted model.
    FieldModel* model = slot;
    slot = nullptr;
    delete model;
  }
}

// Sends an event to the script at the path given to InitializeModel. The number of arguments is
// passed apart from the texts, and a text beyond that number is not read.
void FieldAdaptor::TellScreen(const char* function, int32_t count, const char* first, const char* second) {
  // A counter rather than a flag, because calls can nest: a script handling an alert may pause the
  // game, and the Paused event then comes back here at depth 2. Only when the outermost call has
  // returned is it 0 again.
  ++m_uScriptCalls;
  if (count >= 2)
    SendScreenEvent(m_CallbackPath, function, 2, first, second);
  else if (count == 1)
    SendScreenEvent(m_CallbackPath, function, 1, first);
  else
    SendScreenEvent(m_CallbackPath, function, 0);
  --m_uScriptCalls;
}

Field* FieldAdaptor::GetField() const { return m_pModel != nullptr ? m_pModel->GetField() : nullptr; }

// Stores the controller for the next InitializeModel, which uses it and resets it to
// NO_CONTROLLER.
void FieldAdaptor::SetLocalUserController(int32_t controllerId) {
  VORO_ASSERT_MSG(m_iControllerId == NO_CONTROLLER,
                  "Two calls to SetLocalUserController without a call to InitializeModel happened.");
  m_iControllerId = controllerId;
}

void FieldAdaptor::LeaveGame() {
  if (Field* field = CurrentField()) field->EndGame();
}

void FieldAdaptor::GameOver(Player* winner) {
  // Rewards come first, while the model and its field are sure to exist. The script is told last,
  // since it may end the model inside that call, and nothing after it touches the field.
  Rewards::GetInstance().MatchEnded(winner, GetField());
  EndMatchState();
  TellScreen("doEndGame", 0);
}

void FieldAdaptor::PlayerScored(Player* player) { AwardScoreAchievement(GetField(), player); }

void FieldAdaptor::AlertOccurred(int32_t kind, int32_t value) {
  // Sixteen characters hold any 32-bit number; the longest, -2147483648, needs 12 with its
  // terminator.
  char first[16], second[16];
  snprintf(first, sizeof first, "%d", kind);
  snprintf(second, sizeof second, "%d", value);
  TellScreen("alertOccurred", 2, first, second);
}

void FieldAdaptor::Paused(bool byUser) { TellScreen("pauseGame", 1, ByUserText(byUser)); }

void FieldAdaptor::Resumed(bool byUser) { TellScreen("resumeGame", 1, ByUserText(byUser)); }

// Starts a match. The script passes its callback path and the field's type and receives the
// model's id, or undefined without an adaptor. The controller must have been set beforehand;
// otherwise 0 is used.
KivValue* FieldAdaptor::sMethod_InitializeModel(KivValue*, int32_t count) {
  FieldAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenUndefined();
  VORO_ASSERT_MSG(self->m_pModel == nullptr, "Model already created.");
  // A repeated call answers the existing model's id and leaves the callback path, the controller
  // and the game's state as they are.
  if (self->m_pModel != nullptr) return ScreenInteger(static_cast<int32_t>(self->m_pModel->GetId()));
  if (self->m_iControllerId == NO_CONTROLLER) {
    ScreenPrint(
        "FieldAdaptor: Assuming Kickstart and Setting controller to 0 since kickstart does not set a user option.");
    self->SetLocalUserController(0);
  }
  if (ScreenMedia* media = GetScreenMedia()) media->PauseSoundTrack();
  // Stored before the adaptor starts to observe the field, because every event is sent to this
  // path.
  ScreenParamText(count, 0, self->m_CallbackPath, sizeof self->m_CallbackPath);
  char type[32];
  ScreenParamText(count, 1, type, sizeof type);
  self->m_pModel = new FieldModel(type, static_cast<uint32_t>(self->m_iControllerId), GetScreenModelManager());
  // The choice holds for one match only; the reset also lets the next SetLocalUserController pass
  // its assertion.
  self->m_iControllerId = NO_CONTROLLER;
  if (IZarn* zarn = GetZarnInterface()) {
    // Must be read before the state is changed, as EndMatchState later restores this value.
    // Without the game interface the flag stays false and nothing is restored.
    self->m_iGameStateBefore = zarn->GetState();
    zarn->SetState(kGameStateField);
    self->m_bMatchStateSet = true;
  }
  if (Field* field = self->m_pModel->GetField()) {
    field->AddObserver(self);
    if (ProcessManager* processes = GetScreenProcessManager()) {
      // Without a process manager the model exists but its field is not driven from here, and no
      // paddle keys are made.
      processes->AddHandler(field);
      // The local paddle follows the player's keys from here on.
      self->m_pPaddleKeys = new PaddleKeys(field);
      processes->AddHandler(self->m_pPaddleKeys);
    }
  }
  return ScreenInteger(static_cast<int32_t>(self->m_pModel->GetId()));
}

// The script gets an empty text whether or not there was a model; ReleaseModel accepts a missing
// one.
KivValue* FieldAdaptor::sMethod_TerminateModel(KivValue*, int32_t count) {
  FieldAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenString("");
  VORO_ASSERT_MSG(self->m_pModel != nullptr, "Model not created.");
  self->ReleaseModel();
  return ScreenString("");
}

KivValue* FieldAdaptor::sMethod_GetObjects(KivValue*, int32_t count) { return MakeFieldDrawList(CurrentField()); }

KivValue* FieldAdaptor::sMethod_GetCoordinateScale(KivValue*, int32_t count) { return ScreenFloat(kCoordinateScale); }

KivValue* FieldAdaptor::sMethod_SetLocalUserController(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  if (GetInstance() != nullptr && value != nullptr) GetInstance()->SetLocalUserController(value->toInteger());
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_ProcessAlert(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  if (Field* field = CurrentField(); field != nullptr && value != nullptr) field->ProcessAlert(value->toInteger());
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_PauseGame(KivValue*, int32_t count) {
  // True marks the pause as the user's, the kind that TogglePauseGame is able to end.
  if (Field* field = CurrentField()) field->Pause(true);
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_ResumeGame(KivValue*, int32_t count) {
  if (Field* field = CurrentField()) field->Resume();
  return ScreenUndefined();
}

// Answers whether this call has paused the game: true after pausing a running field, false after
// resuming one.
KivValue* FieldAdaptor::sMethod_TogglePauseGame(KivValue*, int32_t count) {
  Field* field = CurrentField();
  if (field == nullptr) return ScreenBoolean(false);
  switch (field->GetState()) {
    case Field::kRunning:
      field->Pause(true);
      return ScreenBoolean(true);
    case Field::kPausedByUser:
      field->Resume();
      return ScreenBoolean(false);
    // Every other state, such as a pause not made by the user, is left alone and answered with
    // false.
    default:
      return ScreenBoolean(false);
  }
}

KivValue* FieldAdaptor::sMethod_LeaveGame(KivValue*, int32_t count) {
  LeaveGame();
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_GetNumberOfPlayers(KivValue*, int32_t count) {
  Field* field = CurrentField();
  return ScreenInteger(field != nullptr ? static_cast<int32_t>(field->GetNumberOfPlayers()) : 0);
}

// A missing parameter, a missing field and an index out of range all give an empty name.
KivValue* FieldAdaptor::sMethod_GetPlayerName(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  Player* player = value != nullptr ? PlayerAt(CurrentField(), value->toInteger()) : nullptr;
  return PlayerName(player != nullptr ? player->GetName() : "");
}

// The answer 0 can mean a score of 0 or no such player; the script can tell them apart by
// GetNumberOfPlayers.
KivValue* FieldAdaptor::sMethod_GetPlayerScore(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  Player* player = value != nullptr ? PlayerAt(CurrentField(), value->toInteger()) : nullptr;
  return ScreenInteger(player != nullptr ? static_cast<int32_t>(player->m_uScore) : 0);
}

// Empty while the field has no winner as well as without a field.
KivValue* FieldAdaptor::sMethod_GetWinnerName(KivValue*, int32_t) {
  Field* field = CurrentField();
  const Player* winner = field != nullptr ? field->GetMatchWinner() : nullptr;
  return PlayerName(winner != nullptr ? winner->GetName() : "");
}

KivValue* FieldAdaptor::sMethod_GetEndCause(KivValue*, int32_t) {
  // Only a networked field has an end cause; for a local one the cast gives null and the script
  // gets an empty text.
  auto* field = dynamic_cast<NetworkField*>(CurrentField());
  return ScreenString(field != nullptr ? GetMatchEndRow(field->GetEndCause()).name : "");
}

KivValue* FieldAdaptor::sMethod_IsOnlineGame(KivValue*, int32_t count) { return ScreenBoolean(IsOnlineField(CurrentField())); }

KivValue* FieldAdaptor::sMethod_IsRemotePlayer(KivValue*, int32_t count) {
  KivValue* value = ScreenParam(count, 0);
  // A missing parameter becomes -1, which PlayerAt rejects, so the answer is true, as for any
  // unknown player.
  return ScreenBoolean(IsRemoteFieldPlayer(CurrentField(), value != nullptr ? value->toInteger() : -1));
}

// Only the networked field offers the player review.
KivValue* FieldAdaptor::sMethod_FeedbackPlayers(KivValue*, int32_t count) {
  if (Field* field = CurrentField()) {
    VORO_ASSERT_MSG(IsOnlineField(field), "This is not an online game");
    field->FeedbackPlayers();
  }
  return ScreenUndefined();
}

// Shuts the field down, where LeaveGame ends the game in it. The model stays in place until the
// script calls TerminateModel.
KivValue* FieldAdaptor::sMethod_LeaveField(KivValue*, int32_t count) {
  if (Field* field = CurrentField()) field->Shutdown();
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_GoToGame(KivValue*, int32_t count) {
  ChangeScreenState(new LoadGameState());
  return ScreenUndefined();
}

KivValue* FieldAdaptor::sMethod_GetUnlockedItems(KivValue*, int32_t count) { return ScreenUndefined(); }

// A networked match's rematch: its network stops and the session leaves the
// lobby its parameters, which match the two users up again once the online
// session comes back. A local match has none.
KivValue* FieldAdaptor::sMethod_Rematch(KivValue*, int32_t count) {
  fputs("Gonna try a rematch\n", stdout);
  if (Field* field = CurrentField()) field->StopNetwork();
  return ScreenUndefined();
}

// Only asks the field and starts nothing; the script calls Rematch separately.
KivValue* FieldAdaptor::sMethod_ShouldOfferRematch(KivValue*, int32_t count) {
  fputs("Gonna try a rematch\n", stdout);
  Field* field = CurrentField();
  return ScreenBoolean(field != nullptr && field->ShouldOfferRematch());
}

KivValue* FieldAdaptor::sMethod_GetGameMode(KivValue*, int32_t count) {
  Field* field = CurrentField();
  // Without a field the answer is 0, so the script cannot tell that case from a mode whose value
  // is 0.
  return ScreenInteger(field != nullptr ? static_cast<int32_t>(field->GetGameMode()) : 0);
}

KivValue* FieldAdaptor::sMethod_IsOnlineLeagueGame(KivValue*, int32_t count) {
  Field* field = CurrentField();
  return ScreenBoolean(field != nullptr && field->IsOnlineLeagueGame());
}

}  // namespace Voro
