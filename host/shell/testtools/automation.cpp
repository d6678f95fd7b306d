// Runs an automation script; see automation.h.
#include "host/shell/testtools/automation.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/skeleton/skeleton.h"
#include "host/framework/voro_interfaces.h"
#include "host/online/match_reports.h"
#include "host/screens/screen_script.h"
#include "host/shell/testtools/automation_events.h"
#include "host/shell/testtools/automation_script.h"
#include "host/shell/shell.h"
#include "host/shell/ui_runtime.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kivaux/core/animation_target.h"
#include "platform/input/pushed_input.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "quibinterface/trell_api_helper/value_makers.h"

namespace voro {
namespace {

// One run of a script, made by StartAutomation and freed by StopAutomation. An event goes into
// both heard and pending: the first serves "event" steps that ask for it later, the second feeds
// the "on" handlers at the next frame. A handler that reacts to an event therefore does not take
// it away from a step that waits for it.
struct AutomationRun {
  std::vector<AutomationStep> steps;
  size_t next = 0;
  // Counts the calls of RunAutomationFrame from 0, and is raised at the end of the call, so all
  // steps run in one call see the same number.
  int32_t frame = 0;
  int32_t stepStart = -1;  // the frame the current waiting step began
  // Values stored by "keep" steps, read back as $name by Substitute; keeping a name again replaces
  // its value.
  std::map<std::string, std::string> kept;
  std::vector<AutomationStep> handlers;  // "on" steps
  HeardEvents heard;                     // not yet taken by an event step
  std::vector<HeardEvent> pending;       // for the handlers
  std::string alert;                     // the last sign-in alert as the player reads it
  bool focused = false;                  // the window was given the focus for the input steps
  bool finished = false;
};

// Null when no run exists, which makes the per-frame and stop calls do nothing and lets
// StartAutomation make a new run.
AutomationRun* gAutomation = nullptr;

constexpr char kLoginAdaptor[] = "QUIB_LoginAdaptor";
constexpr char kLoginAlert[] = "EVENT_LOGIN_ALERT";
// The script read last and where it came from; no script while the path
// is empty.
std::vector<AutomationStep> gScript;
std::string gScriptPath;
// Whether a run that reaches the script's end asks the game to exit.
bool gExitWithScript = false;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("automation: ", stdout);
  std::vprintf(format, args);
  std::fputc('\n', stdout);
  // Flushed line by line, so that what was said is out even if the process ends abruptly
  // afterwards.
  std::fflush(stdout);
  va_end(args);
}

// The context is the run that ListenToEvents registered. The event is recorded and nothing is
// called from here: the handlers' script calls wait for RunHandlers at the next frame, outside the
// dispatch that raised the event.
void HearEvent(void* context, const char* adaptor, const char* event, const char* parameter) {
  auto* run = static_cast<AutomationRun*>(context);
  run->heard.Hear(adaptor, event, parameter);
  run->pending.push_back({adaptor, event, parameter});
}

// The host's own screens get their events as calls of script functions on
// an object; a run hears them as events of that object's path.
Voro::ScreenEventRoute gScreenRouteBeforeAutomation = nullptr;

void HearScreenCall(const char* path, const char* function, char* result, int32_t size, int32_t count,
                    const char* const* texts) {
  // The first text argument stands for the event's parameter, and missing texts become empty
  // strings. With no run there is nothing to record, but the call still goes on to the earlier
  // route.
  if (gAutomation != nullptr)
    HearEvent(gAutomation, path != nullptr ? path : "", function != nullptr ? function : "",
              count > 0 && texts[0] != nullptr ? texts[0] : "");
  // The earlier route gets the call unchanged, with the result buffer, so a screen receives its
  // answer as it does without automation.
  if (gScreenRouteBeforeAutomation != nullptr)
    gScreenRouteBeforeAutomation(path, function, result, size, count, texts);
}

// Called with the run at the start of each automation frame, so a facade that comes into being
// after the run began still gets its listener. Called with null, it takes the listener away and
// puts the saved screen route back; StopAutomation does that before it deletes the run, because
// the listener holds the run's address.
void ListenToEvents(AutomationRun* run) {
  if (QuibInterfaceFacadeConcrete* facade = QuibInterfaceFacadeConcrete::GetInstance())
    facade->SetScriptEventListener(run != nullptr ? HearEvent : nullptr, run);
  if (run != nullptr && gScreenRouteBeforeAutomation == nullptr) {
    gScreenRouteBeforeAutomation = Voro::GetScreenEventRoute();
    Voro::SetScreenEventRoute(HearScreenCall);
  } else if (run == nullptr && gScreenRouteBeforeAutomation != nullptr) {
    Voro::SetScreenEventRoute(gScreenRouteBeforeAutomation);
    gScreenRouteBeforeAutomation = nullptr;
  }
}

// Replaces $name by the value kept under that name, and $PARAM by `parameter`, which is looked at
// before the kept values. With x kept as 5, "a$x-b" becomes "a5-b": the name ends at the first
// character that is no letter, digit or underscore. An unknown name stays in the text with its
// dollar sign. Inserted values are not scanned again, so a dollar sign inside one stays as it is.
std::string Substitute(const AutomationRun& run, const std::string& text, const std::string& parameter) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    const std::string name = text.substr(i + 1, end - i - 1);
    const auto kept = run.kept.find(name);
    if (name == "PARAM") out += parameter;
    else if (kept != run.kept.end()) out += kept->second;
    else out += text.substr(i, end - i);
    i = end;
  }
  return out;
}

