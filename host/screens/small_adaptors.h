// The adaptors of the host's first screens, which move the host through its
// screen states and answer a few values: "IntroAdaptor", "LoadGameAdaptor",
// "SplashAdaptor" and "StateMachineAdaptor".
#pragma once

#include "host/screens/screen_adaptor.h"

namespace Voro {

// Declared only, since the class below just holds a pointer; code that deletes the model needs the
// full type, which is why the destructor is defined in the .cpp.
class StateMachineModel;

// Serves the intro: one method starts it, the other queues the splash state. The 2 given to the
// base matches the rows of its method table, as 5, 3 and 2 do in the classes below.
class IntroAdaptor : public ScreenAdaptor<IntroAdaptor> {
 public:
  IntroAdaptor() : ScreenAdaptor(2) {}
  const char* GetExtObjectName() override { return "IntroAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_StartIntro(KivValue*, int32_t);
  static KivValue* sMethod_GoToNextState(KivValue*, int32_t);
};

// Holds nothing itself: its texts come from the load state at the moment of the call.
class LoadGameAdaptor : public ScreenAdaptor<LoadGameAdaptor> {
 public:
  LoadGameAdaptor() : ScreenAdaptor(5) {}
  const char* GetExtObjectName() override { return "LoadGameAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_GetHeadline(KivValue*, int32_t);
  static KivValue* sMethod_GetSynopsis(KivValue*, int32_t);
  static KivValue* sMethod_GetBody(KivValue*, int32_t);
  static KivValue* sMethod_IsDataReady(KivValue*, int32_t);
  static KivValue* sMethod_PressStart(KivValue*, int32_t);
};

class SplashAdaptor : public ScreenAdaptor<SplashAdaptor> {
 public:
  // Counts the terminator; a longer version text is cut.
  static constexpr uint32_t kVersionSize = 128;

  SplashAdaptor() : ScreenAdaptor(3) {}
  const char* GetExtObjectName() override { return "SplashAdaptor"; }
  void RegisterMethods() override;
  // The build date and time, a line break and the build label.
  static void FormatProductVersion(char* buffer, uint32_t size);

 private:
  static KivValue* sMethod_GetProductVersion(KivValue*, int32_t);
  static KivValue* sMethod_PressStart(KivValue*, int32_t);
  static KivValue* sMethod_GetSkipIntro(KivValue*, int32_t);
};

// Owns its model and gives scripts the model's identifier and the current state's name.
class StateMachineAdaptor : public ScreenAdaptor<StateMachineAdaptor, SingletonWording::kArticle> {
 public:
  StateMachineAdaptor();
  ~StateMachineAdaptor() override;
  const char* GetExtObjectName() override { return "StateMachineAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_GetModelIdentifier(KivValue*, int32_t);
  static KivValue* sMethod_GetState(KivValue*, int32_t);

  // Null when no model manager existed at construction; nothing makes one later.
  StateMachineModel* m_pModel = nullptr;
};

}  // namespace Voro
