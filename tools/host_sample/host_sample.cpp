// The game's stand-in. It loads libzarnquib.so from beside itself, fetches
// IVoro through the one exported entry, registers its callback object and
// drives the library as a game would: initialise, pump frames, pause and
// resume around a device reset, shut down. It prints what the library did.
// `host_sample --help` lists the options (arguments.cpp holds them).
//
// --script runs an automation script inside the library (a test tool, asked
// for through VORO_GetTestTools, see test_tools.h and
// host/shell/testtools/automation_script.h): its calls reach the binding
// layer through the main movie's runtime; the host then pumps frames until
// the script ends (headless without --frames) or asks it to exit, or --frames
// runs out, and fails (exit code 1)
// when a step failed or the frames ran out before the script's end.
// --password-file gives the password the library asks for (the first line
// of the file; never printed).
// While the game owns the screen (a networked match) the library draws
// nothing, and the host draws the match itself, as a game does, from the
// field screen's state (game_screen.h). At the end of a networked match
// (the library gives the game its state from before the match) the host
// calls IVoro::SignalEndGame, as a game does when its match is over: the
// library draws its match screen again, with the final score. Escape during
// a match (state 3, when the library takes no exit request) is the player
// leaving it: the host signals the match's end (escape_key.h).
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
// The library's Initialize answers where the cursor went, not whether it
// started; its Deinitialize answers 0 after a start that failed (or a stop
// that did), and the host then exits with 1, saying where the sample data
// belongs when it is missing.
// The host counts its threads before the first Initialize and after each
// Deinitialize and fails when the library left one behind, the graphics
// driver's included: once the library is unloaded such a thread would run
// in unmapped code.
// Without --window or --game-window the library's own window lives on SDL's
// dummy video driver, so the host runs headless. With a window on a display
// and no --frames the host runs until the window is closed (a person goes on
// after a script), headless with a script until the script ends or quits,
// else 120 frames. SIGINT and
// SIGTERM, at any moment, end the frames; the library then shuts down in
// order as after the last frame. After SIGINT (Ctrl-C) the host says so and
// exits with 130, as an interrupted program does.
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/host_sample/arguments.h"
#include "tools/host_sample/capture.h"
#include "tools/host_sample/escape_key.h"
#include "tools/host_sample/game_screen.h"
#include "tools/host_sample/host_folder.h"
#include "tools/host_sample/match_report.h"
#include "tools/host_sample/sample_zarn.h"
#include "tools/host_sample/test_tools.h"
#include "tools/host_sample/window_place.h"
#include "tools/host_sample/window_title.h"

namespace {

// Frames of a run without --frames whose window no person can close.
constexpr int kHeadlessFrames = 120;
// A paced frame: what a game waits for the display's refresh.
constexpr uint32_t kFrameMs = 16;

volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal) { gStopSignal = signal; }

