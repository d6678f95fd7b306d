// Test fixture of the host's screens: a started script runtime whose
// level-0 root is a plain object, scripts assembled and run on it, a game
// that records what the screens tell it, the screen framework with its
// model manager, a state machine and a handler list of the test's own, the
// screens' script events recorded as "path.function(a,b)", and every host
// check and diagnostic line captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/framework/app/screen_framework.h"
#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "host/framework/voro_memory.h"
#include "host/screens/screen_host.h"
#include "host/screens/screen_script.h"
#include "kiv/script/interp/kiv_action_stream.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"
#include "tools/kivasm/kiv_assembler.h"

namespace zqtest {

// A game that answers the set-up and statistics queries from its fields
// and records the calls that hand it choices.
class RecordingZarn : public QuietZarn {
 public:
  // Choices and team-list requests in the order they arrive. Summary queries go to summaryAsks
  // instead, so a test can compare this list as a whole.
  std::vector<std::string> calls;
  std::string leagues;
  std::string teams;
  int summaryLeagues = 0;
  std::vector<std::string> summaryAsks;

  // One helper serves formats with one or two numbers: printf ignores surplus arguments, so
  // "SetBooking(%d)" with a = 1 gives "SetBooking(1)" and b is dropped. Text past 63 characters is
  // cut.
  void Record(const char* format, int a, int b = 0) {
    char text[64];
    snprintf(text, sizeof text, format, a, b);
    calls.push_back(text);
  }
  void SetTeam(int team, int side) override { Record("SetTeam(%d,%d)", team, side); }
  void SetLeague(int league, int side) override { Record("SetLeague(%d,%d)", league, side); }
  void SetJersey(int jersey, int side) override { Record("SetJersey(%d,%d)", jersey, side); }
  void SetBooking(int value) override { Record("SetBooking(%d)", value); }
  // Expects room for 1024 bytes at b, terminator included; a longer list is cut to 1023
  // characters.
  void GetLeagues(char* b) override { snprintf(b, 1024, "%s", leagues.c_str()); }
  void GetTeams(int league, char* b) override {
    Record("GetTeams(%d)", league);
    snprintf(b, 1024, "%s", teams.c_str());
  }
  int GetTeamPrestige(int team) override { return team * 10; }
  // Record takes only ints, so the flag picks between two whole formats; any non-zero use is
  // written as "true".
  void SetFormUsage(int a, int b, uint16_t use) override {
    Record(use ? "SetFormUsage(%d,%d,true)" : "SetFormUsage(%d,%d,false)", a, b);
  }
  // Writes names that fill the whole buffer without a terminator, so a
  // screen that trusted them would read past it.
  void GetSummaryHero(int scope, int rank, char* player, char* team, int* overall, int* form) override {
    summaryAsks.push_back("hero " + std::to_string(scope) + " " + std::to_string(rank));
    memset(player, 'p', 64);
    // Unlike the player's name, this one is terminated. The numbers derive from the rank, so rank
    // 1 answers "team1" with an overall of 89.
    snprintf(team, 64, "team%d", rank);
    *overall = 90 - rank;
    *form = rank;
  }
  // Leaves both name buffers unwritten. Each form number spells out where it belongs: scope 1,
  // rank 4, index 3 gives 100 + 40 + 3 = 143, so a swapped scope or rank shows up. form needs room
  // for four ints.
  void GetSummaryHotPlayer(int scope, int rank, char*, char*, int* overall, int* form) override {
    *overall = rank;
    for (int i = 0; i < 4; ++i) form[i] = scope * 100 + rank * 10 + i;
  }
  void GetSummaryFormDistribution(int scope, int level, char* name, int* players, int* total, int*) override {
    summaryAsks.push_back("form " + std::to_string(scope) + " " + std::to_string(level));
    snprintf(name, 64, "level%d", level);
    *players = level;
    *total = 50;
  }
  // Differs per scope, and stays far from the identifiers, which start at 100: scope -1 gives 6
  // and scope 2 gives 9, whereas asking with identifier 102 would give 109.
  int GetSummaryFormChanges(int scope) override { return 7 + scope; }
  int GetSummaryLeagueId(int index) override {
    summaryAsks.push_back("id " + std::to_string(index));
    return 100 + index;
  }
  int GetSummaryLeagueCount() override { return summaryLeagues; }
};

class ScreenTest : public RuntimeTest {
 protected:
  // Static because the level-0 hook and the event route are reached without a fixture object. They
  // are valid only between SetUp and TearDown.
  static inline KivObject* sRoot = nullptr;
  static inline std::vector<std::string>* sEvents = nullptr;
  // Text that RecordEvent writes back for an event that wants an answer. Being static it outlives
  // a test, so SetUp clears it.
  static inline std::string sAnswer;

