// The text of an automation script: what a run drives through the main
// movie's runtime in place of a person, one step a line. Blank lines and
// lines starting with '#' are skipped; fields are split at blanks, and a
// field in double quotes is one text argument (\" and \\ inside).
//
//   at FRAME                            go on at that frame at the earliest
//   pause FRAMES                        go on that many frames later
//   call OBJECT.METHOD [ARG...]         call it and print the result
//   keep NAME OBJECT.METHOD [ARG...]    call it and keep the result as $NAME
//   expect OBJECT.METHOD [ARG...] = V   the result now must read V
//   wait FRAMES OBJECT.METHOD [ARG...] = V
//                                       call once a frame until it reads V
//   event FRAMES ADAPTOR EVENT          until that event arrives (or arrived
//                                       after the one the last event step
//                                       took, in its frame or since); a call
//                                       of a host screen's script function
//                                       is the event FUNCTION of its
//                                       object's path
//   on ADAPTOR EVENT OBJECT.METHOD [ARG...]
//                                       from now on, call it at each such event
//   state FRAMES N                      until the online state is N
//   report TAG VALUE [TAG VALUE...]     submit a match report as the game
//                                       does (a number is stored as one)
//   endgame                             tell the library the match has
//                                       ended, as the game does: the screen
//                                       is the library's to draw again
//   click X Y                           a click at window point (X, Y), as
//                                       a person's mouse gives it
//   key NAME                            a tap of the key (SDL's names:
//                                       "Return", "Up", "Left" ...)
//   type TEXT...                        the text typed on the keyboard, a
//                                       character a frame as the game
//                                       hands typed keys on
//   print TEXT...                       print the line
//   quit                                ask the game to exit
//
// A call may end its arguments with "@ PATH": the result is then read at
// that member path ("0.name", "length"), where "*" stands for every element
// of an array, giving their texts joined by ','. In expect and wait, "~ V"
// in place of "= V" asks only that V be one of the ','-separated parts, and
// "> N" that the result read as a number above N.
//
// An unquoted argument is a number when it reads as one, true or false when
// it is one of those, else a text; "$NAME" anywhere in a field is replaced
// by a kept result, and $PARAM by the parameter of the event that runs an
// "on" step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voro {

enum class AutomationOp {
  kAt, kPause, kCall, kKeep, kExpect, kWait, kEvent, kOn, kState, kReport, kEndGame, kClick, kKey, kType, kPrint, kQuit
};

struct AutomationArgument {
  std::string text;
  bool quoted = false;  // always a text argument
};

struct AutomationStep {
  AutomationOp op = AutomationOp::kQuit;
  int line = 0;
  int32_t frames = 0;        // at: the frame; pause: the count; wait, event, state: the limit
  int32_t number = 0;        // state: the state awaited
  std::string name;          // keep: the name; event, on: the adaptor; key: the key
  std::string event;         // event, on: the event
  std::string object;        // the call's object path
  std::string method;
  std::vector<AutomationArgument> arguments;  // report: tag, value, tag, value ...
  std::string select;        // the member path read from the result ("": the result)
  std::string expected;      // expect, wait
  bool contains = false;     // "~": expected is one of the result's parts
  bool above = false;        // ">": the result is a number above expected's
  std::string text;          // print, type
  int32_t x = 0, y = 0;      // click: the window point
};

struct AutomationParse {
  std::vector<AutomationStep> steps;
  std::string error;  // empty when the whole text was read
  int errorLine = 0;
};

AutomationParse ParseAutomationScript(const char* text, size_t size);

}  // namespace voro
