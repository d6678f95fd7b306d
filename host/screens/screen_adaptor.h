// The shape every screen adaptor shares: a native script object published
// under a fixed global name, one instance at a time, whose methods are
// registered from a table in the order the screen expects them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/screens/screen_script.h"
#include "kiv/script/value/kiv_ext_object.h"

namespace Voro {

struct ScreenMethod {
  const char* name;
  KivNativeCallback callback;
};

// Two adaptors word their singleton checks differently.
enum class SingletonWording { kPlain, kArticle };

template <class T, SingletonWording kWording = SingletonWording::kPlain>
class ScreenAdaptor : public KivExtObject {
 public:
  // Cast only once the adaptor is whole: the base registers itself before
  // the adaptor's own part exists.
  static T* GetInstance() { return static_cast<T*>(s_pInstance); }

 protected:
  explicit ScreenAdaptor(int32_t methodCount) : KivExtObject(methodCount) {
    if constexpr (kWording == SingletonWording::kPlain)
      VORO_ASSERT_MSG(s_pInstance == nullptr, "Attempt to create singleton when it is already active.");
    else
      VORO_ASSERT_MSG(s_pInstance == nullptr, "Attempt to create a singleton when it already exists.");
    s_pInstance = this;
  }
  ~ScreenAdaptor() override {
    if constexpr (kWording == SingletonWording::kPlain)
      VORO_ASSERT_MSG(s_pInstance == this, "Attempt to destroy singleton when it isn't active.");
    else
      VORO_ASSERT_MSG(s_pInstance == this, "Attempt to destroy a singleton when it isn't active.");
    if (s_pInstance == this) s_pInstance = nullptr;
  }

  template <size_t N>
  void RegisterTable(const ScreenMethod (&methods)[N]) {
    for (const ScreenMethod& method : methods) SetMember(method.name, CreateNewKivFunction(method.callback));
  }

  static inline ScreenAdaptor* s_pInstance = nullptr;
};


}  // namespace Voro
