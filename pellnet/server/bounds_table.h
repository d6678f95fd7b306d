/*
 * Every bound of pelld in one table: each container a client can make
 * grow, each count it may keep, each length it may send. A row names the
 * bound as the code declares it (its file and constant, or the option of
 * ServerOptions), its size, what holds a place of it, and its rule:
 *
 *   kShared     a bound in all, shared (shared_bound.h or the file server's
 *               download_places.h): a newcomer past it takes the place of
 *               whoever holds the most, a place that proved nothing first,
 *               and a part stays for established holders where `reserved`
 *               says so;
 *   kHolderOwn  a bound of one holder's own (an address, an account, a
 *               session, a game or room its host runs): however many names
 *               a crowd makes, it fills no other holder's;
 *   kFollows    as many as another row's places at most (one a session, an
 *               account, a game): that row bounds it;
 *   kOperator   filled only by the operator (the accounts file, --files,
 *               control requests);
 *   kForgets    a window or log whose oldest entry goes; `why` says why no
 *               player's answer depends on what it forgets;
 *   kLength     the length of one text or frame: refused whole when longer,
 *               it holds no place.
 *
 * The source test (tests/pellnet/server/bounds_table_test.cpp) reads the
 * server's files and fails on a bound declared there that this table does
 * not name, and on a row whose size is not the code's; the crowd test
 * (tests/pellnet/lobby/crowd_shares_test.cpp) walks the shared rows.
 */
#ifndef PELLNET_SERVER_BOUNDS_TABLE_H
#define PELLNET_SERVER_BOUNDS_TABLE_H

#include <cstddef>

