// "FieldAdaptor": the sample field's screen. It creates the field model,
// hands the screen the field's drawing list, players and scores, pauses and
// resumes the match, and tells the screen's script object what the field
// reports (end of match, alerts, pauses).
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"
#include "host/game/field.h"
#include "host/screens/screen_adaptor.h"

namespace Voro {

class FieldModel;
class PaddleKeys;

class FieldAdaptor : public ScreenAdaptor<FieldAdaptor>, public FieldObserver {
 public:
  static constexpr int32_t kMethodCount = 23;
  static constexpr int32_t NO_CONTROLLER = -1;
  static constexpr uint32_t kCallbackPathSize = 128;
  static constexpr uint32_t kMaxDrawEntries = 20;

  FieldAdaptor();
  ~FieldAdaptor() override;
  const char* GetExtObjectName() override { return "FieldAdaptor"; }
  void RegisterMethods() override;

  // The controller of the local user of the next model; once between models.
  void SetLocalUserController(int32_t controllerId);
  // Ends the match of the current model, when there is one.
  static void LeaveGame();

  FieldModel* GetModel() const { return m_pModel; }
  const char* GetCallbackPath() const { return m_CallbackPath; }
  int32_t GetControllerId() const { return m_iControllerId; }

  // FieldObserver
  void GameOver(Player* winner) override;
  void PlayerScored(Player* player) override;
  void AlertOccurred(int32_t kind, int32_t value) override;
  void Paused(bool byUser) override;
  void Resumed(bool byUser) override;

 private:
  Field* GetField() const;
  // Takes the paddle's keys off the screen's handlers, before the model goes.
  void StopPaddleKeys();
  // Takes the model off the screen: its field leaves the handlers and stops
  // telling this adaptor. The model is deleted at once unless its field is
  // inside one of its own calls (it told the screen's script, which ended
  // the model): then it waits until the field's call is over.
  void ReleaseModel();
  // Gives the game its state from before the match, when the match state
  // this adaptor set is still the game's: the match is over.
  void EndMatchState();
  // Deletes the models released during a field's call, once none runs.
  void DeleteRetiredModels();
  // A call of the screen's script made from inside the field's code.
  void TellScreen(const char* function, int32_t count, const char* first = nullptr,
                  const char* second = nullptr);

  // Deletes the released models on the screen's next pass of its handlers,
  // after the field's call that released them has returned.
  class Reaper final : public ProcessHandler {
   public:
    explicit Reaper(FieldAdaptor* owner) : m_pOwner(owner) {}
    void Process() override { m_pOwner->DeleteRetiredModels(); }

   private:
    FieldAdaptor* m_pOwner;
  };

  static KivValue* sMethod_InitializeModel(KivValue*, int32_t);
  static KivValue* sMethod_TerminateModel(KivValue*, int32_t);
  static KivValue* sMethod_GetObjects(KivValue*, int32_t);
  static KivValue* sMethod_GetCoordinateScale(KivValue*, int32_t);
  static KivValue* sMethod_SetLocalUserController(KivValue*, int32_t);
  static KivValue* sMethod_ProcessAlert(KivValue*, int32_t);
  static KivValue* sMethod_PauseGame(KivValue*, int32_t);
  static KivValue* sMethod_ResumeGame(KivValue*, int32_t);
  static KivValue* sMethod_TogglePauseGame(KivValue*, int32_t);
  static KivValue* sMethod_LeaveGame(KivValue*, int32_t);
  static KivValue* sMethod_GetNumberOfPlayers(KivValue*, int32_t);
  static KivValue* sMethod_GetPlayerName(KivValue*, int32_t);
  static KivValue* sMethod_GetPlayerScore(KivValue*, int32_t);
  // The name of the match's winner as the field has it; "" while nobody won.
  static KivValue* sMethod_GetWinnerName(KivValue*, int32_t);
  // Why the networked match ended, as its verdict has it (match_end.h's
  // names: "POINTS", "LEFT", "PEER_LEFT", "VANISHED", "SERVER_LOST" ...);
  // "" while it is on, and for a local match.
  static KivValue* sMethod_GetEndCause(KivValue*, int32_t);
  static KivValue* sMethod_IsOnlineGame(KivValue*, int32_t);
  static KivValue* sMethod_IsRemotePlayer(KivValue*, int32_t);
  static KivValue* sMethod_FeedbackPlayers(KivValue*, int32_t);
  static KivValue* sMethod_LeaveField(KivValue*, int32_t);
  static KivValue* sMethod_GoToGame(KivValue*, int32_t);
  static KivValue* sMethod_GetUnlockedItems(KivValue*, int32_t);
  static KivValue* sMethod_Rematch(KivValue*, int32_t);
  static KivValue* sMethod_ShouldOfferRematch(KivValue*, int32_t);
  static KivValue* sMethod_GetGameMode(KivValue*, int32_t);
  static KivValue* sMethod_IsOnlineLeagueGame(KivValue*, int32_t);

  static constexpr uint32_t kMaxRetiredModels = 4;

  FieldModel* m_pModel = nullptr;
  // Released while their field's call was running; deleted by the reaper.
  FieldModel* m_pRetiredModels[kMaxRetiredModels] = {};
  Reaper m_Reaper{this};
  bool m_bReaperQueued = false;
  // The game's state when the model started, and whether the adaptor has
  // set the match state since.
  int32_t m_iGameStateBefore = 0;
  bool m_bMatchStateSet = false;
  // How deep the field's code is in calls of the screen's script.
  uint32_t m_uScriptCalls = 0;
  PaddleKeys* m_pPaddleKeys = nullptr;  // with the model, while a process manager runs it
  int32_t m_iControllerId = NO_CONTROLLER;
  char m_CallbackPath[kCallbackPathSize] = {};
};

// One entry of the field's drawing list: a player's score board (tag
// "scor", its points and its player's name) or a field object (its tag,
// points -1, no name), each a rectangle about its centre in field units
// (+y up) and a colour 0xRRGGBB. The name is the field's own, valid while
// the field is.
struct FieldDrawEntry {
  float x, y, w, h;
  uint32_t colour;
  char tag[5];
  int32_t score;
  const char* name;
};
// The field's drawing list: its score boards, then its objects, at most
// kMaxDrawEntries in `entries`; the count. Nothing without a field.
uint32_t ListFieldDrawEntries(Field* field, FieldDrawEntry* entries);
// The field's drawing list as the screen reads it: score boards, then the
// field's objects (20 entries at most), then the network status.
KivValue* MakeFieldDrawList(Field* field);
// The field the field screen shows, null when none.
Field* GetFieldScreenField();
// The achievement the single local player of a two-player field earns when
// it scores its 5th, 10th, 15th or 20th point.
void AwardScoreAchievement(Field* field, Player* scorer);
// Whether the player at `index` is none of the field's local players.
bool IsRemoteFieldPlayer(Field* field, int32_t index);

}  // namespace Voro
