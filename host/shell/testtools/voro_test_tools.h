// The test tools' own entry, beside the game's VORO_GetInterface: a library
// built with them (ZQ_TEST_TOOLS, never the release revision) also exports
// VORO_GetTestTools, and a program that wants a tool asks for it there. A
// game never sees them: its contract (VORO_GetInterface, IVoro, IZarn) is
// the same with and without them. The sample host is the program that asks.
//
// Like IVoro, IVoroTestTools is called by slot across the library's
// boundary: no virtual destructor, no slot ever reordered. Its object is
// static and belongs to the library. Game thread only, before
// IVoro::Initialize unless said otherwise.
#pragma once

#include <cstdint>

// The field screen's match as the game that owns the screen draws it: the
// field's drawing list (its players' score boards, then its objects: walls,
// paddles, balls), copied out of the library.
struct VoroFieldView {
  static constexpr int32_t kMaxEntries = 20;
  static constexpr int32_t kNameSize = 16;
  struct Entry {
    float x, y, width, height;  // a rectangle about its centre, field units, +y up
    uint32_t colour;            // 0xRRGGBB
    char tag[5];                // "scor" for a board; "padl", "ball", "wall" ...
    int32_t score;              // a board's points; -1 for an object
    char name[kNameSize];       // a board's player; empty for an object
  };
  int32_t gameOwnsScreen;  // 1 while the library leaves the screen to the game
  int32_t count;           // entries filled; 0 without a match on the field screen
  int32_t waitingForPeer;  // 1 while the match waits for its peer's link (the field is paused)
  Entry entries[kMaxEntries];
  // Once the networked match is over, why it ended as its field's verdict
  // has it ("POINTS", "LEFT", "PEER_LEFT", "VANISHED", "SERVER_LOST" ...);
  // empty while it is on.
  char endCause[16];
};

class IVoroTestTools {
 public:
  // Reads and checks the automation script at `path` (host/shell/testtools/
  // automation_script.h); every later start of the library runs it from
  // its first step. False, with the reason on standard output ("automation:
  // FAILED ..."), when the file cannot be read or a step is wrong.
  virtual bool RunScript(const char* path) = 0;
  // The library's dialogs (the graphics device selection) show as text on
  // the standard streams and read their commands from standard input.
  virtual void ShowDialogsAsText() = 0;
  // How the runs of the script went, since RunScript, the worst of them:
  // every run reached its end or its quit step, a step failed, or a stop
  // came before the script's end; worst, a match report the script made
  // has still not reached the lobby server (it is lost when the program
  // exits). Any time after a stop.
  enum ScriptResult : int32_t {
    kScriptPassed = 0,
    kScriptFailed = 1,
    kScriptUnfinished = 2,
    kScriptReportUndelivered = 3
  };
  virtual int32_t GetScriptResult() = 0;
  // Each run of the script that reaches its end without a quit step asks
  // the game to exit there, as a quit step does: for a program that nobody
  // else drives once the script is done (the sample host without a window
  // on a display).
  virtual void ExitWithScript() = 0;
  // The field screen's match and whether the game owns the screen, for a
  // program that stands in for the game and draws the match itself (the
  // sample host, while a networked match runs). Any time on the game's
  // thread outside the library's calls.
  virtual void GetFieldView(VoroFieldView* view) = 0;
};

extern "C" IVoroTestTools* VORO_GetTestTools();
using VoroGetTestToolsFunction = IVoroTestTools* (*)();
