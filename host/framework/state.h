// A screen of the front end or of the sample game, as the application's state
// machine sees it. The machine owns every state it is handed, except its
// return state while another state is current.
#pragma once

namespace Voro {

class CustomRenderManager;

class State {
 public:
  virtual void Enter() = 0;
  virtual void Exit() = 0;
  virtual void Update() = 0;
  // Whether a plain SDK disconnect sends the machine back to its return state.
  virtual bool ReturnsOnDisconnect() = 0;
  // The path of the state's screen movie.
  virtual const char* GetName() = 0;
  // Draws a custom control of the state's screen; the base draws none.
  virtual bool RenderItem(CustomRenderManager* renderManager, void* item, void* renderContext, int x, int y,
                          int width, int height) {
    (void)renderManager, (void)item, (void)renderContext, (void)x, (void)y, (void)width, (void)height;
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
