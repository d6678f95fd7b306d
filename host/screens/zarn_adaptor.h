// "ZarnAdaptor": one summary of the game's leagues for the statistics
// screens, for all leagues together and then league by league. Every figure
// comes from the game; the adaptor only arranges them.
#pragma once

#include "host/framework/voro_interfaces.h"
#include "host/screens/screen_adaptor.h"

namespace Voro {

class ZarnAdaptor : public ScreenAdaptor<ZarnAdaptor, SingletonWording::kArticle> {
 public:
  static constexpr int32_t kMethodCount = 1;
  static constexpr int32_t kRanks = 5;
  static constexpr int32_t kFormLevels = 5;
  static constexpr int32_t kNameSize = 64;
  static constexpr int32_t kAllLeagues = -1;

  // Takes the game's callback object once, for every later call.
  ZarnAdaptor();
  ~ZarnAdaptor() override;
  const char* GetExtObjectName() override { return "ZarnAdaptor"; }
  void RegisterMethods() override;

 private:
  static KivValue* sMethod_GetSummary(KivValue*, int32_t);

  static inline IZarn* s_pZARN = nullptr;
};

}  // namespace Voro
