// Input from a small script, delivered as SDL events into the library's
// window at given frames: the library reads them as it reads a person's.
//
// One event a line, '#' starts a comment:
//   FRAME key NAME      press and (a frame later) release the key (SDL's
//                       key names: "Return", "Space", "A", "Down" ...)
//   FRAME tap NAME      press and release the key in that frame (a tap
//                       quicker than a frame)
//   FRAME keydown NAME  presses the key and keeps it held, as a person
//                       holding it (the keyboard repeats nothing)
//   FRAME keyup NAME    releases it
//   FRAME move X Y      the mouse moves to window point (X, Y)
//   FRAME click X Y     moves there, presses the left button, releases it
//                       a frame later
//   FRAME press X Y     moves there and presses the left button
//   FRAME release X Y   moves there and releases the left button (in the
//                       press's frame: a click quicker than a frame)
//   FRAME size W H      the window's client area becomes W by H (64 to
//                       8192 each), as when a person drags its border
//   FRAME wait MS       sleeps MS milliseconds before that frame: the
//                       library's own threads (the advertising kit's
//                       deliveries) get the time a paced game gives them
//   match FRAME ...     any of the above, FRAME counted from the frame in
//                       which the latest match began (the game's state
//                       3), in each match, also once it is over: what a
//                       player does during a match and after it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptedEvent {
  enum class Kind { kKeyDown, kKeyUp, kMove, kButtonDown, kButtonUp, kWait, kSize };
  int frame = 0;
  Kind kind = Kind::kMove;
  int scancode = 0;
  int x = 0, y = 0;  // a point, or a size
  int milliseconds = 0;
  bool inMatch = false;  // FRAME counts from the start of a match
};

// False, with a message naming the line, when the file cannot be read (and
// why) or a line is not one of the forms above.
bool ReadInputScript(const std::string& path, std::vector<ScriptedEvent>* events, std::string* error);
// The same for a script's text; `name` names it in the message.
bool ParseInputScript(const std::string& text, const std::string& name, std::vector<ScriptedEvent>* events,
                      std::string* error);

// Tells the library that `window` gained the input focus.
void FocusWindow(uint32_t window);
// Pushes the events of `frame` (of a match, with `inMatch`) into SDL's
// queue, addressed to `window`, and sleeps for its waits, in the script's
// order.
void DeliverScriptedInput(const std::vector<ScriptedEvent>& events, int frame, uint32_t window, bool inMatch);
