// The ends of a networked match: one list of causes, each with its rule,
// and the field that ends a match only through it.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/game/match_end.h"
#include "host/game/player.h"

namespace {

using Voro::MatchEndCause;
using Voro::MatchEndRow;
using Voro::VerdictRule;

std::string ReadSource(const std::string& path) {
  const char* top = std::getenv("ZQ_SOURCE_DIR");
  if (top == nullptr || *top == '\0') return "";
  std::ifstream in(std::string(top) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The enumerators of MatchEndCause as the header spells them, in order.
std::vector<std::string> CauseNames(const std::string& header) {
  std::vector<std::string> names;
  const size_t open = header.find("enum class MatchEndCause");
  const size_t close = header.find("};", open);
  if (open == std::string::npos || close == std::string::npos) return names;
  const std::string body = header.substr(open, close - open);
  const std::regex enumerator(R"(\n\s*(k[A-Za-z]+)\b)");
  for (std::sregex_iterator it(body.begin(), body.end(), enumerator), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// The body of one function definition of `source`: from its head to the
// first closing brace at the start of a line.
std::string FunctionBody(const std::string& source, const std::string& head) {
  const size_t start = source.find(head);
  if (start == std::string::npos) return "";
  const size_t end = source.find("\n}\n", start);
  return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Each cause of the list: its row, its rule's winner, and the field names it
// where it ends a match.
TEST(MatchEnds, EveryCauseHasItsRowItsRuleAndIsNamedWhereTheFieldEndsAMatch) {
  const std::string header = ReadSource("host/game/match_end.h");
  const std::string field = ReadSource("host/game/network_field.cpp");
  if (header.empty() || field.empty()) GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
  const std::vector<std::string> names = CauseNames(header);
  ASSERT_EQ(names.size(), size_t(MatchEndCause::kCount) + 1) << "the enumerators as read from the header";
  ASSERT_EQ(names.back(), "kCount");

  Voro::Player first("Alice", nullptr);
  Voro::Player second("Bob", nullptr);
  for (uint32_t i = 0; i < uint32_t(MatchEndCause::kCount); ++i) {
    const MatchEndRow& row = Voro::GetMatchEndRow(MatchEndCause(i));
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(uint32_t(row.cause), i);
    EXPECT_NE(std::string(row.name), "");
    EXPECT_NE(std::string(row.reason), "");
    EXPECT_EQ(&Voro::GetMatchEndRows()[i], &row);
    // Each cause is one the field ends a match by.
    EXPECT_NE(field.find("(MatchEndCause::" + names[i]), std::string::npos)
        << "no end of the field names MatchEndCause::" << names[i];

    // Its rule, on a match with points for `first` and a peer that went.
    Voro::VerdictFacts played;
    played.byPoints = &first;
    played.stayed = &second;
    Voro::VerdictFacts reached = played;
    reached.pointsReached = true;
    switch (row.rule) {
      case VerdictRule::kByPoints:
        EXPECT_EQ(Voro::DecideWinner(row, played), &first);
        EXPECT_EQ(Voro::DecideWinner(row, Voro::VerdictFacts{}), nullptr);
        break;
      case VerdictRule::kVanishing:
        EXPECT_STREQ(row.name, "VANISHED");
        EXPECT_EQ(Voro::DecideWinner(row, played), &second);
        EXPECT_EQ(Voro::DecideWinner(row, reached), &first);
        break;
      case VerdictRule::kServerLost:
        EXPECT_STREQ(row.name, "SERVER_LOST");
        EXPECT_EQ(Voro::DecideWinner(row, reached), nullptr);
        break;
      case VerdictRule::kNoMatch: EXPECT_EQ(Voro::DecideWinner(row, reached), nullptr); break;
    }
  }
  // A value outside the list has the row of no reason, and nobody wins by it.
  const MatchEndRow& outside = Voro::GetMatchEndRow(MatchEndCause(200));
  EXPECT_EQ(outside.cause, MatchEndCause::kCount);
  EXPECT_STREQ(outside.name, "");
}

// The field ends a match only by a cause of the list, and decides its
// verdict in one place: nothing else sets the match over or notes a
// vanished player or a lost server for the report.
TEST(MatchEnds, TheFieldEndsAMatchOnlyThroughTheListAndSettlesItsVerdictInOnePlace) {
  const std::string field = ReadSource("host/game/network_field.cpp");
  if (field.empty()) GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
  const std::string settle = FunctionBody(field, "void NetworkField::Settle(");
  ASSERT_NE(settle, "");
  EXPECT_EQ(Count(field, "m_bGameOver = true"), 1u);
  EXPECT_EQ(Count(settle, "m_bGameOver = true"), 1u);
  // The report's notes: reset as a match is made, set only with the verdict.
  const std::regex note(R"((NoteVanishedPlayer|NoteServerLost)\(([^;]*)\);)");
  for (std::sregex_iterator it(field.begin(), field.end(), note), end; it != end; ++it) {
    const std::string call = (*it)[0];
    const size_t at = size_t(it->position());
    const bool inSettle = at >= field.find(settle) && at < field.find(settle) + settle.size();
    EXPECT_TRUE(inSettle || (*it)[2] == "\"\"" || (*it)[2] == "false") << call;
  }
  // Every end names its cause from the list.
  const std::regex end(R"((EndFor|Settle)\(([^)]*)\))");
  for (std::sregex_iterator it(field.begin(), field.end(), end), last; it != last; ++it) {
    const std::string argument = (*it)[2];
    if (argument.rfind("MatchEndCause cause", 0) == 0) continue;  // the definitions
    EXPECT_TRUE(argument.rfind("MatchEndCause::k", 0) == 0 || argument.rfind("m_AwaitedCause", 0) == 0 ||
                argument.rfind("cause", 0) == 0)
        << (*it)[0];
  }
  // Nothing outside the field notes the report's end.
  for (const char* other : {"host/game/normal_field.cpp", "host/screens/field_adaptor.cpp",
                            "host/online/match_reports.cpp", "host/shell/voro.cpp", "tools/host_sample/host_sample.cpp"}) {
    const std::string text = ReadSource(other);
    EXPECT_EQ(text.find("NoteVanishedPlayer("), std::string::npos) << other;
    EXPECT_EQ(text.find("NoteServerLost("), std::string::npos) << other;
  }
}

}  // namespace
