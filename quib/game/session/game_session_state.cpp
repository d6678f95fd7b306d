// The create-game request and the sixteen game-state values, packed into
// the server's integer list "GS" and unpacked into the keys GS0 to GS15.
#include <cstdio>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/debug/debug_output.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_session.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

// Converts the sixteen state values between separate keys and one packed list, and builds the
// create-game request on top of that. The packing functions change the dictionary they are given,
// so callers pass a copy when they need the original. LogGameState reads the packed form and
// therefore has to run before DecodeServerGameState, which removes it. FillCreateGameRequest
// writes the request's own fields first, then gathers the game state in a second dictionary,
// encodes it and nests it under PARAMS.
constexpr uint32_t kCount = GameSessionSummary::NUM_GS_PARAMETERS;

// FillCreateGameRequest writes these keys itself after merging the caller's state, so a caller's
// value under the same name would be replaced.
const char* const kReservedByQuib[] = {"QUIB_PASS", "MIN_LEVEL", "MAX_LEVEL", "DNF"};
// These are fields of the create request itself, kept out of the nested state so that one name
// doesn't mean two things.
const char* const kReservedByPellnet[] = {"NAME", "MINSIZE", "MAXSIZE", "USERPARAMS", "PASS",
                                          "PRIV", "SYSFLAGS", "ROOM", "CUSTFLAGS", "PARAMS"};

// The longest key in use, "GS15", takes five bytes with its terminator, so eight are enough.
void GameStateKey(char (&key)[8], uint32_t index) { snprintf(key, sizeof(key), "GS%u", index); }

// Without a local user the level counts as 0, and a range of 5 then gives limits of -5 and 5.
int32_t LocalStat1() {
    UserLocal* local = GetUserLocal();
    User* user = local != nullptr ? local->GetUser() : nullptr;
    return user != nullptr ? user->GetLevel() : 0;
}

}  // namespace

// The game mode lives in the last of the sixteen slots and so travels inside the packed list. The
// text is built on the first call and kept in a static buffer: the pointer stays valid and must
// not be freed.
const char* GameSessionConcrete::GetGameSessionGameModeField() {
    static char field[8] = {};
    if (field[0] == '\0') snprintf(field, sizeof(field), "GS%d", 15);
    return field;
}

// Works in place. With GS0=4 and GS15=2 and no other GS keys, the dictionary loses both and gains
// a "GS" list of 4, fourteen zeros and 2. Other keys are left alone.
void GameSessionConcrete::EncodeServerGameState(Dictionary* dictionary) {
    if (dictionary == nullptr) return;
    PrintText("EncodeServerGameState");
    int32_t values[kCount] = {};
    for (uint32_t i = 0; i < kCount; ++i) {
        char key[8];
        GameStateKey(key, i);
        values[i] = dictionary->GetInteger(key, 0);
        // Removed once read, or the value would be sent twice, alone and in the list.
        dictionary->Delete(key);
        PrintText("\t%s - %d", key, values[i]);
    }
    PrintText("End EncodeServerGameState");
    dictionary->SetStructure("GS", values, kCount);
}

// The inverse of encoding, also in place. Zeros that were left out before packing come back as
// explicit keys, so all sixteen exist afterwards.
void GameSessionConcrete::DecodeServerGameState(Dictionary* dictionary) {
    if (!QUIB_CHECK(dictionary != NULL, "Decoding NULL Game State.")) return;
    int32_t values[kCount] = {};
    dictionary->GetStructure("GS", values, kCount);
    dictionary->Delete("GS");
    PrintText("DecodeServerGameState");
    for (uint32_t i = 0; i < kCount; ++i) {
        char key[8];
        GameStateKey(key, i);
        dictionary->SetInteger(key, values[i]);
        PrintText("\t%s - %d", key, values[i]);
    }
    PrintText("End DecodeServerGameState");
}

void GameSessionConcrete::LogGameState(Dictionary* dictionary) {
    if (!QUIB_CHECK(dictionary != NULL, "Logging NULL Game State.")) return;
    int32_t values[kCount] = {};
    dictionary->GetStructure("GS", values, kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        // Zero values are not logged. A 12 in slot 3 becomes "GS03.12", and the longest possible
        // text, "GS15.-2147483648", fits the buffer easily.
        if (values[i] == 0) continue;
        char text[32];
        snprintf(text, sizeof(text), "GS%02u.%d", i, values[i]);
        LogTelemetryEvent(MakeFourCharId('P', 'A', 'R', 'A'), MakeFourCharId('S', 'E', 'S', 'S'), text);
    }
}

