// The events an automation run heard: an event step takes the first it
// waits for and those before it, and leaves those after it for the next
// step, however many one frame delivered.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/shell/testtools/automation_events.h"

namespace {

using voro::HeardEvent;
using voro::HeardEvents;

// Each case hears `heard` ("ADAPTOR EVENT PARAMETER", in order), then runs
// the event steps `steps` ("ADAPTOR EVENT") one after the other; `taken`
// is what each step took ("-" when it found nothing) and `left` the summary
// after the last.
struct HeardCase {
  const char* name;
  std::vector<std::vector<std::string>> heard;
  std::vector<std::vector<std::string>> steps;
  std::vector<std::string> taken;
  std::string left;
};

const HeardCase kHeardCases[] = {
    // A late frame delivered the answer and what it led to at once: the
    // step after the answer's still finds the later event.
    {"LaterEventOfTheSameFrameStaysForTheNextStep",
     {{"Invite", "ACCEPTED", "Bob"}, {"Setup", "PEERS_CONNECTED", ""}},
     {{"Invite", "ACCEPTED"}, {"Setup", "PEERS_CONNECTED"}},
     {"ACCEPTED Bob", "PEERS_CONNECTED "},
     "nothing"},
    // What came before the awaited event is dropped with it: the next step
    // waits for a new one.
    {"EventsBeforeTheTakenOneAreDropped",
     {{"Setup", "START_GAME", "1"}, {"Invite", "JOIN_SUCCESS", "0"}},
     {{"Invite", "JOIN_SUCCESS"}, {"Setup", "START_GAME"}},
     {"JOIN_SUCCESS 0", "-"},
     "nothing"},
    // Of two alike, a step takes the first; the second is for a later step.
    {"TheFirstOfTwoAlikeIsTakenAndTheSecondKept",
     {{"Login", "SUCCESS", "a"}, {"General", "NETWORK_END", ""}, {"Login", "SUCCESS", "b"}},
     {{"Login", "SUCCESS"}},
     {"SUCCESS a"},
     "General NETWORK_END, Login SUCCESS"},
    {"AnotherAdaptorsEventOfTheSameNameIsNotTaken",
     {{"Matchup", "EVENT_X", ""}, {"Setup", "EVENT_X", "s"}},
     {{"Setup", "EVENT_X"}, {"Matchup", "EVENT_X"}},
     {"EVENT_X s", "-"},
     "nothing"},
    // A step that finds nothing takes nothing: the summary names what is
    // there, each once.
    {"AStepThatFindsNothingLeavesEverything",
     {{"General", "NETWORK_START", ""}, {"Setup", "VOICE", "x"}, {"General", "NETWORK_START", ""}},
     {{"Setup", "PEERS_CONNECTED"}},
     {"-"},
     "General NETWORK_START, Setup VOICE"},
    {"NothingHeard", {}, {{"Setup", "START_GAME"}}, {"-"}, "nothing"},
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.name; }

class HeardEventsTest : public ::testing::TestWithParam<HeardCase> {};

TEST_P(HeardEventsTest, EventStepsTakeInOrder) {
  const HeardCase& c = GetParam();
  HeardEvents events;
  for (const std::vector<std::string>& e : c.heard) events.Hear(e[0].c_str(), e[1].c_str(), e[2].c_str());
  std::vector<std::string> taken;
  for (const std::vector<std::string>& step : c.steps) {
    HeardEvent e{"unchanged", "unchanged", "unchanged"};
    const bool found = events.Take(step[0], step[1], &e);
    taken.push_back(found ? e.event + " " + e.parameter : "-");
    if (!found) {
      EXPECT_EQ(e.event, "unchanged");
    }
  }
  EXPECT_EQ(taken, c.taken);
  EXPECT_EQ(events.Summary(), c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardEventsTest, ::testing::ValuesIn(kHeardCases),
                         [](const ::testing::TestParamInfo<HeardCase>& info) { return std::string(info.param.name); });

// Events heard while steps run keep their order with those heard before.
TEST(HeardEventsOrderTest, EventsHeardAfterATakeQueueBehindTheKeptOnes) {
  HeardEvents events;
  HeardEvent e;
  events.Hear("Invite", "ACCEPTED", "");
  events.Hear("Setup", "SESSION_CHANGED", "");
  ASSERT_TRUE(events.Take("Invite", "ACCEPTED", &e));
  events.Hear("Setup", "SESSION_CHANGED", "");
  events.Hear("Setup", "PEERS_CONNECTED", "");
  EXPECT_EQ(events.Summary(), "Setup SESSION_CHANGED, Setup PEERS_CONNECTED");
  ASSERT_TRUE(events.Take("Setup", "PEERS_CONNECTED", &e));
  EXPECT_EQ(events.Summary(), "nothing");
}

}  // namespace