// Quoted text is a string whatever it looks like. Unquoted text is tried as a boolean, a 32-bit
// integer, a float and at last a string: 7 gives an integer, 7.5 a float because strtol stops at
// the point, and abc a string. The text arrives already substituted, so an unquoted $n kept as 12
// is passed as the integer 12. Words that strtof reads, such as inf, become floats unless quoted.
KivValue* MakeArgument(const AutomationArgument& argument, const std::string& text) {
  if (!argument.quoted) {
    if (text == "true" || text == "false") return MakeBoolValue(text == "true");
    char* end = nullptr;
    const long whole = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && whole >= INT32_MIN && whole <= INT32_MAX)
      return MakeIntValue(static_cast<int32_t>(whole));
    const float real = std::strtof(text.c_str(), &end);
    if (!text.empty() && *end == '\0') return MakeFloatValue(real);
  }
  return MakeStringValue(text.c_str());
}

// A member of a script value, looked up as the interpreter does.
KivValue* ScriptMember(KivValue* value, const std::string& name) {
  const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
  // Null for a null value or when the interpreter has set no lookup hook; SelectText turns that
  // into empty text.
  return value != nullptr && hooks.lookupVariable != nullptr ? hooks.lookupVariable(value, VyStringC(name.c_str()))
                                                             : nullptr;
}

// The text of `value` at the member path parts[i...]; "*" walks every
// element of an array.
std::string SelectText(KivValue* value, const std::vector<std::string>& parts, size_t i) {
  if (value == nullptr) return "";
  // The path is used up, so this value itself is the answer; an empty path gives the text of the
  // whole result.
  if (i == parts.size()) {
    char text[1024] = {};
    value->toString(text, sizeof text);
    return text;
  }
  if (parts[i] != "*") return SelectText(ScriptMember(value, parts[i]), parts, i + 1);
  // The element count is read as text from the array's own "length" member; without one the count
  // is 0 and the result is empty.
  KivValue* length = ScriptMember(value, "length");
  char count[32] = {};
  if (length != nullptr) length->toString(count, sizeof count);
  std::string joined;
  for (long k = 0, n = std::strtol(count, nullptr, 10); k < n; ++k) {
    if (k > 0) joined += ',';
    // Elements are joined with commas, the form that a "contains" test splits again. For three
    // elements whose second lacks the member, "items.*.name" gives "a,,c": the place of a missing
    // one is kept.
    joined += SelectText(ScriptMember(value, std::to_string(k)), parts, i + 1);
  }
  return joined;
}

// Gives at least one part: an empty text yields one empty part, and "a..b" yields "a", an empty
// part and "b".
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The call through the main movie's runtime, as a script makes it; its
// result (or the selected member) as text.
std::string CallThroughRuntime(const AutomationRun& run, const AutomationStep& step, const std::string& parameter) {
  // Without a main movie there is no runtime to call, so the answer reads as empty text; a "wait"
  // step then simply tries again at the next frame.
  if (GetMainTarget() == nullptr) return "";
  KivValue* values[8] = {};
  for (size_t i = 0; i < step.arguments.size(); ++i) {
    values[i] = MakeArgument(step.arguments[i], Substitute(run, step.arguments[i].text, parameter));
    // The references taken here hold the arguments over the call and are given back one for one
    // after it.
    values[i]->AddRef();
  }
  const std::string object = Substitute(run, step.object, parameter);
  KivValue* answer = KivCallFunctionOnPathForValue(step.method.c_str(), object.c_str(),
                                                   static_cast<int32_t>(step.arguments.size()), values);
  // An empty selection must become an empty path here, since SplitAt would turn it into one part
  // with an empty name and a member of that name would be looked up. The text is copied out before
  // the answer is released, as the selected members are reached through it.
  const std::string text =
      SelectText(answer, step.select.empty() ? std::vector<std::string>{} : SplitAt(step.select, '.'), 0);
  answer->Release();
  for (size_t i = 0; i < step.arguments.size(); ++i) values[i]->Release();
  return text;
}

