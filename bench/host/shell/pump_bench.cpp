// The per-frame pump's own cost: IVoro::Update of a started library on the
// recording Direct3D back end, with nothing in the frame but the pump
// itself (no movie, no handlers), against an empty call for scale.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/shell/voro_interfaces.h"
#include "platform/d3d9/recording_backend.h"
#include "tests/support/quiet_zarn.h"

namespace {

// main.big beside the program lets start-up finish.
std::string MainBigPath() {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
  std::string dir(self);
  dir.resize(dir.rfind('/'));
  mkdir((dir + "/quibdata").c_str(), 0755);
  return dir + "/quibdata/main.big";
}

void BM_PumpFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  d3d9::RecordingBackend backend(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full, 1));
  backend.InstallAsFactory();
  std::string mainBig = MainBigPath();
  if (FILE* f = std::fopen(mainBig.c_str(), "wb")) std::fclose(f);
  zqtest::QuietZarn zarn;
  IVoro* voro = VORO_GetInterface();
  voro->Register(&zarn);
  voro->Initialize(0, 0, 0, 0, 1);
  for (auto _ : state) benchmark::DoNotOptimize(voro->Update());
  voro->Deinitialize();
  std::remove(mainBig.c_str());
}
BENCHMARK(BM_PumpFrame);

int EmptyFrame() { return 0; }

void BM_EmptyCall(benchmark::State& state) {
  int (*volatile frame)() = EmptyFrame;
  for (auto _ : state) benchmark::DoNotOptimize(frame());
}
BENCHMARK(BM_EmptyCall);

}  // namespace

BENCHMARK_MAIN();
