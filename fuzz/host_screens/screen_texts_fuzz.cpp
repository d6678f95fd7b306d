// The texts the screens take from outside: the game's lists ("id;name;...")
// split into entries, and the overlay's menu paths ("/3/1/") walked through
// a small option tree. Neither may read or walk past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/framework/host_switches.h"
#include "host/screens/reveal_adaptor.h"
#include "host/screens/reveal_options.h"
#include "host/screens/screen_script.h"

namespace {

Voro::SubmenuOption* Tree() {
  static Voro::SubmenuOption* root = [] {
    auto* top = new Voro::SubmenuOption("ROOT");
    for (int i = 0; i < 3; ++i) {
      auto* menu = new Voro::SubmenuOption("menu");
      auto* radio = new Voro::RadioOption("radio", nullptr, nullptr);
      for (int j = 0; j < 4; ++j) radio->AddOption(new Voro::ToggleOption("entry", false, nullptr, 0));
      menu->AddOption(radio);
      menu->AddOption(new Voro::ToggleOption("toggle", false, nullptr, 0));
      top->AddOption(menu);
    }
    return top;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Voro::SetAssertionsEnabled(false);
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    char list[Voro::kGameListSize];
    const size_t n = text.size() < sizeof list ? text.size() : sizeof list;
    memcpy(list, text.data(), n);
    if (n < sizeof list) list[n] = '\0';
    list[sizeof list - 1] = '\0';
    size_t entries = 0;
    Voro::SplitGameList(list, [&](const char* id, const char* name) {
      if (id[0] == '\0' || strchr(id, ';') != nullptr || strchr(name, ';') != nullptr) __builtin_trap();
      return ++entries < 600;
    });
  } else {
    const std::string path = text.substr(0, text.find('\0'));
    if (Voro::BaseOption* node = Voro::RevealAdaptor::ParsePath(path.c_str(), Tree()))
      if (!node->CanExpand()) __builtin_trap();
  }
  return 0;
}