  // The allocator and script runtime start before the root object is made, and the hooks, event
  // route and game are in place before the framework is created, so whatever it calls already
  // reaches the test's own objects.
  void SetUp() override {
    RuntimeTest::SetUp();
    expectNoReports = false;
    Voro::Memory::GetInstance().Initialize();
    StartAllocator();
    KivInitialize(nullptr, true);
    sRoot = new KivObject(KivVFT_Object, 8);
    // The fixture's own reference, given back by Release in TearDown after the root mark is taken
    // off again.
    sRoot->AddRef();
    sRoot->setGCRoot(1);
    KivMovieHooks movie = {};
    movie.levelZeroClip = [] { return static_cast<KivValue*>(sRoot); };
    KivSetMovieHooks(movie);
    sEvents = &events;
    sAnswer.clear();
    Voro::SetScreenEventRoute(RecordEvent);
    zqtest::RegisterGame(&zarn);
    framework = std::make_unique<Voro::CafeFramework>();
    framework->CreateModelManager();
    Voro::SetScreenHostForTesting(&machine, &processes);
  }
  // Goes roughly backwards through SetUp: adaptors leave while the root and runtime still stand,
  // and scripts are unloaded before the root is released. The first Flush follows the adaptors'
  // removal, the second the root's release, so releases put off by either are done before the base
  // fixture tears down.
  void TearDown() override {
    framework->UnregisterAdaptors();
    KivDelayedRelease::Flush();
    framework.reset();
    Voro::SetScreenHostForTesting(nullptr, nullptr);
    machine.Shutdown();
    zqtest::RegisterGame(nullptr);
    Voro::SetScreenEventRoute(nullptr);
    sEvents = nullptr;
    UnloadAll();
    KivSetMovieHooks({});
    sRoot->setGCRoot(0);
    sRoot->Release();
    sRoot = nullptr;
    KivDelayedRelease::Flush();
    RuntimeTest::TearDown();
  }

  // Creates an adaptor and registers it as the framework does.
  template <class T, class... Args>
  T* Register(Args&&... args) {
    T* adaptor = new T(std::forward<Args>(args)...);
    framework->RegisterAdaptor(adaptor);
    return adaptor;
  }

  // Assembles `source` and runs its first stream on the root.
  void Run(const std::string& source) {
    // The movie is bound to pointers into the assembly's buffers, so both live in one heap object.
    // Moving the unique_ptr into scripts leaves their addresses unchanged.
    auto script = std::make_unique<Script>();
    // A failed ASSERT leaves only Run, not the test that called it; "r" then still holds the
    // answer of an earlier call.
    ASSERT_TRUE(KivAssemble(source, script->assembly)) << script->assembly.error;
    KivAssembly& a = script->assembly;
    ASSERT_TRUE(KivBindMovieActions(script->movie, a.data.data(), static_cast<uint32_t>(a.data.size()),
                                    a.constantFile.data(), static_cast<uint32_t>(a.constantFile.size()),
                                    a.constantTableOffset, a.constantCount));
    // Sized once before the loop, so no element moves after its actions have been fixed up.
    script->streams.assign(a.streams.size(), KivActionStream{});
    for (size_t i = 0; i < script->streams.size(); ++i) FixUpActions(script->movie, a.streams[i], script->streams[i]);
    scripts.push_back(std::move(script));
    const KivActionStream& first = scripts.back()->streams[0];
    gKivActionInterpreter.Execute(first, first.start, sRoot, -1, nullptr);
  }

