/*
 * Turns the command line into settings in two passes. The first walks argv, finds each option in
 * one table and lets that entry's function check the value and store it in SampleConfig or
 * HostCapture. The second looks at combinations of options, once all of them are known, so their
 * order on the command line does not matter there. The first failure ends parsing with its reason
 * in `error`, and what was stored before it stays in place, so the settings are meant for use only
 * after kRun. The help text is printed from the same table.
 */
#include "tools/host_sample/arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/shell/voro_interfaces.h"
#include "tools/host_sample/scripted_input.h"

namespace {

// Bundles the destinations so that all the `take` functions share one signature. The pointers are
// borrowed from the caller of ParseHostArguments and serve for that call only.
struct Parsing {
  SampleConfig* config;
  HostCapture* capture;
  std::string* error;
};

// One option: its name, the name of its value (null: it takes none), what
// it does, and how its value is taken (false with `error` set).
struct Option {
  const char* name;
  const char* value;
  const char* help;
  // Gets a null `value` when the option takes none. A null `take` marks the option that asks for
  // the help text.
  bool (*take)(Parsing& p, const char* value);
};

// The result is false in all cases, so that a check can store its reason and leave in one
// statement: `return Fail(...)`.
bool Fail(Parsing& p, const std::string& why) {
  *p.error = why;
  return false;
}

// A whole decimal number within [low, high].
bool Number(Parsing& p, const char* option, const char* text, long low, long high, int* out) {
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // "12x" stops at the x, so `*end` is not the terminator; an empty text leaves `end` at its
  // start. The range is compared as long, before the cast to int, so the cast cannot lose anything
  // as long as the limits themselves fit an int. `out` is untouched on refusal.
  if (end == text || *end != '\0' || errno != 0 || value < low || value > high)
    return Fail(p, std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\"");
  *out = static_cast<int>(value);
  return true;
}

// Tests permission only, without opening anything. A folder may pass, which is why
// TakePasswordFile looks further.
bool Readable(Parsing& p, const char* option, const char* path) {
  if (access(path, R_OK) == 0) return true;
  return Fail(p, std::string(option) + ": cannot read " + path + " (" + std::strerror(errno) + ")");
}

// A file the host will write at the end of the run: its folder must exist
// and take files now, not after minutes of frames.
bool Writable(Parsing& p, const char* option, const char* path) {
  const std::string file = path;
  const size_t slash = file.rfind('/');
  // "out.png" gives ".", "/out.png" gives "/" and "shots/out.png" gives "shots". The root needs
  // its own case because the part before its slash is empty.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  // The test for an empty name must come first, since back() needs at least one character.
  if (file.empty() || file.back() == '/') return Fail(p, std::string(option) + " takes a file name, not a folder");
  if (access(folder.c_str(), W_OK) == 0) return true;
  return Fail(p, std::string(option) + ": cannot write into " + folder + " (" + std::strerror(errno) + ")");
}

// The upper limits here keep the values well within an int.
bool TakeFrames(Parsing& p, const char* v) { return Number(p, "--frames", v, 0, 100000000, &p.config->frames); }
bool TakeStarts(Parsing& p, const char* v) { return Number(p, "--starts", v, 1, 100, &p.config->starts); }
bool TakeVerbosity(Parsing& p, const char* v) {
  return Number(p, "--verbosity", v, 0, platform::kVerbosityDebug, &p.config->verbosity);
}

// WIDTHxHEIGHT, each side within the sizes a window may have.
bool Size(Parsing& p, const char* option, const char* v, unsigned* width, unsigned* height) {
  constexpr unsigned kMin = 64, kMax = 8192;
  char rest = 0;
  // The `%c` is there to catch leftovers: "1280x768" converts two items, "1280x768p" three and
  // "1280" one, and only two is accepted. `width` and `height` are written before the range is
  // tested, so after a refusal they may hold the refused numbers.
  if (std::sscanf(v, "%ux%u%c", width, height, &rest) != 2 || *width < kMin || *width > kMax || *height < kMin ||
      *height > kMax)
    return Fail(p, std::string(option) + " takes WIDTHxHEIGHT, each from " + std::to_string(kMin) + " to " +
                       std::to_string(kMax) + " pixels (for example 1280x768), not \"" + v + "\"");
  return true;
}

bool TakeSize(Parsing& p, const char* v) { return Size(p, "--size", v, &p.config->width, &p.config->height); }
// An accepted width is at least 64, so ParseHostArguments can read a nonzero `windowWidth` as the
// option having been given.
bool TakeWindowSize(Parsing& p, const char* v) {
  return Size(p, "--window-size", v, &p.config->windowWidth, &p.config->windowHeight);
}

// The most bytes of a name or password the library takes from the game:
// its buffers, less the terminator. A longer one would be refused there.
constexpr size_t kMaxNameBytes = zarn::kUserNameSize - 1;
constexpr size_t kMaxPasswordBytes = zarn::kPasswordSize - 1;
// The option table spells out 19 as plain text. If the library's buffers change size, the build
// stops here until the help texts and these numbers are changed together.
static_assert(kMaxNameBytes == 19 && kMaxPasswordBytes == 19, "--help names the limits");

bool TakeUser(Parsing& p, const char* v) {
  // Counts bytes, not letters: ten letters of two bytes each in UTF-8 make 20 and are refused.
  const size_t bytes = std::strlen(v);
  if (bytes == 0 || bytes > kMaxNameBytes)
    return Fail(p, "--user takes a name of 1 to " + std::to_string(kMaxNameBytes) + " bytes (UTF-8), not " +
                       std::to_string(bytes));
  p.config->userName = v;
  return true;
}

bool TakeLanguage(Parsing& p, const char* v) {
  // The length is tested first, so the three characters exist when they are read. The casts matter
  // because isalpha is undefined for negative values, which a plain char above 127 may be. Upper
  // and lower case are both taken and kept as typed.
  if (std::strlen(v) != 3 || !std::isalpha(static_cast<unsigned char>(v[0])) ||
      !std::isalpha(static_cast<unsigned char>(v[1])) || !std::isalpha(static_cast<unsigned char>(v[2])))
    return Fail(p, std::string("--language takes the game's three-letter language code (eng, fre, ger ...), not \"") +
                       v + "\"");
  p.config->language = v;
  return true;
}

// The messages name the file and at most the password's length, not its text, so that a failed
// start does not reveal it on the terminal.
bool TakePasswordFile(Parsing& p, const char* v) {
  if (!Readable(p, "--password-file", v)) return false;
  struct stat status {};
  // On Linux, fopen can open a folder for reading and only the read then fails; this test gives a
  // clearer message. If stat itself fails, fopen below reports the reason.
  if (stat(v, &status) == 0 && S_ISDIR(status.st_mode))
    return Fail(p, std::string("--password-file: ") + v + " is a folder; it takes a file");
  FILE* file = std::fopen(v, "r");
  if (file == nullptr) return Fail(p, std::string("--password-file: cannot read ") + v + " (" + std::strerror(errno) + ")");
  // The whole first line, however long: a long one is refused, not cut.
  std::string text;
  // An int, so that EOF stays distinct from a byte of value 255.
  int c = 0;
  while ((c = std::fgetc(file)) != EOF && c != '\n') text += static_cast<char>(c);
  // fgetc returns EOF both at the end of the file and on a read error; ferror tells them apart.
  // Without it, a password cut short by an error would be accepted.
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) return Fail(p, std::string("--password-file: cannot read ") + v + " (" + std::strerror(error) + ")");
  // A file with CRLF line ends leaves one carriage return here. It goes before the length is
  // tested, so that a 19-byte password from such a file still fits.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return Fail(p, std::string("--password-file: ") + v + " has no password on its first line");
  if (text.size() > kMaxPasswordBytes)
    return Fail(p, std::string("--password-file: the password in ") + v + " is " + std::to_string(text.size()) +
                       " bytes long; the game sends at most " + std::to_string(kMaxPasswordBytes));
  p.config->password = text;
  return true;
}