// The whole text as a number; false when it is none.
bool ReadNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // strtod reads an empty text as 0 with `end` on its terminator, so emptiness is tested
  // separately. "12" passes; "12a" does not, because `end` stops at the letter.
  return !text.empty() && *end == '\0';
}

// An "above" test compares numbers and is strict: 10 is above 9, 9 is not, and a reading that is
// no number fails. A "contains" test wants a whole element: "gold,silver" contains "silver" but
// not "silv". Otherwise the texts must be equal, so 1 and 1.0 differ.
bool Matches(const AutomationStep& step, const std::string& result, const std::string& expected) {
  if (step.above) {
    double have = 0, bound = 0;
    return ReadNumber(result, &have) && ReadNumber(expected, &bound) && have > bound;
  }
  if (!step.contains) return result == expected;
  for (const std::string& part : SplitAt(result, ','))
    if (part == expected) return true;
  return false;
}

// This asks the game for its exit state and returns; the run object stays until StopAutomation.
void AskGameToExit() {
  if (IZarn* zarn = GetZarn()) zarn->SetState(zarn::kStateExit);
}

// The outcome of the runs since the script was read (GetAutomationResult).
AutomationResult gResult = AutomationResult::kPassed;

// Ends the run and asks for the exit whatever SetExitWithScript says. The run is marked finished
// and not deleted, because RunStep and RunAutomationFrame up the call chain still use it.
void Fail(AutomationRun* run, const AutomationStep& step, const std::string& why) {
  if (!run->alert.empty())
    Say("FAILED at line %d: %s; the sign-in's alert reads \"%s\"", step.line, why.c_str(), run->alert.c_str());
  else
    Say("FAILED at line %d: %s", step.line, why.c_str());
  gResult = AutomationResult::kFailed;
  run->finished = true;
  AskGameToExit();
}

// A call of `object`.`method` with text arguments through the runtime, as
// a screen makes it; the selected member of its answer as text.
std::string ReadThroughRuntime(const AutomationRun& run, const char* object, const char* method,
                               const std::string& select, const std::vector<std::string>& texts = {}) {
  AutomationStep call;
  call.object = object;
  call.method = method;
  call.select = select;
  // Marked as quoted, so that a text which looks like a number or a boolean still arrives as a
  // string.
  for (const std::string& text : texts) call.arguments.push_back({text, true});
  return CallThroughRuntime(run, call, "");
}

// The lobby server the library signs in to, as "address:port".
std::string LobbyServerAddress() {
  // Used for the log line alone. A leading mark is dropped, so "*host" with port 80 reads
  // "host:80"; without parameters or an address it reads "?".
  const Quib::CoreGameParameters* parameters = Quib::GetCoreGameParameters();
  if (parameters == nullptr || parameters->m_Client.m_pLoginParametersServerAddress == nullptr) return "?";
  const char* address = parameters->m_Client.m_pLoginParametersServerAddress;
  if (address[0] == '*') ++address;  // the secure mark
  return std::string(address) + ":" + std::to_string(parameters->m_Client.m_uLoginParametersServerPort);
}

// The sign-in's alert as the login screen shows it: its header and body
// in the player's language. Said when it comes, whatever the script does
// with it, and kept for a failure's line.
void SayLoginAlert(AutomationRun* run) {
  const std::string header = ReadThroughRuntime(*run, "QUIB_LoginAdaptor", "GetAlert", "header");
  const std::string body = ReadThroughRuntime(*run, "QUIB_LoginAdaptor", "GetAlert", "body");
  // With neither text there is nothing to show, and an alert kept earlier stays. The two texts
  // read above are keys, which the localization calls below turn into the player's language.
  if (header.empty() && body.empty()) return;
  run->alert = ReadThroughRuntime(*run, "LocalizationAdaptor", "GetLocalizedString", "", {header}) + ": " +
               ReadThroughRuntime(*run, "LocalizationAdaptor", "GetLocalizedString", "", {body});
  Say("the sign-in to the lobby server at %s stopped at an alert: %s", LobbyServerAddress().c_str(),
      run->alert.c_str());
}