// SIGINT and SIGTERM end the frames; a second one ends the process at once
// (the handler is reset when it runs).
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Whether a window of this run shows on a display a person can see; SDL's
// video comes up here for that (the library's own start takes the same).
bool WindowOnDisplay(const SampleConfig& config) {
  if (!config.window && !config.gameWindow) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host: no display (%s): the window stays in memory\n", SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// The game's own window, when asked for one: its SDL window id is the handle
// the library adopts. Its size is the display size unless --window-size
// gives another.
uintptr_t OpenGameWindow(const SampleConfig& config, SDL_Window** window) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  const unsigned width = config.windowWidth != 0 ? config.windowWidth : config.width;
  const unsigned height = config.windowWidth != 0 ? config.windowHeight : config.height;
  *window = SDL_CreateWindow("sample game", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                             static_cast<int>(height), SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (*window == nullptr)
    std::fprintf(stderr, "host: no game window (%s); the library opens its own\n", SDL_GetError());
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

// After a failed run: where the sample data is missing, where it belongs and
// what writes it.
void SayWhenTheDataIsMissing() {
  const std::string dir = ExecutableDirectory();
  const std::string mainBig = dir + "/quibdata/main.big";
  if (access(mainBig.c_str(), R_OK) == 0) return;
  std::fprintf(stderr, "host: no sample data: %s is missing\n", mainBig.c_str());
  std::fprintf(stderr,
               "host: scripts/run.sh runs a host with its data (in build/release); scripts/sample-data.sh BIN_DIR %s "
               "writes it here, with the tools of a build's BIN_DIR\n",
               dir.c_str());
}

// At the first end of a networked match the host sees, its report, as a
// game makes one: the field's names and points as the match ended them.
void ReportTheMatch(IVoro* voro, SampleZarn& zarn, const GameScreen& screen, MatchEnd end) {
  if (zarn.matchReported) return;
  zarn.matchReported = true;
  MatchSides sides;
  if (!ReadMatchSides(screen.LastView(), &sides)) {
    std::fprintf(stderr, "host: the field lists no match (a library without the test tools): the host cannot "
                         "report this match's points\n");
    return;
  }
  ReportMatch(voro, sides, end);
}

// A stop (Ctrl-C, SIGTERM) in a networked match leaves it as Escape does:
// the other player hears the word of leaving and both report the same end.
// Frames go on, paced, until the library has given the game its state back
// (its report went with the end), at most kStopFrames.
constexpr int kStopFrames = 200;
void LeaveTheMatchOnAStop(IVoro* voro, SampleZarn& zarn, GameScreen& screen) {
  std::printf("host: the player leaves the match as at Escape (the networked match ends for both players)\n");
  ReportTheMatch(voro, zarn, screen, MatchEnd::kPlayerLeft);
  voro->SignalEndGame();
  for (int frame = 0; frame < kStopFrames && zarn.state == zarn::kStateMatchRunning; ++frame) {
    voro->Update();
    SDL_Delay(10);
  }
}

// One start of the library, its frames and its stop: false when the stop
// failed or the screenshot could not be written.
bool RunOnce(IVoro* voro, uintptr_t window, uint8_t ownWindow, const SampleConfig& config, SampleZarn& zarn,
             HostCapture& capture, GameScreen& screen, bool onDisplay) {
  zarn.exitRequests = 0;
  capture.shownAt = -1;
  capture.pictureSeen = false;
  capture.pumped = 0;
  capture.matchStartedAt = -1;
  capture.matchOn = false;
  int initialised = voro->Initialize(window, 0, 0, 0, ownWindow);
  std::printf("host: Initialize returned %d (%s window)\n", initialised, ownWindow ? "the library's own" : "the game's");
  if (onDisplay && ownWindow) PlaceWindow(FirstWindow(), config);
  if (ownWindow) NameWindow(FirstWindow(), config);
  WatchEscape();
  bool pictureKept = true;

  const bool untilClosed = config.frames < 0;
  const int pauseAt = untilClosed ? kHeadlessFrames / 2 : config.frames / 2;
  int frames = 0;
  bool quit = false;
  for (; (untilClosed || frames < config.frames + FramesBeforePicture(capture)) && !quit && !gStopSignal; ++frames) {
    const uint32_t started = SDL_GetTicks();
    BeforeFrame(capture, frames, zarn.state == zarn::kStateMatchRunning);
    // Counted as --frames counts them: from the first picture when waiting
    // for one, so the pause comes at the same picture every run.
    if (frames - FramesBeforePicture(capture) == pauseAt) {
      int paused = voro->PauseQUIB();
      voro->ResumeQUIB();
      std::printf("host: paused (%d) and resumed at frame %d\n", paused, frames);
    }
    zarn.frame = frames;
    const bool beforePicture = WaitingForPicture(capture);
    quit = voro->Update() != 0 || zarn.exitRequests > 0;
    // Outside the library's frame, as a game's own loop would: its picture
    // of the match while it owns the screen, its keys, its match's end.
    screen.AfterFrame(zarn);
    if (TakeEscapePress() && zarn.state == zarn::kStateMatchRunning) {
      std::printf("host: Escape: the player leaves the match%s\n",
                  zarn.networkedMatch ? " (the networked match ends for both players)" : "");
      EscapeLeftTheMatch();
      if (zarn.networkedMatch) ReportTheMatch(voro, zarn, screen, MatchEnd::kPlayerLeft);
      voro->SignalEndGame();
    }
    if (zarn.matchOver) {
      zarn.matchOver = false;
      pictureKept = screen.KeepMatchPicture() && pictureKept;
      std::printf("host: the networked match is over: the game gives the screen back\n");
      ReportTheMatch(voro, zarn, screen, MatchEnd::kFieldEnded);
      voro->SignalEndGame();
    } else if ((quit || gStopSignal) && zarn.state == zarn::kStateMatchRunning) {
      pictureKept = screen.KeepMatchPicture() && pictureKept;
    }
    // A scripted run waits on servers and peers and a person watches a
    // window: both pace their frames as a game does rather than spinning,
    // as does a run waiting for its first picture (capture.h).
    if (!config.script.empty()) {
      SDL_Delay(10);
    } else if (untilClosed || beforePicture) {
      const uint32_t spent = SDL_GetTicks() - started;
      if (spent < kFrameMs) SDL_Delay(kFrameMs - spent);
    }
  }
  if (gStopSignal) std::printf("host: %s: stopping\n", gStopSignal == SIGINT ? "SIGINT" : "SIGTERM");
  if (gStopSignal && zarn.state == zarn::kStateMatchRunning && zarn.networkedMatch) LeaveTheMatchOnAStop(voro, zarn, screen);
  std::printf("host: %d frame%s pumped%s\n", frames, frames == 1 ? "" : "s", quit ? ", stopped on a quit request" : "");
  const bool captured = AfterFrames(capture) && pictureKept;
  StopWatchingEscape();

  uint8_t stopped = voro->Deinitialize();
  std::printf("host: Deinitialize returned %u\n", stopped);
  if (!stopped) std::fprintf(stderr, "host: the library's start or stop failed (the lines above say why)\n");
  return stopped && captured;
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that a Ctrl-C at any moment of the start is taken in order.
  CatchStopSignals();
  SampleConfig config;
  HostCapture capture;
  std::string error;
  switch (ParseHostArguments(argc, argv, &config, &capture, &error)) {
    case ParseResult::kHelp:
      PrintHostUsage(stdout);
      return 0;
    case ParseResult::kError:
      std::fprintf(stderr, "host_sample: %s\n", error.c_str());
      return 2;
    case ParseResult::kRun:
      break;
  }
  // A line at a time, also into a file or a pipe: what a person or a script
  // reads while the host runs.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!config.window && !config.gameWindow) setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The library reads its choice of graphics back end when it starts.
  if (config.opengl) setenv("ZQ_GRAPHICS", "opengl", 1);
  if (!config.soundWav.empty()) setenv("ZQ_SOUND_WAV", config.soundWav.c_str(), 1);
  if (config.verbosity > 0) setenv("ZQ_VERBOSITY", std::to_string(config.verbosity).c_str(), 1);
  // The library's notes go to its log file; the terminal keeps the host's
  // lines and the library's warnings and errors.
  std::string account = config.userName;
  for (char& c : account)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const std::string logFile =
      config.logFile.empty() ? ExecutableDirectory() + "/zarnquib-" + account + ".log" : config.logFile;
  setenv("ZQ_LOG_FILE", logFile.c_str(), 1);
  std::printf("host: the library's notes go to %s%s\n", logFile.c_str(),
              config.verbosity > 0 ? " and to the terminal" : " (--verbose shows them here too)");
  capture.waitForPicture = config.opengl;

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
  GameScreen screen(handle, config);

  // Without --frames: until a person closes the window; headless, until
  // the script ends (nobody drives the game after it), else 120 frames.
  const bool onDisplay = WindowOnDisplay(config);
  if (config.frames < 0 && !onDisplay && config.script.empty()) config.frames = kHeadlessFrames;
  if (config.frames < 0 && !onDisplay) ExitWithScript(handle, config);
  if (config.frames < 0)
    std::printf("host: running until %s\n", onDisplay ? "the window is closed (Escape or its close button; Escape "
                                                         "during a match leaves the match, a second closes the window)"
                                                       : "the script ends or quits");
  SDL_Window* gameWindow = nullptr;
  uintptr_t window = config.gameWindow ? OpenGameWindow(config, &gameWindow) : 0;
  if (gameWindow != nullptr && onDisplay) PlaceWindow(SDL_GetWindowID(gameWindow), config);
  if (gameWindow != nullptr) NameWindow(SDL_GetWindowID(gameWindow), config);
  const uint8_t ownWindow = window ? 0 : 1;
  int threadsBefore = 0;
  ThreadList(&threadsBefore);
  bool allStopped = true, threadsLeft = false;
  int startsRun = 0;
  for (int start = 0; start < config.starts && !gStopSignal; ++start) {
    allStopped = RunOnce(voro, window, ownWindow, config, zarn, capture, screen, onDisplay) && allStopped;
    ++startsRun;
    int threadsAfter = 0;
    const std::string threads = ThreadList(&threadsAfter);
    const bool left = threadsAfter > threadsBefore;
    std::printf("host: %d threads before Initialize, %d after Deinitialize%s%s\n", threadsBefore, threadsAfter,
                left ? ", left running:" : "", left ? threads.c_str() : "");
    threadsLeft = threadsLeft || left;
  }
  if (!allStopped) SayWhenTheDataIsMissing();
  if (gameWindow) SDL_DestroyWindow(gameWindow);
  if (config.window || config.gameWindow) SDL_Quit();
  const bool scriptPassed = ScriptPassed(handle, config, gStopSignal != 0);
  dlclose(handle);
  if (gStopSignal == SIGINT) {
    // Ctrl-C: the run was cut short, whatever else went well.
    std::printf("host: interrupted by SIGINT (Ctrl-C)%s; exit code 130\n",
                startsRun == 0 ? " before the library started" : ", after an orderly stop");
    return 130;
  }
  if (gStopSignal == SIGTERM && startsRun == 0) std::printf("host: SIGTERM before the library started: stopping\n");
  return allStopped && !threadsLeft && scriptPassed ? 0 : 1;
}