// A path the host reads (or writes) later, checked now and kept in `target`.
bool TakePath(Parsing& p, const char* option, const char* v, bool written, std::string* target) {
  // `written` chooses the check: the folder of a file to be written, or the file itself when it is
  // to be read. The path is stored as typed, so a relative one still depends on the working folder
  // when it is used.
  if (!(written ? Writable(p, option, v) : Readable(p, option, v))) return false;
  *target = v;
  return true;
}

bool TakeScript(Parsing& p, const char* v) { return TakePath(p, "--script", v, false, &p.config->script); }
bool TakeSoundWav(Parsing& p, const char* v) { return TakePath(p, "--sound-wav", v, true, &p.config->soundWav); }
// Goes into HostCapture, not SampleConfig, because AfterFrames writes this picture. A path here
// also makes BeforeFrame track the window's first picture.
bool TakeScreenshot(Parsing& p, const char* v) {
  return TakePath(p, "--screenshot", v, true, &p.capture->screenshotPath);
}

// Kept in SampleConfig, so this option alone does not turn on the frame tracking in BeforeFrame.
bool TakeMatchScreenshot(Parsing& p, const char* v) {
  return TakePath(p, "--match-screenshot", v, true, &p.config->matchScreenshot);
}

// X,Y: where the window's top left corner goes on the display.
bool TakeWindowPosition(Parsing& p, const char* v) {
  constexpr int kReach = 16384;
  int x = 0, y = 0;
  char rest = 0;
  // As in Size, `%c` catches leftovers: "0,0" converts two items and "0,0,5" three. Negative
  // positions are allowed.
  if (std::sscanf(v, "%d,%d%c", &x, &y, &rest) != 2 || x < -kReach || x > kReach || y < -kReach || y > kReach)
    return Fail(p, std::string("--window-position takes X,Y in pixels of the display, each from -") +
                       std::to_string(kReach) + " to " + std::to_string(kReach) + " (for example 0,0), not \"" + v +
                       "\"");
  p.config->windowX = x;
  p.config->windowY = y;
  // A flag of its own, since 0,0 is a valid position and cannot stand for "not given".
  p.config->windowPositioned = true;
  return true;
}

