// "RevealAdaptor": the developer options menu's overlay browses the option
// tree by path ("/" the root, then "/" and one digit per level, e.g. "/3/1/")
// and selects entries. The menu also carries the developer controller
// override that the input helper reads, and the two requests its key
// combinations set (show or hide the overlay, give it the focus), which the
// adaptor's per-frame handler passes to the overlay's script.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"
#include "host/screens/screen_adaptor.h"

namespace Voro {

class BaseOption;
class RevealModel;

class RevealAdaptor : public ScreenAdaptor<RevealAdaptor> {
 public:
  static constexpr int32_t kMethodCount = 4;
  static constexpr uint32_t kOverrideButtons = 24;

  RevealAdaptor();
  ~RevealAdaptor() override;
  const char* GetExtObjectName() override { return "RevealAdaptor"; }
  void RegisterMethods() override;
  RevealModel* GetModel() const { return m_pModel; }

  static void RequestToggleDisplay() { sOpenRequest1 = 1; }
  static void RequestToggleFocus() { sOpenRequest2 = 1; }
  // Calls "onToggleDisplay" and then "onToggleFocus" on the overlay for the
  // requests that are set, and clears them.
  static void ProcessRequests();

  // The node at `path` below `node`, or null when the path leaves the tree
  // (a leaf on the way, an index past the last child, a cut path).
  static BaseOption* ParsePath(const char* path, BaseOption* node);

  // The developer controller override.
  static bool IsControllerOverrideOn() { return sOverrideOn; }
  static uint32_t GetOverrideController() { return sOverrideController; }
  static const uint8_t* GetOverrideButtons() { return sOverrideButtons; }
  static void SetControllerOverride(bool on, uint32_t controller) {
    sOverrideOn = on;
    sOverrideController = controller;
  }
  static void SetOverrideButton(uint32_t index, bool down) {
    if (index < kOverrideButtons) sOverrideButtons[index] = down ? 1 : 0;
  }

  // Toggle display and toggle focus, set by the input helper.
  static uint8_t sOpenRequest1;
  static uint8_t sOpenRequest2;

 private:
  class FrameHandler final : public ProcessHandler {
   public:
    void Process() override { RevealAdaptor::ProcessRequests(); }
  };

  static KivValue* sMethod_InitializeModel(KivValue*, int32_t);
  static KivValue* sMethod_TerminateModel(KivValue*, int32_t);
  static KivValue* sMethod_GetDetails(KivValue*, int32_t);
  static KivValue* sMethod_Select(KivValue*, int32_t);

  FrameHandler m_FrameHandler;
  RevealModel* m_pModel = nullptr;

  static inline bool sOverrideOn = false;
  static inline uint32_t sOverrideController = 0;
  static inline uint8_t sOverrideButtons[kOverrideButtons] = {};
};

inline uint8_t RevealAdaptor::sOpenRequest1 = 0;
inline uint8_t RevealAdaptor::sOpenRequest2 = 0;

// Appends the developer menu's top-level menus to the root.
void BuildRevealMenus();

}  // namespace Voro
