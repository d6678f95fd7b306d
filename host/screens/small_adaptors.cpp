/*
 * Implements four small adaptors: each registers a table of static script methods, which answer
 * from the host's present state or queue the next one. The steps forward go through
 * ChangeScreenState with a newly made state: intro to splash, splash to initialize, load screen to
 * game. The machine and its state are looked up at each call, except by the state machine adaptor,
 * whose model is made once and lives as long as the adaptor.
 */
#include "host/screens/small_adaptors.h"

#include <cstdio>
#include <cstring>

#include "host/framework/app/app.h"
#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/state_machine.h"
#include "host/screens/screen_host.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

// The load-screen methods read the current state as the load screen; the
// screen calls them only while it is current, and a call from elsewhere
// answers nothing rather than reading another state.
LoadGameState* CurrentLoadScreen() {
  StateMachine* machine = GetScreenStateMachine();
  State* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
  // The cast is unchecked, so the name comparison alone vouches for the type. If the state's name
  // changes without this text, the load-screen methods answer empty or false.
  return state != nullptr && strcmp(state->GetName(), "game/loadscreen") == 0 ? static_cast<LoadGameState*>(state)
                                                                                : nullptr;
}

}  // namespace

void IntroAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {{"StartIntro", sMethod_StartIntro}, {"GoToNextState", sMethod_GoToNextState}};
  RegisterTable(kMethods);
}

KivValue* IntroAdaptor::sMethod_StartIntro(KivValue*, int32_t count) {
  StateMachine* machine = GetScreenStateMachine();
  // The argument is null when there is no machine or no current state, so StartIntroOfCurrentState
  // has to cope with null.
  StartIntroOfCurrentState(machine != nullptr ? machine->GetCurrentState() : nullptr);
  return ScreenUndefined();
}

KivValue* IntroAdaptor::sMethod_GoToNextState(KivValue*, int32_t count) {
  // Ownership passes with the call, so nothing is freed here even when there is no machine.
  ChangeScreenState(new SplashState());
  return ScreenUndefined();
}

void LoadGameAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"GetHeadline", sMethod_GetHeadline}, {"GetSynopsis", sMethod_GetSynopsis}, {"GetBody", sMethod_GetBody},
      {"IsDataReady", sMethod_IsDataReady}, {"PressStart", sMethod_PressStart},
  };
  RegisterTable(kMethods);
}

KivValue* LoadGameAdaptor::sMethod_GetHeadline(KivValue*, int32_t count) {
  LoadGameState* state = CurrentLoadScreen();
  return ScreenString(state != nullptr ? state->GetHeadline() : "");
}

KivValue* LoadGameAdaptor::sMethod_GetSynopsis(KivValue*, int32_t count) {
  LoadGameState* state = CurrentLoadScreen();
  return ScreenString(state != nullptr ? state->GetSynopsis() : "");
}

KivValue* LoadGameAdaptor::sMethod_GetBody(KivValue*, int32_t count) {
  LoadGameState* state = CurrentLoadScreen();
  return ScreenString(state != nullptr ? state->GetBody() : "");
}

KivValue* LoadGameAdaptor::sMethod_IsDataReady(KivValue*, int32_t count) {
  LoadGameState* state = CurrentLoadScreen();
  // False while the state is not done and also when the load screen is not current; the answer
  // does not tell the two apart.
  return ScreenBoolean(state != nullptr && state->IsDone());
}

KivValue* LoadGameAdaptor::sMethod_PressStart(KivValue*, int32_t count) {
  // The order is the script's to keep: this queues the game without consulting IsDone.
  ChangeScreenState(new InGameState());
  return ScreenUndefined();
}

void SplashAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"GetProductVersion", sMethod_GetProductVersion},
      {"PressStart", sMethod_PressStart},
      {"GetSkipIntro", sMethod_GetSkipIntro},
  };
  RegisterTable(kMethods);
}

void SplashAdaptor::FormatProductVersion(char* buffer, uint32_t size) {
  // The date takes 11 characters and the time 8, so with the space and the line break 21 come
  // before the label. Of kVersionSize's 128 bytes that leaves 106 for the label and one for the
  // terminator; snprintf cuts the rest.
  snprintf(buffer, size, "%s %s\n%s", __DATE__, __TIME__, App::GetBuildLabel());
}

KivValue* SplashAdaptor::sMethod_GetProductVersion(KivValue*, int32_t count) {
  char text[kVersionSize];
  FormatProductVersion(text, sizeof text);
  return ScreenString(text);
}

KivValue* SplashAdaptor::sMethod_PressStart(KivValue*, int32_t count) {
  ChangeScreenState(new InitializeState());
  return ScreenUndefined();
}

// The application sets its skip-intro flag when it is made and nothing
// clears it.
KivValue* SplashAdaptor::sMethod_GetSkipIntro(KivValue*, int32_t count) { return ScreenBoolean(true); }

StateMachineAdaptor::StateMachineAdaptor() : ScreenAdaptor(2) {
  // Without a model manager there is no model, and the script methods answer 0 and an empty text.
  // The machine is fetched once, here; one put in place later is not passed to this model.
  if (ModelManager* models = GetScreenModelManager())
    m_pModel = new StateMachineModel(GetScreenStateMachine(), models);
}

StateMachineAdaptor::~StateMachineAdaptor() { delete m_pModel; }

void StateMachineAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {{"GetModelIdentifier", sMethod_GetModelIdentifier},
                                          {"GetState", sMethod_GetState}};
  RegisterTable(kMethods);
}

KivValue* StateMachineAdaptor::sMethod_GetModelIdentifier(KivValue*, int32_t count) {
  // A static method has no object of its own, so the model is reached through the instance, and
  // either may be missing.
  StateMachineModel* model = GetInstance() != nullptr ? GetInstance()->m_pModel : nullptr;
  return ScreenInteger(model != nullptr ? static_cast<int32_t>(model->GetId()) : 0);
}

KivValue* StateMachineAdaptor::sMethod_GetState(KivValue*, int32_t count) {
  StateMachineModel* model = GetInstance() != nullptr ? GetInstance()->m_pModel : nullptr;
  return ScreenString(model != nullptr ? model->GetCurrentStateName() : "");
}

}  // namespace Voro