bool TakeEvents(Parsing& p, const char* v) {
  std::string why;
  // The script is parsed here and not at its first event, so a mistake in it is reported before
  // the host starts.
  if (!ReadInputScript(v, &p.capture->events, &why)) return Fail(p, "--events: " + why);
  return true;
}

bool TakeLog(Parsing& p, const char* v) { return TakePath(p, "--log", v, true, &p.config->logFile); }

// The assignment yields the value stored, true, so one statement both sets the switch and reports
// success. The three functions below do the same.
bool TakeWindow(Parsing& p, const char*) { return p.config->window = true; }
bool TakeGameWindow(Parsing& p, const char*) { return p.config->gameWindow = true; }
bool TakeOpenGl(Parsing& p, const char*) { return p.config->opengl = true; }
bool TakeSelectDevice(Parsing& p, const char*) { return p.config->selectDevice = true; }
// Writes the same field as --verbosity, so whichever comes last on the command line decides.
bool TakeVerbose(Parsing& p, const char*) {
  p.config->verbosity = platform::kVerbosityNotes;
  return true;
}

// Lookup and help both read this table, and the help text keeps its order. A new option needs only
// an entry here and its `take` function, plus a test in ParseHostArguments if it depends on other
// options.
const Option kOptions[] = {
    {"--window", nullptr,
     "show the library's own window on the display (SDL's video driver; needs --opengl); without it the host runs "
     "headless",
     TakeWindow},
    {"--game-window", nullptr,
     "open the game's own window and have the library draw into it, full screen in it (needs --opengl)",
     TakeGameWindow},
    {"--opengl", nullptr, "draw with the OpenGL back end (EGL, shown in the window) instead of the recording one",
     TakeOpenGl},
    {"--frames", "N",
     "stop after N frames (default: until the window on a display is closed; headless, until the script ends or "
     "quits, else 120)",
     TakeFrames},
    {"--size", "WxH", "the display size the game reports (default: the sample stage, 1280x768)", TakeSize},
    {"--window-size", "WxH",
     "open the game's window (--game-window) at this size instead of the display size: the display mode shows in it "
     "whole, between black bars where the shapes differ",
     TakeWindowSize},
    {"--screenshot", "FILE", "write what the window shows after the last frame as a PNG (needs --opengl)",
     TakeScreenshot},
    {"--match-screenshot", "FILE",
     "write the picture of the networked match the host draws while the game owns the screen, as it stood in the "
     "match's last frame (or at the stop, during the match), as a PNG (needs --opengl)",
     TakeMatchScreenshot},
    {"--window-position", "X,Y",
     "put the window's top left corner there on the display (default: each host started on this display takes the "
     "next free place of a few, so that two windows stand apart)",
     TakeWindowPosition},
    {"--events", "FILE",
     "feed key taps, held keys, mouse moves, clicks, window sizes and waits at given frames "
     "(tools/host_sample/scripted_input.h)",
     TakeEvents},
    {"--user", "NAME", "the account name the game signs in with, at most 19 bytes (default: sampleuser)", TakeUser},
    {"--password-file", "FILE", "the account's password: the first line of FILE, at most 19 bytes (never printed)",
     TakePasswordFile},
    {"--script", "FILE", "run an automation script inside the library (docs/host-shell.md); a failed step fails the run",
     TakeScript},
    {"--language", "CODE", "the game's three-letter language code (default: eng)", TakeLanguage},
    {"--verbose", nullptr, "the same as --verbosity 1", TakeVerbose},
    {"--verbosity", "N",
     "0: the terminal shows the host's lines and the library's warnings and errors (default); 1: also the library's "
     "notes of its start-up and progress; 2: also generated shader code",
     TakeVerbosity},
    {"--log", "FILE",
     "where the library's notes go, with its warnings and errors (default: zarnquib-NAME.log beside the host, NAME "
     "the --user account; emptied at each start)",
     TakeLog},
    {"--sound-wav", "FILE", "play the library's sound into a WAV file instead of the sound device", TakeSoundWav},
    {"--select-device", nullptr, "show the graphics device selection as text on the terminal before the device starts",
     TakeSelectDevice},
    {"--starts", "N", "run the whole cycle, from Initialize to Deinitialize, N times in one process (default: 1)",
     TakeStarts},
    {"--help", nullptr, "print this text", nullptr},
};

}  // namespace

