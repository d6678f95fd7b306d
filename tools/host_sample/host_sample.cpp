// The game's stand-in. It loads libzarnquib.so from beside itself, fetches
// IVoro through the one exported entry, registers its callback object and
// drives the library as a game would: initialise, pump frames, pause and
// resume around a device reset, shut down. It prints what the library did.
//
//   host_sample [--frames N] [--window] [--opengl] [--size WxH] [--user NAME]
//               [--language CODE] [--password-file FILE] [--script FILE] [--verbose]
//               [--events FILE] [--screenshot FILE] [--select-device] [--sound-wav FILE]
//               [--starts N]
//
// --script runs an automation script inside the library (a test tool, asked
// for through VORO_GetTestTools, see test_tools.h and
// host/shell/testtools/automation_script.h): its calls reach the binding
// layer through the main movie's runtime; the host then pumps frames until
// the script asks it to exit or --frames runs out. --password-file gives the password
// the library asks for (the first line of the file; never printed).
// --events feeds input from a script at given frames and --screenshot writes
// what the window shows after the last frame as a PNG (capture.h).
// --select-device has the library show its graphics device selection as
// text on the standard streams before the device starts (commands from the
// terminal or a pipe; the end of the input starts with the selection), also
// a test tool. A library without the test tools refuses both.
// --sound-wav FILE has the library play its sound into that WAV file (on
// the wall clock, every mixed sample) instead of the sound device.
// --opengl asks the library to draw with its OpenGL back end (through EGL,
// shown in the window) instead of keeping the frames in memory.
// --starts N runs the whole cycle, from Initialize to Deinitialize, N times
// in the one process, as a game does that leaves its online mode and comes
// back; input scripts and the screenshot apply to every start, so the file
// ends up with the last start's picture.
// The host counts its threads before the first Initialize and after each
// Deinitialize and fails when the library left one behind, the graphics
// driver's included: once the library is unloaded such a thread would run
// in unmapped code.
// Without --window the library opens its own window (SDL's dummy video
// driver unless SDL_VIDEODRIVER says otherwise), so the host runs headless.
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/host_sample/capture.h"
#include "tools/host_sample/sample_zarn.h"
#include "tools/host_sample/test_tools.h"

namespace {

std::string ExecutableDirectory() {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string dir(path, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "." : dir.substr(0, slash);
}

bool ReadFirstLine(const char* path, std::string* line) {
  FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "host: cannot read %s\n", path);
    return false;
  }
  char text[256] = {};
  if (!std::fgets(text, sizeof text, file)) text[0] = '\0';
  std::fclose(file);
  text[std::strcspn(text, "\r\n")] = '\0';
  *line = text;
  return true;
}

bool ParseArguments(int argc, char** argv, SampleConfig* config, HostCapture* capture) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (const int taken = ParseCaptureArgument(argc, argv, i, capture); taken != 0) {
      if (taken < 0) return false;
      i += taken - 1;
    } else if (!std::strcmp(a, "--frames") && next) {
      config->frames = std::atoi(argv[++i]);
    } else if (!std::strcmp(a, "--window")) {
      config->window = true;
    } else if (!std::strcmp(a, "--opengl")) {
      config->opengl = true;
    } else if (!std::strcmp(a, "--size") && next && std::sscanf(next, "%ux%u", &config->width, &config->height) == 2) {
      ++i;
    } else if (!std::strcmp(a, "--user") && next) {
      config->userName = argv[++i];
    } else if (!std::strcmp(a, "--language") && next) {
      config->language = argv[++i];
    } else if (!std::strcmp(a, "--password-file") && next) {
      if (!ReadFirstLine(argv[++i], &config->password)) return false;
    } else if (!std::strcmp(a, "--script") && next) {
      config->script = argv[++i];
    } else if (!std::strcmp(a, "--sound-wav") && next) {
      config->soundWav = argv[++i];
    } else if (!std::strcmp(a, "--starts") && next) {
      config->starts = std::atoi(argv[++i]);
    } else if (!std::strcmp(a, "--verbose")) {
      config->verbose = true;
    } else if (!std::strcmp(a, "--select-device")) {
      config->selectDevice = true;
    } else {
      std::fprintf(stderr,
                   "usage: host_sample [--frames N] [--window] [--opengl] [--size WxH] [--user NAME] [--language CODE] "
                   "[--password-file FILE] [--script FILE] [--verbose] [--events FILE] [--screenshot FILE] "
                   "[--select-device] [--sound-wav FILE] [--starts N]\n");
      return false;
    }
  }
  return config->frames >= 0 && config->starts > 0 && config->width > 0 && config->height > 0;
}

// The game's own window, when asked for one: its SDL window id is the handle
// the library adopts.
uintptr_t OpenGameWindow(const SampleConfig& config, SDL_Window** window) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host: no video (%s); the library opens its own window\n", SDL_GetError());
    return 0;
  }
  *window = SDL_CreateWindow("sample game", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             static_cast<int>(config.width), static_cast<int>(config.height), SDL_WINDOW_SHOWN);
  return *window ? SDL_GetWindowID(*window) : 0;
}