// Only a null request stops the work. The other checks report bad sizes, ranges or reserved keys,
// but the values are still written as given.
void GameSessionConcrete::FillCreateGameRequest(Dictionary* request, const CreateGameParams& params,
                                                Dictionary* userParameters) {
    if (!QUIB_CHECK(request != NULL, kNullObjectMessage)) return;
    QUIB_CHECK(params.uMinimumUsers >= 1, "Create game parameter invalid.");
    QUIB_CHECK(params.uMaximumUsers <= GameSessionSummary::MAX_PLAYERS_PER_SESSION, "Create game parameter invalid.");
    QUIB_CHECK(params.uMaximumDnf <= 100, "DNF Must be between 0 and 100");
    QUIB_CHECK(params.uLevelRange <= 100, "LevelRange must be between 0 and LEVEL_ANY");
    if (Dictionary* state = params.pGameStateParameters) {
        const char* modeKey = GetGameSessionGameModeField();
        QUIB_CHECK(!state->KeyExists(modeKey), "You can't use key %s in your game settings, it is reserved by QUIB.", modeKey);
        for (const char* key : kReservedByQuib)
            QUIB_CHECK(!state->KeyExists(key), "You can't use key %s in your game settings, it is reserved by QUIB.", key);
        for (const char* key : kReservedByPellnet)
            QUIB_CHECK(!state->KeyExists(key), "You can't use key %s in your game settings, it is reserved by Pellnet.", key);
    }
    // The extra seat raises the minimum, maximum and primary limits but not the private slots: 2
    // to 4 users become MINSIZE 3 and MAXSIZE 5.
    const uint32_t extra = params.bExtraSeat ? 1 : 0;
    if (params.strName != nullptr) request->SetString("NAME", params.strName);
    request->SetInteger("MINSIZE", int32_t(params.uMinimumUsers + extra));
    request->SetInteger("MAXSIZE", int32_t(params.uMaximumUsers + extra));
    if (userParameters != nullptr) request->SetString("USERPARAMS", userParameters->GetData());
    if (params.strPassword != nullptr) request->SetString("PASS", params.strPassword);

    uint32_t flags = 0;
    // This flag has a side effect beyond the request: the game manager, if there is one, is
    // switched through 'mgrt' right away. Leaving the flag off doesn't switch it back.
    if (params.bFlag0x2000) {
        flags |= 0x2000;
        Facade* facade = Facade::GetInstance();
        if (GameManagerRefT* manager = facade != nullptr ? facade->GetGameManagerApi() : nullptr)
            GameManagerControl(manager, MakeFourCharId('m', 'g', 'r', 't'), 1, 0, nullptr);
    }
    if (params.bFlag0x40000) flags |= 0x40000;
    if (params.bFlag0x8) flags |= 0x8;
    if (params.bFlag0x100) flags |= 0x100;
    if (params.bFlag0x2) flags |= 0x2;
    if (params.bFlag0x8000) flags |= 0x8000;
    if (params.bFlag0x200) flags |= 0x200;
    // A game whose slots are all private is marked by 0x10000 and sends one slot fewer: 8 of 8
    // gives PRIV 7, while 3 of 8 gives 3. The comparison uses the maximum without the extra seat.
    if (params.uPrivateSlots == params.uMaximumUsers) {
        flags |= 0x10000;
        request->SetInteger("PRIV", int32_t(params.uPrivateSlots) - 1);
    } else {
        request->SetInteger("PRIV", int32_t(params.uPrivateSlots));
    }
    if (params.uMaximumPrimaryUsers != 0) request->SetInteger("MAXPRIMARY", int32_t(params.uMaximumPrimaryUsers + extra));
    request->SetFlags("SYSFLAGS", flags);
    if (params.iRoomId != 0) request->SetInteger("ROOM", params.iRoomId);
    if (params.uCustomFlags != 0) request->SetInteger("CUSTFLAGS", int32_t(params.uCustomFlags));

    // With neither password nor game state there is no PARAMS field, and the mode, level range and
    // DNF limit are not sent.
    if (params.strPassword == nullptr && params.pGameStateParameters == nullptr) return;
    DictionaryConcrete state(GameSessionConcrete::REQUEST_SIZE, GetDefaultMemoryStrategy());
    // Merged first, so that the values set below win over equal keys from the caller.
    if (params.pGameStateParameters != nullptr) state.Merge(params.pGameStateParameters);
    if (params.strPassword != nullptr) state.SetString("QUIB_PASS", params.strPassword);
    state.SetInteger(GetGameSessionGameModeField(), params.iGameMode);
    const int32_t stat = LocalStat1();
    // Limits are centred on the local level and not clamped: level 20 with range 5 gives 15 to 25,
    // level 3 with range 10 gives -7 to 13.
    state.SetInteger("MIN_LEVEL", stat - int32_t(params.uLevelRange));
    state.SetInteger("MAX_LEVEL", stat + int32_t(params.uLevelRange));
    state.SetInteger("DNF", int32_t(params.uMaximumDnf));
    DictionaryConcrete packed(PARAMETER_SIZE, GetDefaultMemoryStrategy());
    packed.Merge(&state);
    // Has to follow the setting of the game mode, whose GS15 key is packed here with the rest.
    EncodeServerGameState(&packed);
    request->SetDictionary("PARAMS", &packed);
}

}  // namespace Quib