ParseResult ParseHostArguments(int argc, char** argv, SampleConfig* config, HostCapture* capture, std::string* error) {
  Parsing p{config, capture, error};
  for (int i = 1; i < argc; ++i) {
    const Option* option = nullptr;
    // Names are compared whole, so "--frames=5" is unknown; the value must be the next argument.
    for (const Option& o : kOptions)
      if (std::strcmp(argv[i], o.name) == 0) option = &o;
    if (option == nullptr) {
      *error = std::string("unknown option \"") + argv[i] + "\" (host_sample --help lists the options)";
      return ParseResult::kError;
    }
    // Ends parsing at once: "--help --frames x" prints the help, while "--frames x --help" fails
    // on the x first.
    if (option->take == nullptr) return ParseResult::kHelp;
    const char* value = nullptr;
    if (option->value != nullptr) {
      if (i + 1 >= argc) {
        *error = std::string(option->name) + " needs " + option->value;
        return ParseResult::kError;
      }
      // Takes the next argument whatever it looks like and steps past it, so "--user --opengl"
      // sets the name "--opengl" and leaves OpenGL off.
      value = argv[++i];
    }
    if (!option->take(p, value)) return ParseResult::kError;
  }
  // These tests wait until the loop is done, since an option may come before the one it needs.
  if (config->window && config->gameWindow) {
    *error = "--window and --game-window exclude each other: the library draws into one window";
    return ParseResult::kError;
  }
  if (config->windowWidth != 0 && !config->gameWindow) {
    *error = "--window-size needs --game-window: the library gives its own window the stage's size";
    return ParseResult::kError;
  }
  // The recording back end keeps its frames in memory: the window would
  // never show a picture, to a person or to a screenshot.
  if ((config->window || config->gameWindow) && !config->opengl) {
    *error = std::string(config->window ? "--window" : "--game-window") +
             " needs --opengl: the recording back end keeps its frames in memory and shows no picture";
    return ParseResult::kError;
  }
  if (config->windowPositioned && !config->window && !config->gameWindow) {
    *error = "--window-position needs --window or --game-window: a headless host has no window on a display";
    return ParseResult::kError;
  }
  // An empty path means the option was not given; Writable refuses an empty file name, so the two
  // cannot be confused.
  if (!config->matchScreenshot.empty() && !config->opengl) {
    *error = "--match-screenshot needs --opengl: the recording back end's window has no pixels to draw the match into";
    return ParseResult::kError;
  }
  if (!capture->screenshotPath.empty() && !config->opengl) {
    *error = "--screenshot needs --opengl: the recording back end keeps its frames in memory and shows no pixels";
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

void PrintHostUsage(FILE* out) {
  std::fprintf(out,
               "usage: host_sample [OPTION]...\n"
               "The game's stand-in: loads libzarnquib.so from beside itself and drives it as a game does\n"
               "(initialise, pump frames, pause and resume, shut down), with the sample data in quibdata/.\n"
               "During a match Escape leaves the match (a networked one ends for both players) and a second\n"
               "Escape closes the window; elsewhere Escape, the window's close button, Ctrl-C or SIGTERM stop\n"
               "it in order (exit code 130 after Ctrl-C's SIGINT).\n\n");
  for (const Option& o : kOptions) {
    const std::string head = std::string(o.name) + (o.value != nullptr ? std::string(" ") + o.value : "");
    // Pads the option to 22 columns. A longer one is not cut: "--match-screenshot FILE" has 23
    // characters and moves its help text one column to the right.
    std::fprintf(out, "  %-22s %s\n", head.c_str(), o.help);
  }
}