// Lets an "event" step know whether the script answers sign-in alerts itself through an "on" step.
bool HandlesEvent(const AutomationRun& run, const char* adaptor, const char* event) {
  for (const AutomationStep& handler : run.handlers)
    if (handler.name == adaptor && handler.event == event) return true;
  return false;
}

void RunHandlers(AutomationRun* run) {
  std::vector<HeardEvent> events;
  // The list is emptied by a swap first: a handler's call may raise events, which HearEvent
  // appends to pending. They are left for the next frame and do not disturb the loops below.
  events.swap(run->pending);
  // The alert's text is read in a pass of its own, before any handler's call can answer the alert.
  // A successful sign-in clears it, so that a later failure does not quote an alert already
  // overcome.
  for (const HeardEvent& e : events) {
    if (e.adaptor != kLoginAdaptor) continue;
    if (e.event == kLoginAlert) SayLoginAlert(run);
    if (e.event == "EVENT_LOGIN_SUCCESS") run->alert.clear();
  }
  for (const HeardEvent& e : events)
    for (const AutomationStep& handler : run->handlers)
      if (handler.name == e.adaptor && handler.event == e.event) {
        // Two handlers for the same event both run, in the order the script registered them. The
        // event's parameter is what $PARAM stands for in their object and arguments.
        const std::string result = CallThroughRuntime(*run, handler, e.parameter);
        Say("line %d: on %s %s: %s.%s -> %s", handler.line, e.adaptor.c_str(), e.event.c_str(),
            handler.object.c_str(), handler.method.c_str(), result.c_str());
      }
}

