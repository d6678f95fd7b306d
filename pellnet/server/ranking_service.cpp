// pelld's rankings; see ranking_service.h.
#include "pellnet/server/ranking_service.h"

#include "pellnet/server/match_results.h"
#include "pellnet/server/statbook_service.h"
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

constexpr size_t kMaxBody = 60000;
constexpr size_t kMaxRows = 1000;

std::string BoardKey(const char* body) {
    return std::to_string(TagFieldGetNumber(TagFieldFind(body, "CAT"), 0)) + "." +
           std::to_string(TagFieldGetNumber(TagFieldFind(body, "IDX"), 0)) + "." +
           std::to_string(TagFieldGetNumber(TagFieldFind(body, "VAR"), 0));
}

// Cell 1 of a row: the persona it belongs to.
std::string Persona(const std::string& row) {
    const size_t first = row.find(',');
    if (first == std::string::npos) return "";
    const size_t second = row.find(',', first + 1);
    return row.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t end = text.find(delimiter, start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

Answer Setup(RankingState& state, uint32_t command, const char* body) {
    const std::string set = Field(body, "SET", 31);
    if (set.empty()) return Answer{command, Code("miss"), ""};
    RankingSet& entry = state.sets[set];
    if (TagFieldFind(body, "DESC") != nullptr) entry.description = Field(body, "DESC", kMaxText);
    const std::string board = Field(body, "BOARD", 32);
    if (!board.empty()) {
        RankingBoard& b = entry.boards[board];
        b.head = Field(body, "HEAD", kMaxText);
        b.rows.clear();
        for (const std::string& row : Split(Field(body, "ROWS", kMaxText), ';'))
            if (b.rows.size() < kMaxRows) b.rows.push_back(RankingRow{Persona(row), row});
    }
    return Answer{command, 0, ""};
}

Answer Rows(RankingState& state, const Session& session, uint32_t command, const char* body) {
    auto set = state.sets.find(Field(body, "SET", 31));
    if (set == state.sets.end()) return Answer{command, Code("nfnd"), ""};
    auto board = set->second.boards.find(BoardKey(body));
    if (board == set->second.boards.end()) return Answer{command, Code("nfnd"), ""};
    const int32_t position = TagFieldGetNumber(TagFieldFind(body, "POS"), 0);
    const int32_t count = TagFieldGetNumber(TagFieldFind(body, "CNT"), -1);
    const std::vector<std::string> names = Split(Field(body, "NAMES", kMaxText), ',');
    std::vector<const std::string*> chosen;
    const std::vector<RankingRow>& rows = board->second.rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& persona = rows[i].persona;
        bool take;
        if (position == -93)
            take = SameLobbyName(persona, session.persona);
        else if (!names.empty()) {
            take = false;
            for (const std::string& n : names) take = take || SameLobbyName(persona, n);
        } else {
            take = int64_t(i) >= position && (count < 0 || int64_t(i) < int64_t(position) + count);
        }
        if (take) chosen.push_back(&rows[i].text);
    }
    std::vector<char> text(kMaxBody, '\0');
    snprintf(text.data(), text.size(), "%s", board->second.head.c_str());
    TagFieldSetNumber(text.data(), int32_t(text.size()), "ROWS", int32_t(chosen.size()));
    for (size_t i = 0; i < chosen.size(); ++i) {
        char key[16];
        snprintf(key, sizeof key, "ROW%zu", i);
        if (TagFieldSetString(text.data(), int32_t(text.size()), key, chosen[i]->c_str()) < 0) break;
    }
    return Answer{command, 0, text.data()};
}

// The results board's rows, "rank,persona,won,lost,drawn", from its counted lines.
void WriteRows(RankingBoard& board, const std::vector<ResultRow>& results) {
    board.rows.clear();
    for (size_t i = 0; i < results.size(); ++i)
        board.rows.push_back(RankingRow{results[i].persona, std::to_string(i + 1) + "," + results[i].persona + "," +
                                                                std::to_string(results[i].won) + "," +
                                                                std::to_string(results[i].lost) + "," +
                                                                std::to_string(results[i].drawn)});
}

}  // namespace

