// Test fixture of the sample game: the host heap, a clock the test moves,
// and captured diagnostics.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/app_clock.h"
#include "host/framework/voro_memory.h"
#include "host/game/field.h"
#include "host/game/normal_field.h"
#include "host/game/player.h"
#include "host/game/voro_object.h"
#include "tests/support/dispatch_capture.h"

namespace gametest {

// Gives game tests a clock that moves only when they move it, and a log of what a field tells its
// observer. The fixture installs TestClock before each test and restarts it at 1000 ms; Frame then
// moves it and updates the field. The variable is inline, so every source file including this
// header shares one clock.
inline uint64_t gNowMs = 1000;
inline uint64_t TestClock() { return gNowMs; }

// Records the field's events in order.
class EventLog : public Voro::FieldObserver {
 public:
  std::vector<std::string> events;
  // Not owned. Null before the end and also after a match nobody won, so count "over" to tell
  // these apart.
  Voro::Player* winner = nullptr;
  void GameOver(Voro::Player* w) override {
    winner = w;
    events.push_back("over");
  }
  void PeriodChanged(uint32_t period) override { events.push_back("period " + std::to_string(period)); }
  void PlayerScored(Voro::Player* p) override { events.push_back(std::string("scored ") + p->GetName()); }
  void BallServed(Voro::Ball*) override { events.push_back("served"); }
  void PlayerHitBall(Voro::Player* p) override { events.push_back(std::string("hit ") + p->GetName()); }
  void StatEvent(uint32_t kind, Voro::Player* p, uint32_t amount) override {
    // Splits the code into four characters, highest byte first: 0x766F726F reads "voro". The
    // amount is not logged.
    const char text[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
    events.push_back(std::string(text) + " " + p->GetName());
  }
  int Count(const std::string& event) const {
    int n = 0;
    // Whole strings must match; each match adds 1.
    for (const std::string& e : events) n += e == event;
    return n;
  }
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Voro::Memory::GetInstance().Initialize();
    gNowMs = 1000;
    Voro::SetAppClockSource(TestClock);
  }
  void TearDown() override { Voro::SetAppClockSource(nullptr); }

  static void Advance(uint64_t ms) { gNowMs += ms; }
  // One frame, `ms` after the previous one.
  static void Frame(Voro::Field& field, uint64_t ms = 16) {
    // The clock moves first, so the update already sees the new time; 0 ms runs a frame without
    // time passing.
    Advance(ms);
    field.Update();
  }
  static Voro::Ball* BallOf(Voro::Field& field) {
    // Returns the first ball, or null before one exists; the tag check justifies the cast.
    for (uint32_t i = 0; i < field.GetNumberOfObjects() && i < Voro::Field::MAX_OBJECTS; ++i)
      if (field.GetVoroObject(i)->GetTag() == Voro::kTagBall) return static_cast<Voro::Ball*>(field.GetVoroObject(i));
    return nullptr;
  }
  static int CountTraces(const zqtest::DispatchCapture& capture, const std::string& text) {
    int n = 0;
    // Counts traces containing the text, so one trace holding it twice adds 1.
    for (const std::string& t : capture.traces) n += t.find(text) != std::string::npos;
    return n;
  }
};

}  // namespace gametest
