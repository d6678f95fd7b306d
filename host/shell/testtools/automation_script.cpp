// Reads an automation script; see automation_script.h.
#include "host/shell/testtools/automation_script.h"

#include <cerrno>
#include <cstdlib>

#include "platform/input/pushed_input.h"

namespace voro {
namespace {

// Turns script text into a list of steps in one pass: the text is cut into lines, a line into
// fields, and the first field picks the step kind, which decides how the rest is read. The step
// readers return nullptr for success or a fixed message naming the fault or the expected form. The
// first error empties the list, so a caller gets the whole script or none of it. Only a step's
// form is checked here; arguments stay as text with their quoted mark, for the run to interpret.
struct ScriptField {
  std::string text;
  bool quoted = false;
};

// Splits one line at blanks; false on an unterminated quote.
bool SplitScriptLine(const std::string& line, std::vector<ScriptField>* fields) {
  size_t i = 0;
  while (i < line.size()) {
    // '\r' counts as a blank, so lines ending in "\r\n" give the same fields as those ending in
    // "\n".
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    ScriptField field;
    if (line[i] == '"') {
      field.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash takes the next character as it stands, whichever it is, so \" does not close
        // the field.
        if (c == '\\' && i < line.size()) {
          field.text += line[i++];
          continue;
        }
        field.text += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') field.text += line[i++];
    }
    // A quoted field may be empty, since "" is pushed too, but an unquoted one holds at least one
    // character; the parser's look at text[0] relies on that.
    fields->push_back(field);
  }
  return true;
}

// Accepts a whole decimal number from 0 to INT32_MAX and leaves `value` alone otherwise: "12x"
// stops at the x and fails, as does "-1". errno is cleared first because strtol sets it on
// overflow but does not reset it on success.
bool ReadScriptCount(const ScriptField& field, int32_t* value) {
  if (field.quoted || field.text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(field.text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || n < 0 || n > INT32_MAX) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

// OBJECT.METHOD [ARG...] [= VALUE] from fields[first]; the value only when
// `expectValue`.
const char* ReadScriptCall(const std::vector<ScriptField>& fields, size_t first, bool expectValue,
                           AutomationStep* step) {
  if (first >= fields.size()) return "a call OBJECT.METHOD is missing";
  const std::string& path = fields[first].text;
  // The last dot divides the path, so "a.b.c" is method "c" of object "a.b".
  const size_t dot = path.rfind('.');
  if (fields[first].quoted || dot == std::string::npos || dot == 0 || dot + 1 == path.size())
    return "a call must read OBJECT.METHOD";
  step->object = path.substr(0, dot);
  step->method = path.substr(dot + 1);
  size_t end = fields.size();
  if (expectValue) {
    // The operator is looked for second from the end, so an earlier "=" can still be an argument.
    // In "expect a.b 1 = 5" first is 1 and there are five fields, so fields[3] is the operator and
    // end becomes 3, leaving the 1.
    const ScriptField* op = fields.size() >= first + 3 ? &fields[fields.size() - 2] : nullptr;
    if (op == nullptr || op->quoted || (op->text != "=" && op->text != "~" && op->text != ">"))
      return "the call must end with = VALUE, ~ VALUE or > NUMBER";
    step->contains = op->text == "~";
    step->above = op->text == ">";
    step->expected = fields.back().text;
    end = fields.size() - 2;
  }
  // This runs after the expected value is cut off, so "@ PATH" is now the tail: "a.b 1 @ length"
  // selects "length" and keeps 1 as the argument.
  if (end >= first + 3 && !fields[end - 2].quoted && fields[end - 2].text == "@") {
    step->select = fields[end - 1].text;
    if (step->select.empty()) return "@ needs a member path";
    end -= 2;
  }
  for (size_t i = first + 1; i < end; ++i) {
    // A bare @ still here was misplaced or had no path; a quoted "@" passes as plain text.
    if (!fields[i].quoted && fields[i].text == "@") return "@ needs a member path, after the arguments";
    step->arguments.push_back({fields[i].text, fields[i].quoted});
  }
  if (step->arguments.size() > 8) return "at most 8 arguments";
  return nullptr;
}

// Needs at least one field. On an error `step` may be partly filled, and the caller must drop it.
const char* ReadScriptStep(const std::vector<ScriptField>& fields, AutomationStep* step) {
  const std::string& op = fields[0].text;
  const size_t n = fields.size();
  if (op == "at") {
    step->op = AutomationOp::kAt;
    return n == 2 && ReadScriptCount(fields[1], &step->frames) ? nullptr : "at FRAME";
  }
  if (op == "pause") {
    step->op = AutomationOp::kPause;
    return n == 2 && ReadScriptCount(fields[1], &step->frames) ? nullptr : "pause FRAMES";
  }
  if (op == "call") {
    step->op = AutomationOp::kCall;
    return ReadScriptCall(fields, 1, false, step);
  }
  if (op == "keep") {
    step->op = AutomationOp::kKeep;
    if (n < 3 || fields[1].quoted || fields[1].text.empty()) return "keep NAME OBJECT.METHOD [ARG...]";
    step->name = fields[1].text;
    return ReadScriptCall(fields, 2, false, step);
  }
  if (op == "expect") {
    step->op = AutomationOp::kExpect;
    return ReadScriptCall(fields, 1, true, step);
  }
  if (op == "wait") {
    step->op = AutomationOp::kWait;
    if (n < 2 || !ReadScriptCount(fields[1], &step->frames)) return "wait FRAMES OBJECT.METHOD [ARG...] = VALUE";
    return ReadScriptCall(fields, 2, true, step);
  }
  if (op == "event") {
    step->op = AutomationOp::kEvent;
    if (n != 4 || !ReadScriptCount(fields[1], &step->frames)) return "event FRAMES ADAPTOR EVENT";
    step->name = fields[2].text;
    step->event = fields[3].text;
    return nullptr;
  }
  if (op == "on") {
    step->op = AutomationOp::kOn;
    if (n < 4) return "on ADAPTOR EVENT OBJECT.METHOD [ARG...]";
    step->name = fields[1].text;
    step->event = fields[2].text;
    return ReadScriptCall(fields, 3, false, step);
  }
  if (op == "state") {
    step->op = AutomationOp::kState;
    return n == 3 && ReadScriptCount(fields[1], &step->frames) && ReadScriptCount(fields[2], &step->number)
               ? nullptr
               : "state FRAMES N";
  }
  if (op == "report") {
    step->op = AutomationOp::kReport;
    // The step word plus whole pairs makes an odd count: two pairs give n = 5, while an even n
    // means a tag without its value.
    if (n < 3 || n % 2 == 0) return "report TAG VALUE [TAG VALUE...]";
    for (size_t i = 1; i < n; ++i) step->arguments.push_back({fields[i].text, fields[i].quoted});
    return nullptr;
  }
  if (op == "endgame") {
    step->op = AutomationOp::kEndGame;
    return n == 1 ? nullptr : "endgame takes nothing";
  }
  if (op == "click") {
    step->op = AutomationOp::kClick;
    return n == 3 && ReadScriptCount(fields[1], &step->x) && ReadScriptCount(fields[2], &step->y) ? nullptr
                                                                                                 : "click X Y";
  }
  if (op == "key") {
    step->op = AutomationOp::kKey;
    if (n != 2) return "key NAME";
    step->name = fields[1].text;
    // Checking the name here makes a misspelled key fail the reading of the script rather than a
    // step midway through a run.
    return dinput::IsKeyName(step->name.c_str()) ? nullptr : "key NAME: no key has that name";
  }
  if (op == "print" || op == "type") {
    step->op = op == "print" ? AutomationOp::kPrint : AutomationOp::kType;
    // Fields are joined by one blank each, so wider gaps survive only inside quotes.
    for (size_t i = 1; i < n; ++i) step->text += (i > 1 ? " " : "") + fields[i].text;
    return op == "type" && step->text.empty() ? "type TEXT" : nullptr;
  }
  if (op == "quit") {
    step->op = AutomationOp::kQuit;
    return n == 1 ? nullptr : "quit takes nothing";
  }
  return "unknown step";
}

}  // namespace

AutomationParse ParseAutomationScript(const char* text, size_t size) {
  AutomationParse parse;
  int lineNumber = 0;
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    const std::string line(text + start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so errorLine matches the line in the
    // script's text.
    ++lineNumber;
    std::vector<ScriptField> fields;
    const char* error = nullptr;
    if (!SplitScriptLine(line, &fields)) error = "a quote is not closed";
    else if (fields.empty() || (!fields[0].quoted && fields[0].text[0] == '#')) continue;
    AutomationStep step;
    step.line = lineNumber;
    // A split error must be tested first, since `fields` may then be empty. A quoted first field
    // is refused even if it spells a step's word.
    if (error == nullptr) error = fields[0].quoted ? "unknown step" : ReadScriptStep(fields, &step);
    if (error != nullptr) {
      parse.error = error;
      parse.errorLine = lineNumber;
      parse.steps.clear();
      return parse;
    }
    parse.steps.push_back(step);
  }
  return parse;
}

}  // namespace voro
