/*
 * Turns a text script into a flat list of ScriptedEvent and later replays that list as SDL events.
 * Reading goes from ReadInputScript through ParseInputScript to ParseLine, which expands one line
 * into one to three events; the first bad line ends it with a message. DeliverScriptedInput is
 * then called with a frame number and picks out the events that carry that frame and the same
 * inMatch. The list is kept in script order, not sorted by frame, and that order decides what
 * happens first within a frame.
 */
#include "tools/host_sample/scripted_input.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Appends the events of one line, or sets *why and returns false. The failing returns use the
// comma operator: the message is assigned first, then false is the value returned. Each kind
// checks its arguments before its first push, so a refused line adds nothing.
bool ParseLine(const std::string& line, std::vector<ScriptedEvent>* events, std::string* why) {
  std::istringstream in(line);
  int frame = -1;
  std::string kind;
  // --frames' own bound, so that a release a frame later stays a frame.
  constexpr int kLastFrame = 100000000;
  ScriptedEvent e;
  // A frame number can't begin with 'm', so one peeked character tells the match prefix from a
  // plain line without consuming any of the number.
  if (in >> std::ws && in.peek() == 'm') {
    std::string word;
    in >> word;
    if (word != "match") return *why = "expected FRAME KIND or match FRAME KIND", false;
    e.inMatch = true;
  }
  if (!(in >> frame >> kind) || frame < 0) return *why = "expected FRAME KIND", false;
  if (frame > kLastFrame) return *why = "FRAME takes 0 to " + std::to_string(kLastFrame), false;
  e.frame = frame;
  if (kind == "key" || kind == "tap" || kind == "keydown" || kind == "keyup") {
    std::string name;
    if (!(in >> name)) return *why = kind + " needs a name", false;
    e.scancode = SDL_GetScancodeFromName(name.c_str());
    if (e.scancode == SDL_SCANCODE_UNKNOWN) return *why = "unknown key " + name, false;
    e.kind = kind == "keyup" ? ScriptedEvent::Kind::kKeyUp : ScriptedEvent::Kind::kKeyDown;
    events->push_back(e);
    if (kind == "keydown" || kind == "keyup") return true;
    e.kind = ScriptedEvent::Kind::kKeyUp;
    // "12 key A" gives a press in frame 12 and a release in frame 13; "12 tap A" gives both in
    // frame 12, press first.
    if (kind == "key") e.frame = frame + 1;
    events->push_back(e);
    return true;
  }
  if (kind == "wait") {
    if (!(in >> e.milliseconds) || e.milliseconds < 0 || e.milliseconds > 60000)
      return *why = "wait needs milliseconds (0 to 60000)", false;
    e.kind = ScriptedEvent::Kind::kWait;
    events->push_back(e);
    return true;
  }
  if (kind == "size") {
    if (!(in >> e.x >> e.y) || e.x < 64 || e.x > 8192 || e.y < 64 || e.y > 8192)
      return *why = "size needs W H (64 to 8192 each)", false;
    e.kind = ScriptedEvent::Kind::kSize;
    events->push_back(e);
    return true;
  }
  if (kind != "move" && kind != "click" && kind != "press" && kind != "release")
    return *why = "unknown event " + kind, false;
  if (!(in >> e.x >> e.y)) return *why = kind + " needs X Y", false;
  // The mouse kinds push a move to the point first, so the pointer is there before the button
  // changes. "5 click 10 20" becomes a move and a press in frame 5 and a release in frame 6, all
  // at (10, 20).
  e.kind = ScriptedEvent::Kind::kMove;
  events->push_back(e);
  if (kind == "click") {
    e.kind = ScriptedEvent::Kind::kButtonDown;
    events->push_back(e);
    e.kind = ScriptedEvent::Kind::kButtonUp;
    e.frame = frame + 1;
    events->push_back(e);
  } else if (kind != "move") {
    e.kind = kind == "press" ? ScriptedEvent::Kind::kButtonDown : ScriptedEvent::Kind::kButtonUp;
    events->push_back(e);
  }
  return true;
}

}  // namespace

// Events are appended to what the list already holds, and those of the lines before a bad one stay
// in it. Blank and comment lines still count, so the number in the message matches the line in an
// editor.
bool ParseInputScript(const std::string& text, const std::string& name, std::vector<ScriptedEvent>* events,
                      std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    // The '\r' lets an empty line of a file with CRLF line ends pass as blank.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string why;
    if (!ParseLine(line, events, &why)) {
      *error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool ReadInputScript(const std::string& path, std::vector<ScriptedEvent>* events, std::string* error) {
  const auto cannotRead = [&](int why) {
    *error = "cannot read " + path + " (" + std::strerror(why) + ")";
    return false;
  };
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return cannotRead(errno);
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // A folder opens, and fails at its first read.
  const int readError = std::ferror(file) ? errno : 0;
  // The read error was saved above because fclose may change errno.
  std::fclose(file);
  if (readError != 0) return cannotRead(readError);
  return ParseInputScript(text, path, events, error);
}

void FocusWindow(uint32_t window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&event);
}

// Walks the whole list on each call. With "5 key A" followed by "6 tap A", frame 6 gets the
// release of the first key, then the tap's press and release.
void DeliverScriptedInput(const std::vector<ScriptedEvent>& events, int frame, uint32_t window, bool inMatch) {
  for (const ScriptedEvent& e : events) {
    if (e.frame != frame || e.inMatch != inMatch) continue;
    SDL_Event event{};
    switch (e.kind) {
      case ScriptedEvent::Kind::kWait:
        SDL_Delay(static_cast<uint32_t>(e.milliseconds));
        // Waits and sizes take effect at once and push nothing: this continue goes on with the for
        // loop, past the push below.
        continue;
      case ScriptedEvent::Kind::kSize:
        // SDL reports the new size as a person's drag would be reported.
        if (SDL_Window* sdl = SDL_GetWindowFromID(window)) SDL_SetWindowSize(sdl, e.x, e.y);
        continue;
      case ScriptedEvent::Kind::kKeyDown:
      case ScriptedEvent::Kind::kKeyUp: {
        const bool down = e.kind == ScriptedEvent::Kind::kKeyDown;
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = window;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(e.scancode);
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        break;
      }
      case ScriptedEvent::Kind::kMove:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window;
        event.motion.x = e.x;
        event.motion.y = e.y;
        break;
      case ScriptedEvent::Kind::kButtonDown:
      case ScriptedEvent::Kind::kButtonUp: {
        const bool down = e.kind == ScriptedEvent::Kind::kButtonDown;
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = e.x;
        event.button.y = e.y;
        break;
      }
    }
    // A pushed event reaches the queue only; SDL's own record of held keys and mouse position
    // doesn't change.
    SDL_PushEvent(&event);
  }
}
