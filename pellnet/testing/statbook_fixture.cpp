// Statistics-book and trophy set-up for tests; see statbook_fixture.h.
#include "pellnet/testing/statbook_fixture.h"

#include <cstdio>

#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace pellnet::testing {
namespace {

constexpr int32_t kTextSize = 60000;

// "<prefix><index>.<name>" ("<prefix><index>" without a name).
std::string Key(char prefix, size_t index, const char* name = nullptr) {
    char key[32];
    if (name != nullptr)
        snprintf(key, sizeof key, "%c%zu.%s", prefix, index, name);
    else
        snprintf(key, sizeof key, "%c%zu", prefix, index);
    return key;
}

struct Builder {
    std::string text = std::string(kTextSize, '\0');
    void Num(const std::string& key, int32_t value) { TagFieldSetNumber(text.data(), kTextSize, key.c_str(), value); }
    void Str(const std::string& key, const std::string& value) {
        TagFieldSetString(text.data(), kTextSize, key.c_str(), value.c_str());
    }
    std::string Done() const { return std::string(text.c_str()); }
};

}  // namespace

std::string StatbookLayoutText(const std::vector<StatbookRow>& rows) {
    Builder b;
    b.Num("ROWS", int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        b.Str(Key('R', i, "NAME"), rows[i].name);
        b.Str(Key('R', i, "LABL"), rows[i].label);
        b.Str(Key('R', i, "PARM"), rows[i].params);
    }
    return b.Done();
}

std::string StatbookCellsText(const std::vector<std::string>& cells) {
    Builder b;
    b.Num("CELLS", int32_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != kNoCell) b.Str(Key('C', i), cells[i]);
    return b.Done();
}

std::string TrophiesText(const std::vector<TrophyEntry>& trophies) {
    Builder b;
    b.Num("COUNT", int32_t(trophies.size()));
    for (size_t i = 0; i < trophies.size(); ++i) {
        b.Num(Key('T', i, "ID"), trophies[i].ident);
        b.Str(Key('T', i, "NAME"), trophies[i].name);
        b.Str(Key('T', i, "DESC"), trophies[i].description);
        b.Str(Key('T', i, "IMG"), trophies[i].image);
        b.Num(Key('T', i, "WHEN"), trophies[i].when);
        b.Num(Key('T', i, "LEVL"), trophies[i].level);
    }
    return b.Done();
}

int32_t StatbookRequest(LobbyApiRefT* pLobby, uint32_t uCommand, const std::string& text) {
    struct Result {
        bool answered = false;
        int32_t code = -1;
    } result;
    const int32_t id = LobbyApiRequestCB(
        pLobby, uCommand, text.c_str(),
        [](LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
            auto* r = static_cast<Result*>(context);
            r->answered = true;
            r->code = reply->iCode;
        },
        &result);
    if (id <= 0) return -1;
    if (!PumpUntil([&] { return result.answered; })) {
        LobbyApiCancelCB(pLobby, id);
        return -1;
    }
    return result.code;
}

bool SetStatbookView(LobbyApiRefT* pLobby, const std::string& view, const std::string& description,
                     const std::string& style, const std::vector<StatbookRow>& layout) {
    Builder b;
    b.Str("VIEW", view);
    b.Str("DESC", description);
    b.Str("STYL", style);
    b.Str("LAYOUT", StatbookLayoutText(layout));
    return StatbookRequest(pLobby, PELL_FOURCC('s', 'b', 's', 't'), b.Done()) == 0;
}

bool SetStatbookCells(LobbyApiRefT* pLobby, const std::string& view, const std::string& user,
                      const std::vector<std::string>& cells) {
    Builder b;
    b.Str("VIEW", view);
    b.Str("USER", user);
    b.Str("DATA", StatbookCellsText(cells));
    return StatbookRequest(pLobby, PELL_FOURCC('s', 'b', 's', 't'), b.Done()) == 0;
}

bool SetTrophies(LobbyApiRefT* pLobby, const std::string& persona, const std::vector<TrophyEntry>& trophies) {
    Builder b;
    b.Str("PERS", persona);
    b.Str("TROPHIES", TrophiesText(trophies));
    return StatbookRequest(pLobby, PELL_FOURCC('t', 'r', 's', 't'), b.Done()) == 0;
}

}  // namespace pellnet::testing