// The names of this process's threads, one "id name" entry each.
std::string ThreadList(int* count) {
  std::string list;
  *count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return list;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    ++*count;
    char name[64] = {};
    const std::string comm = std::string("/proc/self/task/") + task->d_name + "/comm";
    if (FILE* file = std::fopen(comm.c_str(), "r")) {
      if (!std::fgets(name, sizeof name, file)) name[0] = '\0';
      std::fclose(file);
    }
    name[std::strcspn(name, "\n")] = '\0';
    list += std::string(" ") + task->d_name + " " + name + ";";
  }
  closedir(tasks);
  return list;
}

// One start of the library, its frames and its stop: false when the stop
// failed or the screenshot could not be written.
bool RunOnce(IVoro* voro, uintptr_t window, uint8_t ownWindow, SDL_Window* gameWindow, const SampleConfig& config,
             SampleZarn& zarn, HostCapture& capture) {
  zarn.exitRequests = 0;
  capture.shownAt = -1;
  capture.pumped = 0;
  int initialised = voro->Initialize(window, 0, 0, 0, ownWindow);
  std::printf("host: Initialize returned %d (%s window)\n", initialised, ownWindow ? "the library's own" : "the game's");

  int frames = 0;
  bool quit = false;
  for (; frames < config.frames + FramesBeforePicture(capture) && !quit; ++frames) {
    if (frames == config.frames / 2) {
      int paused = voro->PauseQUIB();
      voro->ResumeQUIB();
      std::printf("host: paused (%d) and resumed at frame %d\n", paused, frames);
    }
    BeforeFrame(capture, frames);
    zarn.frame = frames;
    quit = voro->Update() != 0 || zarn.exitRequests > 0;
    // A scripted run waits on servers and peers: it paces its frames as a
    // game does rather than spinning.
    if (!config.script.empty()) SDL_Delay(10);
    if (gameWindow) {
      SDL_Event e;
      while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) quit = true;
    }
  }
  std::printf("host: %d frames pumped%s\n", frames, quit ? ", stopped on a quit request" : "");
  const bool captured = AfterFrames(capture);

  uint8_t stopped = voro->Deinitialize();
  std::printf("host: Deinitialize returned %u\n", stopped);
  return stopped && captured;
}

}  // namespace

int main(int argc, char** argv) {
  SampleConfig config;
  HostCapture capture;
  if (!ParseArguments(argc, argv, &config, &capture)) return 2;
  if (!config.window) setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The library reads its choice of graphics back end when it starts.
  if (config.opengl) setenv("ZQ_GRAPHICS", "opengl", 1);
  if (!config.soundWav.empty()) setenv("ZQ_SOUND_WAV", config.soundWav.c_str(), 1);

  const std::string library = ExecutableDirectory() + "/libzarnquib.so";
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "host: cannot load %s: %s\n", library.c_str(), dlerror());
    return 1;
  }
  auto getInterface = reinterpret_cast<VoroGetInterfaceFunction>(dlsym(handle, "VORO_GetInterface"));
  if (!getInterface) {
    std::fprintf(stderr, "host: %s does not export VORO_GetInterface\n", library.c_str());
    dlclose(handle);
    return 1;
  }
  if (!AskForTestTools(handle, config)) {
    dlclose(handle);
    return 2;
  }
  IVoro* voro = getInterface();
  std::printf("host: loaded %s, IVoro at %p (same on a second call: %s)\n", library.c_str(),
              static_cast<void*>(voro), getInterface() == voro ? "yes" : "NO");

  SampleZarn zarn(config);
  voro->Register(&zarn);

  SDL_Window* gameWindow = nullptr;
  uintptr_t window = config.window ? OpenGameWindow(config, &gameWindow) : 0;
  const uint8_t ownWindow = window ? 0 : 1;
  int threadsBefore = 0;
  ThreadList(&threadsBefore);
  bool allStopped = true, threadsLeft = false;
  for (int start = 0; start < config.starts; ++start) {
    allStopped = RunOnce(voro, window, ownWindow, gameWindow, config, zarn, capture) && allStopped;
    int threadsAfter = 0;
    const std::string threads = ThreadList(&threadsAfter);
    const bool left = threadsAfter > threadsBefore;
    std::printf("host: %d threads before Initialize, %d after Deinitialize%s%s\n", threadsBefore, threadsAfter,
                left ? ", left running:" : "", left ? threads.c_str() : "");
    threadsLeft = threadsLeft || left;
  }
  if (gameWindow) SDL_DestroyWindow(gameWindow);
  if (config.window) SDL_Quit();
  dlclose(handle);
  return allStopped && !threadsLeft ? 0 : 1;
}