// One step; false while it waits for a later frame.
bool RunStep(AutomationRun* run, const AutomationStep& step) {
  // Set at the step's first try and kept while it waits; RunAutomationFrame resets it to -1 when
  // it moves on. At the first try `waited` is therefore 0.
  if (run->stepStart < 0) run->stepStart = run->frame;
  const int32_t waited = run->frame - run->stepStart;
  const std::string expected = Substitute(*run, step.expected, "");
  switch (step.op) {
    // Counts from the start of the run, not of the step: if the frame has already passed, the step
    // is done at once. A pause counts from its own start, so a pause of 3 begun at frame 10 ends
    // at frame 13.
    case AutomationOp::kAt:
      return run->frame >= step.frames;
    case AutomationOp::kPause:
      return waited >= step.frames;
    case AutomationOp::kCall:
      Say("line %d: %s.%s%s%s -> %s", step.line, step.object.c_str(), step.method.c_str(),
          step.select.empty() ? "" : " @ ", step.select.c_str(), CallThroughRuntime(*run, step, "").c_str());
      return true;
    case AutomationOp::kKeep: {
      const std::string result = CallThroughRuntime(*run, step, "");
      run->kept[step.name] = result;
      Say("line %d: $%s = %s", step.line, step.name.c_str(), result.c_str());
      return true;
    }
    // Tested once, without waiting. A failed step also returns true; the run ends because Fail
    // marks it finished, not through the return value.
    case AutomationOp::kExpect: {
      const std::string result = CallThroughRuntime(*run, step, "");
      if (!Matches(step, result, expected))
        Fail(run, step,
             step.object + "." + step.method + " reads \"" + result + "\", not " + (step.above ? "above " : "") + "\"" +
                 expected + "\"");
      else
        Say("line %d: %s.%s = %s", step.line, step.object.c_str(), step.method.c_str(), result.c_str());
      return true;
    }
    // The call is made anew at each frame until it matches, so any effect it has is repeated. The
    // match is tested before the limit: a wait of 5 frames begun at frame 20 is tried at frames 20
    // to 25 and fails at 25.
    case AutomationOp::kWait: {
      const std::string result = CallThroughRuntime(*run, step, "");
      if (Matches(step, result, expected)) {
        Say("line %d: %s.%s = %s after %d frames", step.line, step.object.c_str(), step.method.c_str(),
            result.c_str(), waited);
        return true;
      }
      if (waited < step.frames) return false;
      Fail(run, step, step.object + "." + step.method + " still reads \"" + result + "\" after " +
                          std::to_string(waited) + " frames");
      return true;
    }
    case AutomationOp::kEvent: {
      HeardEvent e;
      // Heard events are kept until taken, so one that came before this step began still satisfies
      // it.
      if (run->heard.Take(step.name, step.event, &e)) {
        Say("line %d: event %s %s (%s)", step.line, e.adaptor.c_str(), e.event.c_str(), e.parameter.c_str());
        return true;
      }
      // A sign-in stopped at an alert waits for the player's answer, which
      // no step of this script gives: no other event of it will come.
      const bool stoppedAtAlert = step.name == kLoginAdaptor && step.event != kLoginAlert && !run->alert.empty() &&
                                  !HandlesEvent(*run, kLoginAdaptor, kLoginAlert) &&
                                  run->heard.Take(kLoginAdaptor, kLoginAlert, &e);
      // An alert with no handler ends the wait early. Its Take comes last in the condition above,
      // so the alert is used up only when the other tests hold, and an alert the script has
      // already taken with its own "event" step does not end the wait.
      if (waited < step.frames && !stoppedAtAlert) return false;
      Fail(run, step,
           "no event " + step.name + " " + step.event +
               (stoppedAtAlert ? "" : " in " + std::to_string(waited) + " frames; heard " + run->heard.Summary()));
      return true;
    }
    case AutomationOp::kOn:
      // A copy goes into the run and works from the next frame's RunHandlers on.
      run->handlers.push_back(step);
      return true;
    case AutomationOp::kState: {
      Quib::Facade* facade = Quib::Facade::GetInstance();
      // Without a facade the state reads as -1, so the step goes on waiting until its limit.
      const int32_t state = facade != nullptr ? facade->GetQuibState() : -1;
      if (state == step.number) {
        Say("line %d: online state %d after %d frames", step.line, state, waited);
        return true;
      }
      if (waited < step.frames) return false;
      Fail(run, step, "the online state is " + std::to_string(state) + ", not " + std::to_string(step.number));
      return true;
    }
    case AutomationOp::kReport: {
      std::string said;
      IVoro* voro = VORO_GetInterface();
      Quib::Dictionary* report = voro != nullptr ? voro->CreateReport() : nullptr;
      if (report == nullptr) {
        Fail(run, step, "no match report can be made");
        return true;
      }
      // The arguments are pairs of a tag and a value.
      for (size_t i = 0; i + 1 < step.arguments.size(); i += 2) {
        const std::string tag = Substitute(*run, step.arguments[i].text, "");
        const std::string value = Substitute(*run, step.arguments[i + 1].text, "");
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // An unquoted whole number takes the integer overload and everything else the text
        // overload: 12 is stored as a number, "12" in quotes as text.
        if (!step.arguments[i + 1].quoted && !value.empty() && *end == '\0' && number >= INT_MIN && number <= INT_MAX)
          voro->UpdateReport(report, tag.c_str(), static_cast<int>(number));
        else
          voro->UpdateReport(report, tag.c_str(), value.c_str());
        said += " " + tag + "=" + value;
      }
      // Taken before the submission, since a rise in the count is how this step learns that the
      // report was held. A held report does not fail the step; GetAutomationResult counts it if it
      // is still held at the end.
      const uint32_t heldBefore = Voro::MatchReports::GetHeldCount();
      voro->SubmitReport(report);
      // Submitted means on its way over a live lobby connection; a report
      // the library had to hold has reached no server.
      if (Voro::MatchReports::GetHeldCount() > heldBefore)
        Say("line %d: report%s held: the lobby server is out of reach; it goes out at the next sign-in, and is "
            "lost if the game exits first", step.line, said.c_str());
      else
        Say("line %d: report%s submitted", step.line, said.c_str());
      return true;
    }
    case AutomationOp::kEndGame: {
      IVoro* voro = VORO_GetInterface();
      if (voro == nullptr) {
        Fail(run, step, "no game interface to signal the match's end through");
        return true;
      }
      voro->SignalEndGame();
      Say("line %d: the match's end signalled", step.line);
      return true;
    }
    case AutomationOp::kClick:
    case AutomationOp::kKey:
    case AutomationOp::kType: {
      // Input goes to the library's window as a person's would; the
      // screens see it from the next frame on.
      const uint32_t window = sk::SKGetAppInfo()->window;
      // The focus is pushed once in a run, ahead of its first input.
      if (!run->focused) dinput::PushFocus(window);
      run->focused = true;
      if (step.op == AutomationOp::kClick) {
        dinput::PushClick(window, step.x, step.y);
        Say("line %d: click %d %d", step.line, step.x, step.y);
      } else if (step.op == AutomationOp::kKey) {
        dinput::PushKeyTap(window, step.name.c_str());
        Say("line %d: key %s", step.line, step.name.c_str());
      } else {
        const std::string text = Substitute(*run, step.text, "");
        dinput::PushText(window, text.c_str());
        Say("line %d: type %s", step.line, text.c_str());
      }
      return true;
    }
    case AutomationOp::kPrint:
      Say("line %d: %s", step.line, Substitute(*run, step.text, "").c_str());
      return true;
    // Ends the run early without changing the result, and asks for the exit even when
    // SetExitWithScript was not set. Steps after it do not run.
    case AutomationOp::kQuit:
      Say("line %d: quit", step.line);
      run->finished = true;
      AskGameToExit();
      return true;
  }
  return true;
}

}  // namespace

