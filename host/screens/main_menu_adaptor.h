// "MainMenuAdaptor": the host's own main menu: its 27 entries and what
// choosing one does (the empty screen, or the sample game for a controller).
#pragma once

#include "host/screens/screen_adaptor.h"

namespace Voro {

class MainMenuModel;

class MainMenuAdaptor : public ScreenAdaptor<MainMenuAdaptor> {
 public:
  static constexpr int32_t kMethodCount = 4;
  static constexpr int32_t kOptionCount = 27;
  static constexpr int32_t kOptionEmptyScreen = -1;
  static constexpr int32_t kOptionPlayVoro = 26;
  static constexpr int32_t kProductTextSize = 256;

  MainMenuAdaptor() : ScreenAdaptor(kMethodCount) {}
  ~MainMenuAdaptor() override;
  const char* GetExtObjectName() override { return "MainMenuAdaptor"; }
  void RegisterMethods() override;
  MainMenuModel* GetModel() const { return m_pModel; }

 private:
  static KivValue* sMethod_InitializeModel(KivValue*, int32_t);
  static KivValue* sMethod_TerminateModel(KivValue*, int32_t);
  static KivValue* sMethod_GetOptions(KivValue*, int32_t);
  static KivValue* sMethod_SelectOption(KivValue*, int32_t);

  MainMenuModel* m_pModel = nullptr;
};

}  // namespace Voro