namespace pelld {

enum class BoundRule { kShared, kHolderOwn, kFollows, kOperator, kForgets, kLength };

struct BoundRow {
    const char* file;    // below pellnet/server; "ServerOptions" for an option
    const char* name;    // the constant or option as the code names it
    size_t size;         // its value (an option's default); 0 for a container, which another row bounds
    size_t reserved;     // kShared: the places kept for established holders
    const char* heldBy;  // what holds a place of it
    BoundRule rule;
    const char* why;     // the share rule, or why no crowd can take it
};

inline constexpr BoundRow kBoundRows[] = {
    // --- Sessions and the sign-in -------------------------------------------------------------
    {"ServerOptions", "maxSessions", 1000, 0, "a session: its address and signed-in account", BoundRule::kShared,
     "shed from the address holding the most; a session that proved no password first; an established "
     "account's signed-in session never goes for a newcomer of no standing"},
    {"ServerOptions", "maxUnsignedSessions", 250, 0, "a session not signed in: its address", BoundRule::kShared,
     "shed from the address holding the most; past proveGraceMs the oldest that proved no password gives way"},
    {"ServerOptions", "maxSessionsPerAddress", 100, 0, "a session of one address", BoundRule::kHolderOwn,
     "one address's own; past it its oldest session not signed in goes"},
    {"ServerOptions", "maxUnsignedPerAddress", 10, 0, "a session not signed in of one address", BoundRule::kHolderOwn,
     "one address's own; past it its oldest goes"},
    {"ServerOptions", "accountsPerHour", 600, 0, "an account made in the last hour: the address it came from",
     BoundRule::kShared, "a window shared among the addresses (SharedWindow): past it, of the address charged the most"},
    {"ServerOptions", "accountsPerAddressPerHour", 10, 0, "an account made from one address", BoundRule::kHolderOwn,
     "one address's own rate bucket"},
    {"ServerOptions", "hashThreads", 4, 0, "a password try in flight (two a thread): its address", BoundRule::kShared,
     "the next slot goes to an established account's try, then to the address that failed the account least, "
     "then to the address with the fewest in flight; the owner's address waits for no other"},
    {"session_bounds.h", "kMaxKeys", 4096, 0, "failed tries of one key (an account, an address, both)",
     BoundRule::kForgets,
     "the key whose last failure is oldest goes: a guessed account's key is renewed by every guess, so a crowd "
     "of addresses forgets only its own"},
    {"sign_in_bounds.h", "kMaxKeys", 4096, 0, "the new-account bucket of one address", BoundRule::kForgets,
     "the bucket touched longest ago goes (it had the most time to fill); accountsPerHour still bounds all"},
    {"ServerOptions", "messagesPerSecond", 20, 0, "a message a session sends", BoundRule::kHolderOwn,
     "one session's own rate bucket"},
    {"ServerOptions", "pushingRequestsPerSecond", 50, 0, "a request of one session that reaches others",
     BoundRule::kHolderOwn, "one session's own rate bucket"},
    {"ServerOptions", "messagesReceivedPerSecond", 100, 100, "a message to one receiver: its sender's address and account",
     BoundRule::kShared, "a window shared among the senders, as many again kept for the receiver's friends"},

    // --- One session's traffic ---------------------------------------------------------------
    {"lobby_server_impl.h", "kMaxOutput", 4u << 20, 0, "bytes one session has not read", BoundRule::kHolderOwn,
     "one session's own: a client that reads nothing is dropped"},
    {"lobby_server_impl.h", "kPushShare", 512u << 10, 0, "bytes others' requests made for one receiver",
     BoundRule::kHolderOwn,
     "one receiver's own: past it others' pushes are withheld and messages refused at their senders, but what "
     "concerns its own game or session"},
    {"lobby_server_impl.h", "kFoldPushesAbove", 64u << 10, 0, "bytes one receiver has not read before its game pushes fold",
     BoundRule::kHolderOwn,
     "one receiver's own: past it each game's pushes wait as that game's newest state, one a game"},
    {"lobby_server_impl.h", "kAnswerBacklog", 256u << 10, 0, "answers one session has not read", BoundRule::kHolderOwn,
     "one session's own: it is served no further request until it reads"},
    {"lobby_server_impl.h", "kAnswersPerTurn", 64u << 10, 0, "answers to one session in a turn", BoundRule::kHolderOwn,
     "one session's own share of a turn of the loop"},
    {"lobby_server_impl.h", "kReadPerTurn", 16384, 0, "bytes read of one session in a turn", BoundRule::kHolderOwn,
     "one session's own share of a turn of the loop"},
    {"lobby_server_impl.h", "kMaxUnparsed", 16 + 65536, 0, "bytes one session sent unparsed", BoundRule::kLength,
     "one largest frame: it is read no further until they are served"},
    {"lobby_server_impl.h", "kMaxText", 8192, 0, "one text field", BoundRule::kLength, "read into a bounded field"},
    {"lobby_server_impl.h", "kMaxCredential", 256, 0, "one name or password", BoundRule::kLength, "refused whole"},
    {"lobby_server_impl.h", "kMaxMessageText", 1024, 0, "one message's text", BoundRule::kLength, "refused whole"},
    {"kept_values.h", "kMaxListEntries", 100, 0, "a persona on one account's list", BoundRule::kHolderOwn,
     "one account's own list"},
    {"kept_values.h", "kMaxListTags", 16, 0, "a list of one account", BoundRule::kHolderOwn,
     "one account's own lists"},
    {"kept_values.h", "kMaxListTag", 15, 0, "one list's tag", BoundRule::kLength, "refused whole"},
    {"account_store.h", "kMaxSignInName", 19, 0, "one account name", BoundRule::kLength, "refused whole"},
    {"account_store.h", "kMaxSignInPassword", 19, 0, "one password", BoundRule::kLength, "refused whole"},
    {"client_text.h", "kMaxPersonaText", 15, 0, "one persona", BoundRule::kLength, "refused whole"},

    // --- Matches -------------------------------------------------------------------------------
    {"ServerOptions", "maxOpenMatches", 8192, 8192 / 4, "a match without a result: its host's address and account",
     BoundRule::kShared,
     "shed from the address that started the most, never a match with a report; a quarter kept for established "
     "accounts"},
    {"match_results.h", "kMaxOpenMatchesPerAccount", 16, 0, "a match one host started without a result",
     BoundRule::kHolderOwn, "one account's own"},
    {"match_results.h", "kMaxSettledMatches", 1024, 0, "a settled match kept to know a late report", BoundRule::kForgets,
     "the oldest goes: a report of a match forgotten is answered 'ngam' and counts nothing, as 'dupl' would"},
    {"match_results.h", "kEstablishingOpponents", 3, 0, "an established opponent one account settled with",
     BoundRule::kHolderOwn, "one account's own, kept until it is established"},
    {"match_results.h", "kMaxReportScore", 1000000, 0, "one score of a report", BoundRule::kLength,
     "refused whole, by the report's reader and the data file's alike"},
    {"ranking_service.h", "kMaxResultCount", 2147483647, 0, "one count of the results board", BoundRule::kLength,
     "a count stops there, as the data file's reader takes it"},
    {"ranking_service.h", "kMaxKeptReports", 256, 0, "a report kept for the operator's 'rpts'", BoundRule::kForgets,
     "the oldest goes: only the operator's control request reads them"},
    {"ranking_service.cpp", "kMaxRows", 1000, 0, "a row of a board the operator sets up", BoundRule::kOperator,
     "'lset' is a control request"},
    {"ranking_service.cpp", "kMaxBody", 60000, 0, "one board's answer", BoundRule::kLength, "cut at a whole row"},

    // --- Games, invitations, searches -----------------------------------------------------------
    {"games_service.cpp", "kMaxGames", 512, 512 / 4, "a game: its maker's address and account", BoundRule::kShared,
     "ended for a newcomer's when its maker's address made the most, never one whose match is under way nor one of "
     "the newcomer's own address; a quarter kept for established accounts"},
    {"games_service.cpp", "kMaxGamesPerAccount", 4, 0, "a game one account made", BoundRule::kHolderOwn,
     "one account's own"},
    {"games_service.cpp", "kMaxInvites", 1024, 1024 / 4, "an unanswered invitation: its host's address and account",
     BoundRule::kShared,
     "shed from the address that invited the most; a quarter kept for established accounts and the invited's "
     "friends"},
    {"games_service.cpp", "kMaxPlayers", 32, 0, "a seat of one game", BoundRule::kHolderOwn,
     "the host's game: its password, size and kicks decide who sits"},
    {"games_service.cpp", "kMaxGuests", 192, 0, "a guest of one game", BoundRule::kHolderOwn, "the host's game"},
    {"games_service.cpp", "kMaxGuestsPerJoin", 6, 0, "a guest one player brings", BoundRule::kHolderOwn,
     "one player's own"},
    {"games_service.cpp", "kMaxTurnedOut", 64, 0, "an account one game's host turned out", BoundRule::kHolderOwn,
     "the host's game"},
    {"gamesearch_service.cpp", "kMaxResults", 100, 0, "a game one search answers", BoundRule::kLength,
     "one answer's length"},
    {"gamecast_service.cpp", "kMaxViewers", 32, 32 / 4, "a viewer of one game: its address and account",
     BoundRule::kShared, "shed from the address watching the most; a quarter kept for established accounts"},
    {"gamecast_service.cpp", "kMaxSubscriptions", 16, 0, "a game one watcher watches", BoundRule::kHolderOwn,
     "one session's own"},
    {"gamecast_service.cpp", "kMaxRecentOpponents", 10, 0, "a recent opponent of one account", BoundRule::kHolderOwn,
     "one account's own, the oldest going"},
    {"gamecast_service.cpp", "kMaxGamecastUpdate", 8192 / 2, 0, "one gamecast update", BoundRule::kLength, "refused whole"},

    // --- Rooms -----------------------------------------------------------------------------------
    {"rooms_service.cpp", "kMaxRooms", 256, (256 - 32) / 4, "a room a player made: its host's address and account",
     BoundRule::kShared,
     "all but the operator's places; closed for a newcomer's (its members leave) when its host's address made the "
     "most, never one of the newcomer's own address; a quarter kept for established accounts"},
    {"rooms_service.cpp", "kMaxRoomsPerAccount", 4, 0, "a room one account hosts", BoundRule::kHolderOwn,
     "one account's own"},
    {"rooms_service.cpp", "kMaxCategories", 64, 0, "a room category", BoundRule::kOperator, "'radm' is the operator's"},

    // --- Leagues, books ------------------------------------------------------------------------------
    {"league_service.cpp", "kMaxLeagues", 1000, 1000 / 4, "an online league: its founder's address and account",
     BoundRule::kShared,
     "a league is its members' and never gives way, but a quarter is kept for established accounts"},
    {"league_service.cpp", "kMaxMembers", 32, 0, "a member of one league", BoundRule::kHolderOwn,
     "the league's: its password decides who joins"},
    {"league_service.cpp", "kMaxHistory", 20, 0, "a result one league remembers", BoundRule::kHolderOwn,
     "one league's own, the oldest going"},
    {"league_service.cpp", "kMaxResults", 50, 0, "a league in one answer", BoundRule::kLength, "one answer's length"},
    {"league_service.cpp", "kMaxTeams", 100, 0, "a team of the operator's schedule", BoundRule::kOperator,
     "schedules are set up by control requests"},
    {"league_service.cpp", "kMaxGames", 200, 0, "a game of the operator's schedule", BoundRule::kOperator,
     "schedules are set up by control requests"},
    {"statbook_service.cpp", "kMaxViews", 64, 0, "a view of the statistics book", BoundRule::kOperator,
     "'sbst' is a control request"},
    {"statbook_service.cpp", "kMaxPlayers", 1000, 0, "a player's row of a view or trophies the operator sets",
     BoundRule::kOperator,
     "'sbst' and 'trst' are control requests; the results view follows the board and has every row of it"},
    {"statbook_service.cpp", "kMaxViewName", 31, 0, "one view's name", BoundRule::kLength, "refused whole"},

    // --- What is kept in the data folder ----------------------------------------------------------
    {"kept_file_writer.cpp", "kWriteChunk", 1u << 20, 0, "bytes of the data file gathered for one write",
     BoundRule::kLength, "the writer's buffer, flushed when it reaches it"},
    {"kept_data.cpp", "kMaxKeptLeague", 31, 0, "one kept league name", BoundRule::kLength, "as a report may carry"},
    {"match_numbers.cpp", "kMaxFileBytes", 25, 0, "the match numbers' file", BoundRule::kLength, "one number"},
    {"match_numbers.h", "kMaxNext", size_t(1) << 62, 0, "the next match number", BoundRule::kLength, "refused past it"},

    // --- The pelld program and the update's file server ------------------------------------------
    {"pelld/download_places.h", "inAll", 64, 0, "a download: its address", BoundRule::kShared,
     "shed from the address holding the most; when none holds more than the newcomer's, the download that moved "
     "the fewest bytes a second past its first second"},
    {"pelld/download_places.h", "perAddress", 4, 0, "a download of one address", BoundRule::kHolderOwn,
     "one address's own"},
    {"pelld/update_offer.cpp", "kMaxRequest", 4096, 0, "one download's request", BoundRule::kLength, "refused whole"},
    {"pelld/update_offer.h", "kMaxFileBytes", 64u << 20, 0, "one file of the update", BoundRule::kOperator,
     "--update-file"},
    {"pelld/update_offer.h", "kMaxFiles", 32, 0, "a file of the update", BoundRule::kOperator, "--update-file"},
    {"pelld/main.cpp", "kMaxFileName", 63, 0, "one server file's name", BoundRule::kOperator, "--files"},
    {"pelld/main.cpp", "kMaxFileText", 60000, 0, "one server file", BoundRule::kOperator, "--files"},
    {"pelld/main.cpp", "kMaxAccountsFile", 4u << 20, 0, "the accounts file", BoundRule::kOperator, "--accounts"},
    {"pelld/accounts_file.h", "kMaxAccountName", 19, 0, "one name of the accounts file", BoundRule::kOperator,
     "--accounts"},
    {"pelld/accounts_file.h", "kMaxAccountPassword", 19, 0, "one password of the accounts file", BoundRule::kOperator,
     "--accounts"},
    {"pelld/accounts_file.h", "kMaxAccountPersona", 15, 0, "one persona of the accounts file", BoundRule::kOperator,
     "--accounts"},

    // --- Containers the state keeps, and what bounds each ------------------------------------------
    {"login_questions.cpp", "kMaxMail", 256, 0, "one e-mail address of a form", BoundRule::kLength, "refused whole"},
    {"lobby_server_impl.h", "sessions", 0, 0, "a session", BoundRule::kFollows, "maxSessions, below the descriptor limit"},
    {"lobby_server_impl.h", "in", 0, 0, "bytes one session sent", BoundRule::kFollows, "kMaxUnparsed and kReadPerTurn"},
    {"lobby_server_impl.h", "out", 0, 0, "bytes for one session", BoundRule::kFollows, "kMaxOutput"},
    {"lobby_server_impl.h", "heldListPushes", 0, 0, "a game list push held for one receiver", BoundRule::kFollows,
     "the newest word on each game: one a game, and games in all are kMaxGames"},
    {"lobby_server_impl.h", "heldOwnPushes", 0, 0, "a push of its own games held for one receiver", BoundRule::kFollows,
     "each game's newest state, one a game, with its starts and kicks, which the start bucket bounds"},
    {"lobby_server_impl.h", "listedGames", 0, 0, "a game its client was sent in the list", BoundRule::kFollows,
     "one a game, kMaxGames"},
    {"lobby_server_impl.h", "frame", 0, 0, "one delayed answer", BoundRule::kLength, "one frame"},
    {"lobby_server_impl.h", "scripts", 0, 0, "a scripted answer", BoundRule::kOperator, "control requests only"},
    {"lobby_server_impl.h", "delayed", 0, 0, "an answer or push due later", BoundRule::kFollows, "one a scripted delay (control) or a search's game pushes, each one a game"},
    {"lobby_server_impl.h", "lists", 0, 0, "the lists of one account", BoundRule::kFollows, "one an account; kMaxListTags and kMaxListEntries each"},
    {"lobby_server_impl.h", "files", 0, 0, "a server file", BoundRule::kOperator, "--files and control requests"},
    {"lobby_server.h", "files", 0, 0, "a server file", BoundRule::kOperator, "--files"},
    {"lobby_server_impl.h", "ownerAddresses", 0, 0, "the owner's address of one account", BoundRule::kFollows, "one an account"},
    {"lobby_server_impl.h", "signedInPersonas", 0, 0, "a signed-in session", BoundRule::kFollows, "one a session"},
    {"account_store.h", "m_Accounts", 0, 0, "an account", BoundRule::kFollows, "the accounts file's, and those the form made: accountsPerHour"},
    {"account_store.h", "m_Personas", 0, 0, "an account's persona", BoundRule::kFollows, "one an account"},
    {"account_store.h", "m_Users", 0, 0, "an account's user id", BoundRule::kFollows, "one an account"},
    {"session_bounds.h", "m_Failures", 0, 0, "failed tries of one key", BoundRule::kFollows, "kMaxKeys"},
    {"sign_in_bounds.h", "m_Holders", 0, 0, "a key a waiting try holds", BoundRule::kFollows, "one or two a session"},
    {"sign_in_bounds.h", "m_Buckets", 0, 0, "the bucket of one address", BoundRule::kFollows, "kMaxKeys"},
    {"shared_bound.h", "m_Charges", 0, 0, "a charge of a window", BoundRule::kFollows, "the window's capacity"},
    {"password_hasher.h", "m_Jobs", 0, 0, "a password try to hash", BoundRule::kFollows, "hashThreads: two a thread are handed over"},
    {"password_hasher.h", "m_Results", 0, 0, "a hashed try", BoundRule::kFollows, "hashThreads: two a thread"},
    {"password_hasher.h", "m_Threads", 0, 0, "a hashing thread", BoundRule::kOperator, "hashThreads"},
    {"login_questions.h", "deactivated", 0, 0, "a closed account", BoundRule::kOperator, "the operator's options"},
    {"login_questions.h", "parental", 0, 0, "an account asked for a parent's e-mail", BoundRule::kOperator, "the operator's options"},
    {"login_questions.h", "m_Answers", 0, 0, "the answers of one account", BoundRule::kFollows, "one an account"},
    {"login_questions.h", "m_Asked", 0, 0, "the questions left of one sign-in", BoundRule::kFollows, "one an account, a few questions each"},
    {"match_results.h", "matches", 0, 0, "a match", BoundRule::kFollows, "maxOpenMatches without a result and kMaxSettledMatches settled"},
    {"match_results.h", "starts", 0, 0, "the start bucket of one host account", BoundRule::kFollows, "one an account"},
    {"match_results.h", "keptStanding", 0, 0, "an account established before the restart", BoundRule::kFollows,
     "one an account"},
    {"kept_data.h", "standing", 0, 0, "a kept standing", BoundRule::kFollows, "one an account the form made"},
    {"match_results.h", "opponents", 0, 0, "the established opponents of one account", BoundRule::kFollows, "one an account, kEstablishingOpponents each"},
    {"games_service.h", "games", 0, 0, "a game", BoundRule::kFollows, "kMaxGames"},
    {"games_service.h", "invites", 0, 0, "an invitation", BoundRule::kFollows, "kMaxInvites"},
    {"games_service.h", "searches", 0, 0, "a matchup that waits", BoundRule::kFollows, "one a session"},
    {"games_service.h", "players", 0, 0, "a seat of one game", BoundRule::kFollows, "kMaxPlayers"},
    {"games_service.h", "guests", 0, 0, "a guest of one game", BoundRule::kFollows, "kMaxGuests"},
    {"games_service.h", "turnedOut", 0, 0, "an account one host turned out", BoundRule::kFollows, "kMaxTurnedOut"},
    {"games_service.h", "kMaxShownPorts", 8, 0, "a persona's game port that its game texts name for a relay",
     BoundRule::kOperator, "only control requests (--control) set them"},
    {"games_service.h", "shownPorts", 0, 0, "a game port the game texts name for a relay", BoundRule::kFollows,
     "kMaxShownPorts"},
    {"rooms_service.h", "rooms", 0, 0, "a room", BoundRule::kFollows, "kMaxRooms"},
    {"rooms_service.h", "members", 0, 0, "a member of one room", BoundRule::kHolderOwn, "the room's capacity, which its host sets"},
    {"rooms_service.h", "criteria", 0, 0, "a criterion of one room", BoundRule::kLength, "one room's text"},
    {"rooms_service.h", "categories", 0, 0, "a room category", BoundRule::kFollows, "kMaxCategories"},
    {"rooms_service.h", "subscribers", 0, 0, "a session following the rooms", BoundRule::kFollows, "one a session"},
    {"ticker_service.h", "filters", 0, 0, "the ticker filter of one session", BoundRule::kFollows, "one a session"},
    {"gamecast_service.h", "subscriptions", 0, 0, "a game one session watches", BoundRule::kFollows, "kMaxSubscriptions a session, kMaxViewers a game"},
    {"gamecast_service.h", "recentOpponents", 0, 0, "the recent opponents of one account", BoundRule::kFollows, "one an account, kMaxRecentOpponents each"},
    {"ranking_service.h", "rows", 0, 0, "a row of a board the operator sets", BoundRule::kFollows, "kMaxRows"},
    {"ranking_service.h", "boards", 0, 0, "a board the operator sets", BoundRule::kOperator, "'lset' is a control request"},
    {"ranking_service.h", "sets", 0, 0, "a set of boards the operator sets", BoundRule::kOperator, "'lset' is a control request"},
    {"ranking_service.h", "results", 0, 0, "a row of the results board", BoundRule::kFollows, "one a persona that settled a match"},
    {"ranking_service.h", "reports", 0, 0, "a report kept", BoundRule::kFollows, "kMaxKeptReports"},
    {"league_service.h", "leagues", 0, 0, "an online league", BoundRule::kFollows, "kMaxLeagues"},
    {"league_service.h", "members", 0, 0, "a member of one league", BoundRule::kFollows, "kMaxMembers"},
    {"league_service.h", "history", 0, 0, "a result of one league", BoundRule::kFollows, "kMaxHistory"},
    {"league_service.h", "favorites", 0, 0, "the favourites of one account", BoundRule::kFollows, "one an account, one a schedule"},
    {"league_service.h", "schedules", 0, 0, "a schedule", BoundRule::kOperator, "control requests only"},
    {"league_service.h", "teams", 0, 0, "a team of a schedule", BoundRule::kOperator, "control requests only"},
    {"league_service.h", "games", 0, 0, "a game of a schedule", BoundRule::kOperator, "control requests only"},
    {"league_service.h", "stats", 0, 0, "a team's statistics of a schedule", BoundRule::kOperator, "control requests only"},
    {"league_service.h", "rivals", 0, 0, "a team's rivals of a schedule", BoundRule::kOperator, "control requests only"},
    {"rebroadcaster_service.h", "seats", 0, 0, "a player's seat of a relayed game", BoundRule::kFollows, "one a player of a game"},
    {"statbook_service.h", "views", 0, 0, "a view of the book", BoundRule::kFollows, "kMaxViews"},
    {"statbook_service.h", "data", 0, 0, "a player's row of a view", BoundRule::kFollows, "kMaxPlayers, and the results view one a row of the board"},
    {"statbook_service.h", "trophies", 0, 0, "a player's trophies", BoundRule::kFollows, "kMaxPlayers"},
    {"settings_service.h", "texts", 0, 0, "the settings text of one account", BoundRule::kFollows, "one an account"},
    {"kept_data.h", "accounts", 0, 0, "a kept account", BoundRule::kFollows, "one an account the form made"},
    {"kept_data.h", "lists", 0, 0, "a kept list", BoundRule::kFollows, "kMaxListTags an account"},
    {"kept_data.h", "results", 0, 0, "a kept row of the board", BoundRule::kFollows, "one a row of the board"},
    {"kept_data.h", "matches", 0, 0, "a kept match", BoundRule::kFollows, "maxOpenMatches"},
    {"kept_data.h", "owners", 0, 0, "a kept owner's address", BoundRule::kFollows, "one an account"},
    {"kept_file_writer.h", "accounts", 0, 0, "a changed account handed to the writer", BoundRule::kFollows,
     "one a changed account, a second's changes at a time"},
    {"kept_file_writer.h", "lists", 0, 0, "an account's lists handed to the writer", BoundRule::kFollows,
     "one a changed account"},
    {"kept_file_writer.h", "owners", 0, 0, "an owner's address handed to the writer", BoundRule::kFollows,
     "one a changed account"},
    {"kept_file_writer.h", "standing", 0, 0, "a standing handed to the writer", BoundRule::kFollows,
     "one an account the form made"},
    {"kept_file_writer.h", "m_Handed", 0, 0, "changes not yet applied by the writer", BoundRule::kFollows,
     "one a second's hand-over, taken at once by the writer's thread"},
    {"kept_file_writer.h", "m_Accounts", 0, 0, "the writer's copy of a kept account", BoundRule::kFollows,
     "one an account the form made"},
    {"kept_state.h", "changedLists", 0, 0, "an account whose lists changed", BoundRule::kFollows, "one an account"},
    {"kept_state.h", "changedOwners", 0, 0, "an account whose owner changed", BoundRule::kFollows, "one an account"},
    {"kept_state.h", "earnedStanding", 0, 0, "an account that earned its standing", BoundRule::kFollows,
     "one an account"},
    {"kept_state.h", "matches", 0, 0, "a match last handed to the writer", BoundRule::kFollows, "maxOpenMatches"},
    {"account_store.h", "m_Changed", 0, 0, "an account changed since the last hand-over", BoundRule::kFollows,
     "one an account"},
    {"listed_personas.h", "m_Walks", 0, 0, "expired personas still to be taken off lists", BoundRule::kFollows,
     "one a second's expired accounts, walked 64 accounts a turn"},
    {"pelld/download_places.h", "m_Held", 0, 0, "the downloads of one address", BoundRule::kFollows, "inAll"},
    {"pelld/update_offer.h", "m_Files", 0, 0, "a file of the update", BoundRule::kFollows, "kMaxFiles"},
};

}  // namespace pelld

#endif