// The old script is dropped first, so after a failed load there is none and StartAutomation does
// nothing. The result is reset by a good load alone, which makes the return value the sign of a
// failed one.
bool LoadAutomationScript(const char* path) {
  ForgetAutomationScript();
  std::string text;
  FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    Say("FAILED: cannot read %s", path != nullptr ? path : "(no file)");
    return false;
  }
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  AutomationParse parse = ParseAutomationScript(text.data(), text.size());
  if (!parse.error.empty()) {
    Say("FAILED at line %d of %s: %s", parse.errorLine, path, parse.error.c_str());
    return false;
  }
  gScript = std::move(parse.steps);
  // A path that is not empty marks a script as loaded, so it is set only after the parse went
  // well.
  gScriptPath = path;
  gResult = AutomationResult::kPassed;
  return true;
}

// A run in progress is not touched, as it works on its own copy of the steps.
void ForgetAutomationScript() {
  gScript.clear();
  gScriptPath.clear();
}

void SetExitWithScript(bool exit) { gExitWithScript = exit; }

void StartAutomation() {
  if (gScriptPath.empty() || gAutomation != nullptr) return;
  gAutomation = new AutomationRun;
  // Copied, not moved, so the same script can be started again after a stop. The result is not
  // reset here: a failure in one run still counts after the next.
  gAutomation->steps = gScript;
  Say("%zu steps from %s", gAutomation->steps.size(), gScriptPath.c_str());
}

// Listeners come first, then the handlers for events heard since the last frame, then the steps.
// Handlers thus run also while a step waits, and a step sees what they changed in the same frame.
void RunAutomationFrame() {
  AutomationRun* run = gAutomation;
  if (run == nullptr) return;
  ListenToEvents(run);
  if (!run->finished) RunHandlers(run);
  while (!run->finished && run->next < run->steps.size()) {
    // Steps that need no wait run one after another within a single frame; the first that must
    // wait ends the loop and is tried again at the next.
    if (!RunStep(run, run->steps[run->next])) break;
    ++run->next;
    run->stepStart = -1;
  }
  // A failure or a "quit" has already set finished, so neither is reported as done. A script
  // without steps is done at its first frame.
  if (!run->finished && run->next == run->steps.size()) {
    run->finished = true;
    Say(gExitWithScript ? "done: the game exits with the script" : "done");
    if (gExitWithScript) AskGameToExit();
  }
  ++run->frame;
}

void StopAutomation() {
  if (gAutomation == nullptr) return;
  // Must come before the delete below, because the facade's listener is called with the run's
  // address.
  ListenToEvents(nullptr);
  if (!gAutomation->finished) {
    Say("stopped at step %zu of %zu", gAutomation->next, gAutomation->steps.size());
    // A run cut off before its end counts as unfinished, but does not hide a failure from an
    // earlier run.
    if (gResult == AutomationResult::kPassed) gResult = AutomationResult::kUnfinished;
  }
  delete gAutomation;
  gAutomation = nullptr;
}

// A report still held outranks the outcome of the steps, even a failed one; gResult itself is left
// as it was.
AutomationResult GetAutomationResult() {
  // Asked as the game exits: a report still held never reaches a server.
  if (const uint32_t held = Voro::MatchReports::GetHeldCount()) {
    Say("FAILED: %u match report%s never reached the lobby server and %s lost as the game exits", held,
        held == 1 ? "" : "s", held == 1 ? "is" : "are");
    return AutomationResult::kReportUndelivered;
  }
  return gResult;
}

}  // namespace voro
