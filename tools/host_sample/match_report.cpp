/*
 * Turns the field's state into a match report: ReadMatchSides picks the score boards out of the
 * view, and ReportMatch puts them, with the tag from MatchEndTag, into a dictionary the library
 * creates, then submits it. Sides may be only partly filled when ReadMatchSides returns false, so
 * they are fit to report only after true.
 */
#include "tools/host_sample/match_report.h"

#include <cstdio>
#include <cstring>

bool ReadMatchSides(const VoroFieldView& view, MatchSides* sides) {
  int found = 0;
  // Stopping at the second board keeps found within the two-element arrays; further boards are
  // ignored.
  for (int i = 0; i < view.count && found < 2; ++i) {
    const VoroFieldView::Entry& board = view.entries[i];
    if (std::strcmp(board.tag, "scor") != 0) continue;
    // The length is bounded by the array, in case a name fills it without a terminating zero.
    sides->names[found] = std::string(board.name, strnlen(board.name, sizeof board.name));
    sides->points[found] = board.score;
    ++found;
  }
  sides->serverLost = std::strcmp(view.endCause, "SERVER_LOST") == 0;
  return found == 2;
}

const char* MatchEndTag(MatchEnd end, bool serverLost) {
  if (serverLost) return "LOST";
  return end == MatchEnd::kPlayerLeft ? "LEFT" : "OVER";
}

bool ReportMatch(IVoro* voro, const MatchSides& sides, MatchEnd end) {
  Quib::Dictionary* report = voro->CreateReport();
  if (report == nullptr) {
    std::fprintf(stderr, "host: the library gave no match report to fill: this match is not reported\n");
    return false;
  }
  voro->UpdateReport(report, "NAME0", sides.names[0].c_str());
  voro->UpdateReport(report, "NAME1", sides.names[1].c_str());
  voro->UpdateReport(report, "SCORE0", sides.points[0]);
  voro->UpdateReport(report, "SCORE1", sides.points[1]);
  const char* tag = MatchEndTag(end, sides.serverLost);
  voro->UpdateReport(report, "END", tag);
  voro->SubmitReport(report);
  // Says what the host put in the report; the library sends it, or holds
  // it for the next sign-in and says so in its own line.
  std::printf("host: the match reported through IVoro::SubmitReport: %s %d, %s %d (END=%s, %s)\n", sides.names[0].c_str(),
              sides.points[0], sides.names[1].c_str(), sides.points[1], tag,
              sides.serverLost                 ? "its lobby server was lost: it counts for nobody"
              : end == MatchEnd::kPlayerLeft ? "its player left it"
                                             : "it ended without its player leaving it");
  return true;
}
