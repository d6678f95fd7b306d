// The viewer's game object: how the UI runtime's auxiliary core reports,
// traces and allocates inside the shell. Its stage is a fixed 640 by 480;
// the real stage size comes from the main movie.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "host/framework/options.h"
#include "host/shell/ui_runtime.h"
#include "kivaux/core/core.h"
#include "kivaux/core/host_interfaces.h"
#include "platform/debug/debug_output.h"

namespace voro {
namespace {

constexpr size_t kTextSize = 512;

class ViewerGame final : public Vy::kivaux::runtime::IGame {
 public:
  explicit ViewerGame(qv::IResourceAllocator* allocator) : mAllocator(allocator) {
    sTraces = Voro::Options::ReadSwitch("KivTraces", sTraces);
  }

  void AssertReport(const char* message, const char* file, int line) override {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "\n%s(%d): ASSERT %s\n", file ? file : "", line, message ? message : "");
    platform::DebugOutput(text);
    qv::core::debug::BreakIfDebugging();
  }
  void DebugPrint(const char* format, va_list args) override {
    if (!sTraces || format == nullptr) return;
    char text[kTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
    QV_TRACE(nullptr, "%s", text);
  }
  float GetStageWidth() override { return 640.0f; }
  float GetStageHeight() override { return 480.0f; }
  Vy::Allocator::ICoreAllocator* GetAllocator(int) override { return mAllocator; }

  static bool Traces() { return sTraces; }

 private:
  qv::IResourceAllocator* mAllocator;
  static inline bool sTraces = false;  // kept across starts, as the option's default
};

ViewerGame* gGame = nullptr;

}  // namespace

void CreateViewerGame(qv::IResourceAllocator* allocator) {
  if (gGame) return;
  gGame = new ViewerGame(allocator);
  Vy::kivaux::runtime::Core::RegisterGame(gGame);
}

void DestroyViewerGame() {
  if (!gGame) return;
  Vy::kivaux::runtime::Core::UnregisterGame();
  delete gGame;
  gGame = nullptr;
}

bool GetKivTraces() { return ViewerGame::Traces(); }

}  // namespace voro
