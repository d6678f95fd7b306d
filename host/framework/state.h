// A screen of the front end or of the sample game, as the application's state
// machine sees it. The machine owns every state it is handed, except its
// return state while another state is current.
#pragma once

class CustomRenderManagerQV45;

namespace Voro {

class State {
 public:
  virtual void Enter() = 0;
  virtual void Exit() = 0;
  virtual void Update() = 0;
  // Whether a plain SDK disconnect sends the machine back to its return state.
  virtual bool ReturnsOnDisconnect() = 0;
  // The path of the state's screen movie.
  virtual const char* GetName() = 0;
  // Draws a custom control of the state's screen (the runtime's six
  // custom-control arguments, with the binding layer's render manager);
  // the base draws none.
  virtual bool RenderItem(CustomRenderManagerQV45* renderManager, const char* type, const char* target,
                          void* hostData, const char* properties, int maskMode, int stencilLevel) {
    (void)renderManager, (void)type, (void)target, (void)hostData, (void)properties, (void)maskMode,
        (void)stencilLevel;
    return false;
  }
  virtual ~State() = default;
};

// The machine's return state: an empty screen that does nothing.
class EmptyState : public State {
 public:
  void Enter() override {}
  void Exit() override {}
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "external/trell_sports07/screens/misc/empty"; }
};

}  // namespace Voro