void CountMatchResult(RankingState& state, StatbookState& books, const MatchResult& result) {
    std::vector<ResultRow>& rows = state.results;
    for (int i = 0; i < 2; ++i) {
        ResultRow* entry = nullptr;
        for (ResultRow& r : rows)
            if (SameLobbyName(r.persona, result.players[i])) entry = &r;
        if (entry == nullptr) {
            rows.push_back(ResultRow{result.players[i]});
            entry = &rows.back();
        }
        // A count stays what the board's line (and the data file) holds.
        int32_t& count = result.winner < 0 ? entry->drawn : result.winner == i ? entry->won : entry->lost;
        if (count < kMaxResultCount) ++count;
        SetResultsCells(books, entry->persona, entry->won, entry->lost, entry->drawn);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) { return a.won > b.won; });
    ++state.changes;
    WriteRows(state.sets[kResultsSet].boards[kResultsBoard], rows);
}

void RestoreResults(RankingState& state, StatbookState& books, std::vector<ResultRow> results) {
    state.results = std::move(results);
    ++state.changes;
    for (const ResultRow& r : state.results) SetResultsCells(books, r.persona, r.won, r.lost, r.drawn);
    WriteRows(state.sets[kResultsSet].boards[kResultsBoard], state.results);
}

void ForgetResults(RankingState& state, StatbookState& books, const std::string& persona) {
    std::vector<ResultRow>& rows = state.results;
    const auto gone = std::remove_if(rows.begin(), rows.end(), [&](const ResultRow& r) {
        return SameLobbyName(r.persona, persona);
    });
    ForgetResultsCells(books, persona);
    if (gone == rows.end()) return;
    rows.erase(gone, rows.end());
    ++state.changes;
    WriteRows(state.sets[kResultsSet].boards[kResultsBoard], rows);
}

RankingState::RankingState() {
    RankingSet& results = sets[kResultsSet];
    results.description =
        "CATS=1 CAT0=Results CAT0.IDX=1 IDX0.0=All IDX0.0.VARS=1 VAR0.0.0=Overall";
    results.boards[kResultsBoard].head =
        "COLS=5 COL0=Rank COL0.TYPE=~rnk COL1=Name COL1.TYPE=name COL1.DESC=Player COL2=Won COL2.TYPE=~num "
        "COL3=Lost COL3.TYPE=~num COL4=Drawn COL4.TYPE=~num";
}

bool ServeRanking(LobbyServer::Impl& impl, Session& session, uint32_t command, const char* body, bool control,
                  Answer* answer) {
    RankingState& state = impl.ranking;
    if (command == Code("lset")) {
        *answer = control ? Setup(state, command, body) : Answer{command, Code("perm"), ""};
        return true;
    }
    if (command == Code("lcat")) {
        auto set = state.sets.find(Field(body, "SET", 31));
        *answer = set == state.sets.end() ? Answer{command, Code("nfnd"), ""}
                                          : Answer{command, 0, set->second.description};
        return true;
    }
    if (command == Code("lget")) {
        *answer = Rows(state, session, command, body);
        return true;
    }
    if (command == Code("rank")) {
        // The reporter is the session's persona, whatever the report claims;
        // what the report is worth is match_results.h's to decide.
        std::string report = body;
        std::vector<char> text(report.size() + 64, '\0');
        TagFieldDupl(text.data(), int32_t(text.size()), report.c_str());
        TagFieldDelete(text.data(), "REPTBY");
        TagFieldSetString(text.data(), int32_t(text.size()), "REPTBY", session.persona.c_str());
        if (state.reports.size() >= kMaxKeptReports) state.reports.erase(state.reports.begin());
        state.reports.push_back(text.data());
        const uint32_t code = TakeMatchReport(impl, session, text.data());
        // A refusal says why, for the player whose result it was.
        Text reason;
        if (code == Code("dupl"))
            reason.Str("REASON", "this match was reported by this player already, or is decided");
        else if (code != 0)
            reason.Str("REASON", "no match of this player that this server hosted");
        *answer = Answer{command, code, reason.buf};
        return true;
    }
    if (command == Code("rpts")) {
        if (!control) {
            *answer = Answer{command, Code("ncmd"), ""};
            return true;
        }
        std::vector<char> text(64 * 1024, '\0');
        TagFieldSetNumber(text.data(), int32_t(text.size()), "COUNT", int32_t(state.reports.size()));
        for (size_t i = 0; i < state.reports.size(); ++i) {
            char key[16];
            snprintf(key, sizeof key, "R%zu", i);
            if (TagFieldSetString(text.data(), int32_t(text.size()), key, state.reports[i].c_str()) < 0) break;
        }
        *answer = Answer{command, 0, text.data()};
        return true;
    }
    return false;
}

}  // namespace pelld