  // Calls a method from a script with the arguments (script literals, in
  // order) and keeps its answer in the root variable "r".
  void Call(const char* adaptor, const char* method, const std::vector<std::string>& arguments = {}) {
    // Arguments are pushed last to first, followed by their count: SetTeam with {"1", "12"} pushes
    // "r", 12, 1, 2. "r" lies beneath the call's operands, so setvariable finds the name and the
    // answer together. Arguments are pasted in as written, so a string literal must bring its own
    // quotes.
    std::string pushes;
    for (size_t i = arguments.size(); i-- > 0;) pushes += ", " + arguments[i];
    Run("push \"r\"" + pushes + ", " + std::to_string(arguments.size()) + ", \"" + adaptor +
        "\"\n getvariable\n push \"" + method + "\"\n callmethod\n setvariable\n");
  }

  // The next Call stores its answer under the same name, so finish reading one result before
  // asking for another.
  static KivValue* Result() { return sRoot->Lookup(VyStringC("r")); }
  // A value as "i:5", "s:text", "b:true", "f:1.5", "undefined" or "none".
  static std::string Describe(const KivValue* v) {
    if (v == nullptr) return "none";
    if (v->isUndefined()) return "undefined";
    // Floats are formatted here with %g, so expected texts don't depend on how the runtime writes
    // numbers.
    if (v->isFloat()) {
      char buffer[32];
      snprintf(buffer, sizeof buffer, "f:%g", static_cast<double>(v->toFloat()));
      return buffer;
    }
    VyStringC text;
    v->toString(text);
    const char* kind = v->isInteger() ? "i:" : v->isBoolean() ? "b:" : v->isString() ? "s:" : "?:";
    return kind + std::string(text.c_str());
  }
  static std::string R() { return Describe(Result()); }
  // A null object gives null, which Describe turns into "none", so a missing parent fails a
  // comparison instead of crashing the test.
  static KivValue* Member(KivValue* object, const char* name) {
    return object != nullptr ? KivValue::LookupMember(object, VyStringC(name)) : nullptr;
  }
  static std::string M(KivValue* object, const char* name) { return Describe(Member(object, name)); }
  static KivValue* At(KivValue* array, int index) { return KivValueHelper::GetElement(array, index); }
  static int Length(KivValue* array) { return KivValueHelper::GetArrayLength(array); }

  // Empties the list, so each call returns only what came since the last: two events may read
  // "a.f(1);a.g();", and none gives an empty text.
  std::string TakeEvents() {
    std::string all;
    for (const std::string& e : events) all += e + ";";
    events.clear();
    return all;
  }
  bool Printed(const std::string& text) const {
    for (const std::string& m : capture.messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  DispatchCapture capture;
  RecordingZarn zarn;
  Voro::StateMachine machine{new Voro::EmptyState()};
  Voro::ProcessManager processes;
  std::unique_ptr<Voro::CafeFramework> framework;
  std::vector<std::string> events;

 private:
  static void RecordEvent(const char* path, const char* function, char* result, int32_t size, int32_t count,
                          const char* const* texts) {
    std::string e = std::string(path) + "." + function + "(";
    for (int32_t i = 0; i < count; ++i) e += std::string(i ? "," : "") + texts[i];
    if (sEvents != nullptr) sEvents->push_back(e + ")");
    // A caller that wants no answer passes a null result; otherwise the answer is cut to size - 1
    // characters.
    if (result != nullptr && size > 0) snprintf(result, static_cast<size_t>(size), "%s", sAnswer.c_str());
  }

  struct Script {
    KivAssembly assembly;
    KivMovieActions movie;
    std::vector<KivActionStream> streams;
  };
  // Undoes Run in reverse: last script first, and within each script the streams before the movie
  // they were fixed up against. The buffers go only with the final clear.
  void UnloadAll() {
    for (size_t s = scripts.size(); s-- > 0;) {
      Script& script = *scripts[s];
      for (size_t i = script.streams.size(); i-- > 0;) UnfixActions(script.movie, script.streams[i]);
      KivUnbindMovieActions(script.movie);
    }
    scripts.clear();
  }
  std::vector<std::unique_ptr<Script>> scripts;
};

}  // namespace zqtest
