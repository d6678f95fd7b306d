// pelld's statistics books and trophies; see statbook_service.h.
#include "pellnet/server/statbook_service.h"

#include "pellnet/server/lobby_server_impl.h"

namespace pelld {
namespace {

// Keeps the views and trophies in the server's StatbookState and answers the commands of this area
// from it. ServeStatbook picks by command: the two setup commands change the state through
// SetUpView and SetUpTrophies, the others only read it. The results book comes in by a second
// path: AddResultsView makes the view, then SetResultsCells and ForgetResultsCells change the same
// per-player map that 'sbdt' reads. AddResultsView has to run first, since those two do nothing
// without the view.
constexpr size_t kMaxViews = 64;
constexpr size_t kMaxPlayers = 1000;
constexpr size_t kMaxViewName = 31;

// The answer points into the vector, so it is good only until the next push_back, which may move
// the views.
StatbookView* FindView(StatbookState& state, const std::string& name) {
    for (StatbookView& view : state.views)
        if (SameLobbyName(view.name, name)) return &view;
    return nullptr;
}

// The count goes first, then three fields per view numbered from 0: two views give VIEWS=2 and
// V0.NAME up to V1.STYL. The client's StatbookReadViews builds the same keys, so both sides must
// change together.
std::string Views(const StatbookState& state) {
    Text t;
    t.Num("VIEWS", int32_t(state.views.size()));
    char key[32];
    for (size_t i = 0; i < state.views.size(); ++i) {
        snprintf(key, sizeof key, "V%zu.NAME", i);
        t.Str(key, state.views[i].name);
        snprintf(key, sizeof key, "V%zu.DESC", i);
        t.Str(key, state.views[i].description);
        snprintf(key, sizeof key, "V%zu.STYL", i);
        t.Str(key, state.views[i].style);
    }
    return t.buf;
}

// VIEW=name, and any of DESC, STYL, LAYOUT; USER=persona with DATA=text
// sets the player's cells, with NONE=1 removes them.
Answer SetUpView(StatbookState& state, uint32_t command, const char* body) {
    const std::string name = Field(body, "VIEW", kMaxViewName);
    if (name.empty()) return Answer{command, Code("miss"), ""};
    StatbookView* view = FindView(state, name);
    if (view == nullptr) {
        // The limit holds for new names only: with 64 views set, a known one can still be changed.
        if (state.views.size() >= kMaxViews) return Answer{command, Code("full"), ""};
        state.views.push_back(StatbookView{name, "", "", "", {}});
        // Taken after the push_back, which may have moved the vector's elements.
        view = &state.views.back();
    }
    // Presence is tested apart from the value, so a field left out keeps the stored text and an
    // empty one clears it. A request can thus change the layout alone.
    if (TagFieldFind(body, "DESC") != nullptr) view->description = Field(body, "DESC", 127);
    if (TagFieldFind(body, "STYL") != nullptr) view->style = Field(body, "STYL", 31);
    if (TagFieldFind(body, "LAYOUT") != nullptr) view->layout = Field(body, "LAYOUT", kMaxText);
    const std::string user = Field(body, "USER", 15);
    if (!user.empty()) {
        if (TagFieldGetNumber(TagFieldFind(body, "NONE"), 0) != 0) {
            // Removing a player who has no cells is no error; the answer is 0 either way.
            view->data.erase(user);
        } else {
            // At 1000 players a known one can still get new cells. When a new one is refused, the
            // view and the texts set above stay.
            if (view->data.size() >= kMaxPlayers && view->data.count(user) == 0) return Answer{command, Code("full"), ""};
            view->data[user] = Field(body, "DATA", kMaxText);
        }
    }
    return Answer{command, 0, ""};
}

// PERS=persona TROPHIES=text.
Answer SetUpTrophies(StatbookState& state, uint32_t command, const char* body) {
    const std::string persona = Field(body, "PERS", 15);
    if (persona.empty()) return Answer{command, Code("miss"), ""};
    if (state.trophies.size() >= kMaxPlayers && state.trophies.count(persona) == 0)
        return Answer{command, Code("full"), ""};
    // An empty text still makes the persona known: 'trpy' then answers 0 with an empty body, not
    // 'iper'.
    state.trophies[persona] = Field(body, "TROPHIES", kMaxText);
    return Answer{command, 0, ""};
}

}  // namespace

void AddResultsView(StatbookState& state) {
    // A second call keeps the standing view together with the cells its players already have.
    if (FindView(state, kResultsView) != nullptr) return;
    StatbookView view{kResultsView, "Matches won, lost and drawn", "table", "", {}};
    Text t;
    // Rows and cells are matched by number alone: R0 (WON) labels C0, R1 C1 and R2 C2. The count
    // and order here must agree with SetResultsCells.
    t.Num("ROWS", 3);
    const char* const rows[3][2] = {{"WON", "Won"}, {"LOST", "Lost"}, {"DRAWN", "Drawn"}};
    char key[16];
    for (int i = 0; i < 3; ++i) {
        snprintf(key, sizeof key, "R%d.NAME", i);
        t.Str(key, rows[i][0]);
        snprintf(key, sizeof key, "R%d.LABL", i);
        t.Str(key, rows[i][1]);
        // Format code 0: the cell's text as it is.
        snprintf(key, sizeof key, "R%d.PARM", i);
        t.Str(key, "0");
    }
    view.layout = t.buf;
    state.views.push_back(view);
}

// Replaces the player's whole text, so the numbers are totals, not additions: 5, 2 and 1 give
// CELLS=3, C0=5, C1=2, C2=1.
void SetResultsCells(StatbookState& state, const std::string& persona, int32_t won, int32_t lost, int32_t drawn) {
    StatbookView* view = FindView(state, kResultsView);
    if (view == nullptr) return;
    // The results view has a row of every row of the board, as many as the
    // board has: it never shows less than the board counts.
    Text t;
    t.Num("CELLS", 3).Num("C0", won).Num("C1", lost).Num("C2", drawn);
    view->data[persona] = t.buf;
}

void ForgetResultsCells(StatbookState& state, const std::string& persona) {
    StatbookView* view = FindView(state, kResultsView);
    if (view == nullptr) return;
    // erase answers the iterator after the removed entry; stepping from the erased one would be
    // undefined.
    for (auto it = view->data.begin(); it != view->data.end();)
        it = SameLobbyName(it->first, persona) ? view->data.erase(it) : std::next(it);
}

bool ServeStatbook(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, bool control,
                   Answer* answer) {
    StatbookState& state = impl.statbooks;
    // Without control the setup commands are refused with 'ncmd', yet still count as handled here.
    if (command == Code("sbst") || command == Code("trst")) {
        if (!control) *answer = Answer{command, Code("ncmd"), ""};
        else *answer = command == Code("sbst") ? SetUpView(state, command, body) : SetUpTrophies(state, command, body);
        return true;
    }
    if (command == Code("sbvi")) {
        *answer = Answer{command, 0, Views(state)};
        return true;
    }
    if (command == Code("sbly") || command == Code("sbdt")) {
        std::string name, user;
        // The user is asked for with 'sbdt' only. When a lookup name is not accepted, the answer
        // handed to TakeLookupName stands and nothing is looked up.
        if (!impl.TakeLookupName(s, command, body, "VIEW", TextKind::kTitle, kMaxViewName, &name, answer) ||
            (command == Code("sbdt") &&
             !impl.TakeLookupName(s, command, body, "USER", TextKind::kPersona, kMaxPersonaText, &user, answer)))
            return true;
        const StatbookView* view = FindView(state, name);
        if (view == nullptr) {
            *answer = Answer{command, Code("nfnd"), ""};
        } else if (command == Code("sbly")) {
            *answer = Answer{command, 0, view->layout};
        } else {
            // A known view without this player gives 'nsbk', apart from the 'nfnd' of an unknown
            // view; the client shows the first as a status of its own.
            const auto data = view->data.find(user);
            *answer = data == view->data.end() ? Answer{command, Code("nsbk"), ""} : Answer{command, 0, data->second};
        }
        return true;
    }
    if (command == Code("trpy")) {
        std::string persona;
        if (!impl.TakeLookupName(s, command, body, "PERS", TextKind::kPersona, kMaxPersonaText, &persona, answer))
            return true;
        const auto trophies = state.trophies.find(persona);
        *answer = trophies == state.trophies.end() ? Answer{command, Code("iper"), ""}
                                                   : Answer{command, 0, trophies->second};
        return true;
    }
    // The answer is left untouched for a command of another area.
    return false;
}

}  // namespace pelld
