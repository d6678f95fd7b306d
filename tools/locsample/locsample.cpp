// locsample DIR: writes the sample localized string database that the
// library's localization loads at start-up ("eng_us.db" and its description
// "eng_us-meta.xml"), then loads it back to check it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/resource/system_allocator.h"
#include "engine/core/string/string.h"
#include "kodb/engine/database.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/localization/localization_interface.h"

namespace {

using namespace Vy::Kodb;

// A short name as the description gives it: first character lowest.
constexpr uint32_t Short(const char (&s)[5]) {
    // Each character passes through uint8_t before it widens, since a plain char may be signed and
    // a value above 127 would otherwise fill the higher bytes with ones. Widening to uint32_t
    // before the shift keeps the fourth character's shift by 24 out of signed arithmetic. The
    // parameter is a reference to an array of five, so a literal with more or fewer than four
    // characters does not compile.
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

// Worked through: K is 0x4B, E is 0x45, Y is 0x59 and the underscore is 0x5F, so the value is
// 0x5F59454B. Stored lowest byte first, it reads KEY_ again. The same four letters stand as the id
// field's shortname in kDescription, and the two have to change together.
constexpr uint32_t kKey = Short("KEY_");
// T, E, X, T give 0x54584554. This column holds what the player reads; BuildImage uses the name
// twice, to define the column and to fill it in a row, so one constant keeps both in step.
constexpr uint32_t kText = Short("TEXT");
// A string column's depth counts bits: texts of up to 127 bytes and their end.
constexpr uint32_t kTextBits = 128 * 8;

// One row of the database. Both pointers refer to string literals, which live as long as the
// program, so nothing here is copied or freed. A new text needs just its line in kEntries: the row
// count, the insert loop and the read-back loop are all taken from that array.
struct Entry {
    // The identifier the screens look up, written without the "$" that marks such a name in the
    // movie: "$MENU_HINT" there is "MENU_HINT" here. It is not stored itself, since the row keeps
    // a number made from its hash. Two entries with one id and different texts cannot both pass
    // the read-back in main, because the same lookup would have to give two answers.
    const char* id;
    // The words shown for the identifier, at most 127 bytes so that the terminating null still
    // fits in the column. The limit counts bytes and not letters, so a character that takes two
    // bytes uses up two of them.
    const char* text;
};

// Every text the sample run can put on a screen: the sample movie's words,
// and the texts the SDK and the host hand to the screens by identifier
// (alerts and their buttons, actions, menus, results, pages from servers,
// the ticker). tests/tools/locsample checks that the code names none
// without a text here.
const Entry kEntries[] = {
    // The screens' own words (the sample menu's texts)
    {"ONLINE", "Online"},
    {"LOGIN", "Log in"},
    {"LOGOUT", "Log out"},
    {"PLAY_NOW", "Play now"},
    {"FRIENDS", "Friends"},
    {"LEADERBOARDS", "Leaderboards"},
    {"BACK", "Back"},
    {"CONFIRM", "Confirm"},
    {"CANCEL", "Cancel"},
    {"CONNECTING", "Connecting..."},
    {"HELP", "Help"},
    {"MENU_HINT", "Down: the second screen. Right: play. Return: online."},
    // The sample movie's online screens (tools/kivsample/online_screens.cpp)
    {"ONLINE_SIGN_IN_HINT", "Log in signs in with the account the game was started with."},
    {"ONLINE_USERS", "Users online"},
    {"ONLINE_GAMES", "Open games"},
    {"ONLINE_IN_GAME", "in a game"},
    {"ONLINE_POINTS", "points to win"},
    {"ONLINE_CREATE", "Create game"},
    {"ONLINE_BALL_0", "Ball: slow"},
    {"ONLINE_BALL_1", "Ball: medium"},
    {"ONLINE_BALL_2", "Ball: fast"},
    {"ONLINE_CREATING", "Making the game..."},
    {"ONLINE_JOINING", "Joining the game..."},
    {"ONLINE_NO_GAME", "Choose an open game first."},
    {"ONLINE_CREATE_FAILED", "The game could not be made."},
    {"ONLINE_JOIN_FAILED", "The game could not be joined."},
    {"ONLINE_CREATE_TIMED_OUT", "The lobby did not finish making the game in time: try again."},
    {"ONLINE_JOIN_TIMED_OUT", "The lobby did not finish placing you in the game in time: try again."},
    {"ONLINE_BAD_GAME_RECORD", "The lobby's record of the game disagrees with itself: the game was left."},
    {"ONLINE_NO_ANSWER", "The lobby did not answer in time: try again."},
    {"ONLINE_HOST_LEFT", "left the game: you host it now."},
    {"ONLINE_GAME_FULL", "The game could not be joined: it is full."},
    {"ONLINE_JOIN_NOT_ALLOWED", "The game could not be joined: this account may not join it."},
    {"ONLINE_JOIN_NOT_QUALIFIED", "The game could not be joined: this player does not meet what it asks."},
    {"ONLINE_INVITES_YOU", "invites you to a game."},
    {"ONLINE_ACCEPT", "Accept"},
    {"ONLINE_DECLINE", "Decline"},
    {"ONLINE_NO_ACTIONS", "Nothing to do with this player now."},
    {"ONLINE_LIST_UP", "Previous"},
    {"ONLINE_LIST_DOWN", "More"},
    {"ONLINE_WORKING", "Working..."},
    {"ONLINE_DONE", "Done."},
    {"ONLINE_ACTION_FAILED", "That could not be done: the player has left, or the action is no longer offered."},
    {"ONLINE_INVITED", "Invitation sent to"},
    {"ONLINE_INVITE_DECLINED", "Invitation declined by"},
    {"ONLINE_SERVER_SAYS", "The lobby server says:"},
    {"ONLINE_INVITEE_BUSY", "Busy with another invitation:"},
    {"ONLINE_INVITE_FAILED", "The invitation could not be sent: the online service refused it."},
    {"ONLINE_INVITE_NO_GAME", "There is no game to invite to: create a game first, then invite from its set-up."},
    {"ONLINE_INVITING", "Sending the invitation..."},
    {"ONLINE_INVITEE_GONE", "The invitation could not be sent: that player is no longer online."},
    {"ONLINE_INVITED_MARK", "invited"},
    {"ONLINE_ON_THE_HUD",
     "On a console the system's own overlay shows this. This computer has none, so nothing more happens."},
    {"ONLINE_FRIEND_ADDED", "Added to your friends."},
    {"ONLINE_ALREADY_FRIEND", "Already one of your friends."},
    {"ONLINE_FRIENDS_FULL", "Your list of friends is full."},
    {"ONLINE_LIST_REFUSED", "The lobby server did not change your list."},
    {"ONLINE_BLOCKED", "Blocked."},
    {"ONLINE_ALREADY_BLOCKED", "Already blocked."},
    {"ONLINE_BLOCKS_FULL", "Your list of blocked players is full."},
    {"ONLINE_FRIEND_REMOVED", "No longer one of your friends."},
    {"ONLINE_NOT_A_FRIEND", "Not one of your friends."},
    {"ONLINE_UNBLOCKED", "No longer blocked."},
    {"ONLINE_NOT_BLOCKED", "Not blocked."},
    {"ONLINE_NO_STATISTICS", "The statistics cannot be shown:"},
    {"ONLINE_YOU", "You"},
    {"ONLINE_PLAYERS", "Players"},
    {"ONLINE_LOBBY_USERS", "In the lobby"},
    {"ONLINE_CHAT", "Chat (type, then Send)"},
    {"ONLINE_CHAT_HELLO", "Good luck!"},
    {"ONLINE_HOST", "host"},
    {"ONLINE_IS_READY", "ready"},
    {"ONLINE_READY", "Ready"},
    {"ONLINE_START", "Start"},
    {"ONLINE_SEND", "Send"},
    {"ONLINE_LEAVE", "Leave"},
    {"ONLINE_LEAVING", "Leaving the game..."},
    {"ONLINE_WAITING_PLAYER", "Waiting for a second player."},
    {"ONLINE_WAITING_READY", "Waiting for the other player to be ready."},
    {"ONLINE_PRESS_START", "Both of you are here: press Start."},
    {"ONLINE_PRESS_READY", "Press Ready when you are."},
    {"ONLINE_WAITING_HOST", "Ready: waiting for the host to start."},
    {"ONLINE_STARTING", "Starting the match..."},
    {"ONLINE_START_FAILED", "The match could not be started."},
    {"ONLINE_GAME_ENDED", "The game was closed."},
    {"ONLINE_BOARD", "Results board"},
    {"ONLINE_REFRESH", "Refresh"},
    {"ONLINE_LOADING", "Loading..."},
    {"ONLINE_NO_RESULTS", "No results yet."},
    {"ONLINE_BOARD_FAILED", "The results board could not be loaded."},
    {"ONLINE_WON", "won"},
    // The sign-in's questions
    {"ONLINE_TERMS_HEAD", "Terms of service"},
    {"ONLINE_TERMS_BODY", "The online service's terms of service changed. Accept them to play online."},
    {"ONLINE_TERMS_DECLINED", "Online play needs the terms of service accepted."},
    {"ONLINE_SHARE_HEAD", "Sharing"},
    {"ONLINE_SHARE_BODY", "May the online service share your e-mail address with its partners, for their news?"},
    {"ONLINE_SHARE", "Share"},
    {"ONLINE_DONT_SHARE", "Do not share"},
    {"ONLINE_NEW_ACCOUNT_HEAD", "New account"},
    {"ONLINE_NEW_ACCOUNT_BODY",
     "No account has this name yet. It is made with the game's name and password; type only its e-mail here."},
    {"ONLINE_DUPLICATE_HEAD", "E-mail in use"},
    {"ONLINE_DUPLICATE_BODY", "An account has this e-mail already: type another, or have its password sent to it."},
    {"ONLINE_GET_PASSWORD", "Get password"},
    {"ONLINE_DEACTIVATED_HEAD", "Account closed"},
    {"ONLINE_DEACTIVATED_BODY", "This account was closed. Type a new e-mail address for it to open it again."},
    {"ONLINE_PARENT_HEAD", "A parent's consent"},
    {"ONLINE_PARENT_BODY", "A parent must agree to this account. Type a parent's e-mail address."},
    {"ONLINE_PARENT_PENDING_BODY", "No parent has agreed yet. Send the request again, to this address or another."},
    {"ONLINE_RESEND", "Send again"},
    {"ONLINE_EMAIL", "E-mail"},
    {"ONLINE_PASSWORD", "Password"},
    {"ONLINE_PARENT_EMAIL", "Parent's e-mail"},
    {"ONLINE_WELCOME_HEAD", "Welcome"},
    {"ONLINE_WELCOME_NEW", "Your online account is made. Welcome!"},
    {"ONLINE_WELCOME_ADDED", "This game was added to your online account. Welcome!"},
    {"ONLINE_WELCOME_INCOMPLETE", "Your account is made; give the rest of its details on the service's site later."},
    {"ONLINE_CONTINUE", "Continue"},
    {"ONLINE_LOST", "lost"},
    {"ONLINE_DRAWN", "drawn"},
    // Alert headers and buttons
    {"QUIB_WARNING", "Warning"},
    {"QUIB_ACC_ERR", "Account error"},
    {"QUIB_OK", "OK"},
    {"QUIB_CANCEL", "Cancel"},
    {"QUIB_YES", "Yes"},
    {"QUIB_NO", "No"},
    // Sign-in alerts
    {"QUIB_A_R9", "The account details are not valid."},
    {"QUIB_A_R30", "The online service cannot be reached. Please try again later."},
    {"QUIB_A_R31", "This account cannot sign in now. Please try again later."},
    {"QUIB_A_R33", "A changed copy of the game was found. Online play is not available."},
    {"QUIB_A_R61", "This account cannot be used with this game."},
    {"QUIB_NO_ACC_FOUND", "No account has that name."},
    {"QUIB_VY_ACCT_DISABLED", "This account is disabled."},
    {"QUIB_VY_ACCT_EMAIL_SENT", "E-mail sent"},
    {"QUIB_VY_ACCT_EMAIL_SENT_BODY", "An e-mail is on its way: follow it to finish your account."},
    {"QUIB_VY_ACCT_EMAIL_SENT_CONFIRM", "An e-mail was sent to confirm the account."},
    {"QUIB_LOST_CON_TO_VY", "The connection to the online service was lost."},
    {"QUIB_LOGIN_ANSWER_LEADS_NOWHERE", "The online service answered with a step this game does not know."},
    {"QUIB_CHEATDEV_DETEC", "Cheat device found"},
    {"QUIB_SIGNED_OUT_SAME_ACCT", "This account is signed in somewhere else."},
    {"QUIB_UNDERAGE_ERROR", "You are too young to make an online account."},
    {"QUIB_MAX_LOGIN_ATT_ERR", "Too many failed sign-ins. Please try again later."},
    {"QUIB_EMAIL_PSWD_MISMATCH", "The account name and the password do not match."},
    {"QUIB_NAME_TOO_LONG", "The game's account name is longer than 19 bytes, the most it can send. It was not sent."},
    {"QUIB_PASSWORD_TOO_LONG", "The game's password is longer than 19 bytes, the most it can send. It was not sent."},
    {"QUIB_CANNOT_USE_DEACTIVATED_EMAIL", "That e-mail address belongs to a closed account."},
    {"QUIB_SIGNIN_REQUIRED", "Sign in to play online."},
    {"QUIB_ONLINE_DISABLED_PARENTAL", "Online play is switched off by the parental settings."},
    {"QUIB_PRODUCT_UPDATE_CANCELLED", "The game update was cancelled."},
    // Why an update the player chose to install did not install; the
    // product is as it was in each.
    {"QUIB_PRODUCT_UPDATE_FAILED", "The game update failed. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_NO_DESCRIPTION", "The server does not describe the game update. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_BAD_DESCRIPTION",
     "The server's description of the game update is not valid. Nothing was downloaded or changed."},
    {"QUIB_PRODUCT_UPDATE_NO_FOLDER", "The game update's folder could not be made. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_STALLED", "The game update's download stopped: the server sent nothing for 20 seconds. "
                                    "Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_TOO_SLOW", "The game update's download was too slow to finish. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_TOO_LONG", "The game update's download took longer than 30 minutes. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_NOT_SERVED", "A file of the game update could not be downloaded. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_CHECKSUM", "A file of the game update came damaged. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_NOT_WRITTEN", "A file of the game update could not be saved. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_NOT_APPLIED", "The game update does not fit the installed game. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_NOT_INSTALLED", "The game update could not be installed. Nothing was changed."},
    {"QUIB_PRODUCT_UPDATE_TIMED_OUT", "The game update took longer than an hour. Nothing was changed."},
    {"QUIB_HAS_SIGNED_IN", "has signed in"},
    {"QUIB_HAS_SIGNED_OUT", "has signed out"},
    // Games, matchups and invitations
    {"QUIB_OPP_LEFT", "Your opponent left the game."},
    {"QUIB_KICKED_MESSAGE", "You were removed from the game."},
    {"QUIB_GAME_RECORD_REFUSED", "The lobby's record of the game disagrees with itself: you left the game."},
    {"QUIB_GAME_UNAVAILABLE", "The game is no longer there."},
    {"QUIB_OM_GIF", "The connection to the other player was lost."},
    {"QUIB_INSUFFICIENT_GUESTS", "Not enough players accepted the invitation."},
    {"QUIB_WAITING", "Waiting"},
    {"QUIB_UNAVAIL", "Not available"},
    {"QUIB_PRIVATE", "Private"},
    {"QUIB_LOCKED", "Locked"},
    {"QUIB_WIN", "Win"},
    {"QUIB_LOSS", "Loss"},
    {"QUIB_TIE", "Tie"},
    {"QUIB_DRAW", "Draw"},
    {"VORO_COMPLETE", "Completed"},
    {"VORO_DISCONNECT", "Disconnected"},
    {"VORO_QUIT", "Quit"},
    {"VORO_NORMAL", "Normal game"},
    {"VORO_MINI_GAME_1", "Mini game 1"},
    {"VORO_MINI_GAME_2", "Mini game 2"},
    {"VORO_2_vs_2", "2 against 2"},
    {"VORO_1PLUS_COOP", "Co-operative"},
    {"VORO_ONLINETEAMPLAY", "Online team play"},
    {"VORO_STANDARD_NP", "Standard"},
    {"VORO_HOME_JERSEY", "Home shirt"},
    {"VORO_AWAY_JERSEY", "Away shirt"},
    {"VORO_SUBMIT_PLYR_REVIEW", "Rate the players"},
    {"VORO_PLYR_REVIEW_FROM_LIST", "Choose a player from the list"},
    // User actions
    {"QUIB_INVITE", "Invite"},
    {"QUIB_VIEW_INVITE", "View invitation"},
    {"QUIB_JOIN_SESSION", "Join game"},
    {"QUIB_AP_KICK", "Remove from game"},
    {"QUIB_MUTE", "Mute"},
    {"QUIB_UNMUTE", "Unmute"},
    {"QUIB_ADD_FRIEND", "Add friend"},
    {"QUIB_REMOVE_FRIEND", "Remove friend"},
    {"QUIB_ADD_BLOCK", "Block"},
    {"QUIB_REMOVE_BLOCK", "Unblock"},
    {"QUIB_VIEW_CAREER", "View career"},
    {"QUIB_COMPARE_STATS", "Compare statistics"},
    {"QUIB_VIEW_LOCKER", "View locker"},
    // Lobby sorting
    {"QUIB_LOB_SBG", "Sort by games"},
    {"QUIB_LOB_SBP", "Sort by players"},
    {"QUIB_LOB_SBSL", "Sort by skill"},
    {"QUIB_LOB_SBI", "Sort by name"},
    // Menus
    {"QUIB_NAV_LOBBY", "Lobby"},
    {"QUIB_NAV_CAREER", "Career"},
    {"QUIB_NAV_GAME_MODES", "Game modes"},
    {"QUIB_NAV_MY_PRODUCT", "My game"},
    {"QUIB_NAV_NEWS", "News"},
    {"QUIB_NAV_ONLINE_FAQ", "Online questions"},
    {"QUIB_NAV_TOS", "Terms of service"},
    {"QUIB_QUICK_MATCH", "Quick match"},
    {"QUIB_RANKED_QM", "Ranked quick match"},
    {"QUIB_CUSTOM_MATCH", "Custom match"},
    {"QUIB_CREATE_SESSION", "Create a game"},
    {"QUIB_QMATCHSETTINGS", "Quick match settings"},
    {"QUIB_STATS", "Statistics"},
    {"QUIB_LEADERBOARDS", "Leaderboards"},
    {"QUIB_OL", "Online leagues"},
    {"QUIB_ONLINE_SETTINGS", "Online settings"},
    {"QUIB_QUICK_MSGS", "Quick messages"},
    {"QUIB_TICKER_OPTIONS", "Ticker options"},
    {"QUIB_VOZU_SETTINGS", "Radio settings"},
    {"QUIB_DOWN_ROST", "Download rosters"},
    {"QUIB_GS_VRO", "Recent offers"},
    {"VORO_NAV_PLAY_VORO", "Play"},
    {"VORO_GOTO_VORO_MM", "Main menu"},
    {"VORO_GOTO_VOZU", "Radio"},
    {"VORO_FRANCHISE", "Franchise"},
    {"VORO_PROFILE", "Profile"},
    {"VORO_ROSTER", "Roster"},
    {"VORO_ONDEMAND_TEST", "On demand"},
    // Offers, news and other pages from the servers
    {"QUIB_NEWS_RN", "News"},
    {"QUIB_NEWS_RROFS", "Getting the offers..."},
    {"QUIB_NEWS_CREAN", "Getting the news..."},
    {"QUIB_ROFFERS_RETRIEVE_FAILURE", "The offers cannot be fetched now."},
    {"QUIB_NEWS_RETRIEVE_FAILURE", "The news cannot be fetched now."},
    {"QUIB_FAQ_EX", "Questions"},
    {"QUIB_WO_RTRFAQ", "Getting the questions..."},
    {"QUIB_FAQ_RETRIEVE_FAILURE", "The questions cannot be fetched now."},
    {"QUIB_TOC_EATOC", "Terms of service"},
    {"QUIB_WO_RTRTC", "Getting the terms..."},
    {"QUIB_TERMS_RETRIEVE_FAILURE", "The terms cannot be fetched now."},
    {"QUIB_TERMS_CONFIRM_RETRIEVE_FAILURE", "The terms to confirm cannot be fetched now."},
    {"QUIB_VOZU_ON_DEMAND", "Radio on demand"},
    {"QUIB_VOZU_RETRIEVE", "Getting the radio list..."},
    {"QUIB_VOZU_RETRIEVE_FAILURE", "The radio list cannot be fetched now."},
    {"QUIB_WO_NORES", "This page is not available."},
    {"QUIB_GEN_RETRIEVE", "Loading..."},
    {"QUIB_GEN_RETRIEVE_FAILURE", "The page cannot be fetched now."},
    {"QUIB_NO_MEDIA_ERROR", "This media cannot be played."},
    {"QUIB_NO_MEDIA_URL", "This media has no address."},
    // Careers and online leagues
    {"QUIB_OLD_PLAYER_ERR", "That player is no longer in the roster."},
    {"QUIB_LIMIT_MEMB", "The limit of members is reached."},
    {"QUIB_ServerErrorOccurred", "the online service could not answer."},
    {"QUIB_OL_INVITEGAME", "Invite to a game"},
    {"QUIB_OL_VIEWSTATS", "View statistics"},
    {"QUIB_OL_MAKEGM", "Make manager"},
    {"QUIB_OL_LEAVELEAGUE", "Leave league"},
    {"QUIB_OL_REMOVEUSER", "Remove from league"},
    {"QUIB_OL_ALREADY_GM", "That member already manages the league."},
    {"QUIB_OL_ALREADY_MEMBER", "You are already a member of this league."},
    {"QUIB_OL_CREATE_FAILURE", "The league cannot be created."},
    {"QUIB_OL_CREATE_FAILURE_DUPL", "A league of that name already exists."},
    {"QUIB_OL_DISSOLVE_FAIL_MEMBERS", "A league with members cannot be dissolved."},
    {"QUIB_OL_DNF_TOO_HIGH", "Too many of your games were left unfinished for this league."},
    {"QUIB_OL_INVALID_PASSWORD", "The league password is wrong."},
    {"QUIB_OL_LAST_GM", "The last manager cannot leave the league."},
    {"QUIB_OL_LEAGUE_FULL", "The league is full."},
    {"QUIB_OL_LEAGUE_INVALID", "The league does not exist."},
    {"QUIB_OL_LEAGUE_UNAVAIL", "The league cannot be loaded now."},
    {"QUIB_OL_MEMBER_MAX_LEAGUES", "You are in as many leagues as you can be."},
    {"QUIB_OL_MODIFY_FAILURE", "The league cannot be changed."},
    {"QUIB_OL_NOT_A_GM", "Only a manager of the league can do that."},
    {"QUIB_OL_NOT_A_MEMBER", "You are not a member of this league."},
    {"QUIB_OL_PROFANE_TEXT", "That text is not allowed."},
    {"QUIB_OL_RECENTGAMES_FAILURE", "The league's recent games cannot be loaded now."},
    {"QUIB_OL_REP_TOO_LOW", "Your reputation is too low for this league."},
    {"QUIB_OL_SERVER_ERROR", "The league server reported an error."},
    {"QUIB_OL_STANDINGS_LOAD_FAILURE", "The standings cannot be loaded now."},
    {"QUIB_OL_STATS_LOAD_FAILURE", "The statistics cannot be loaded now."},
    // The ticker's headings and categories
    {"QUIB_SPORTS_SCORES", "Sports scores"},
    {"QUIB_TICKER_NEWS_HEADER", "News"},
    {"QUIB_TICKER_GENERAL_NEWS", "General news"},
    {"QUIB_TICKER_RACING_HEADER", "Racing"},
    {"QUIB_TICKER_AUTO_RACING_NEWS", "Racing news"},
    {"QUIB_TICKER_ZARN_HEADER", "Football"},
    {"QUIB_TICKER_ZARN_NEWS", "Football news"},
    {"QUIB_TICKER_AFL", "AFL"},
    {"QUIB_TICKER_BUSCH", "Busch Series"},
    {"QUIB_TICKER_CART", "CART"},
    {"QUIB_TICKER_F1", "Formula 1"},
    {"QUIB_TICKER_GOLF", "Golf"},
    {"QUIB_TICKER_GOLF_NEWS", "Golf news"},
    {"QUIB_TICKER_IRL", "IRL"},
    {"QUIB_TICKER_IROC", "IROC"},
    {"QUIB_TICKER_MLB", "MLB"},
    {"QUIB_TICKER_MLB_NEWS", "MLB news"},
    {"QUIB_TICKER_NASCAR", "NASCAR"},
    {"QUIB_TICKER_NBA", "NBA"},
    {"QUIB_TICKER_NBA_NEWS", "NBA news"},
    {"QUIB_TICKER_NCAABASKETBALL", "College basketball"},
    {"QUIB_TICKER_NCAABASKETBALL_NEWS", "College basketball news"},
    {"QUIB_TICKER_NCAAFOOTBALL", "College football"},
    {"QUIB_TICKER_NCAAFOOTBALL_NEWS", "College football news"},
    {"QUIB_TICKER_NFL", "NFL"},
    {"QUIB_TICKER_NFL_NEWS", "NFL news"},
    {"QUIB_TICKER_NHL", "NHL"},
    {"QUIB_TICKER_NHL_NEWS", "NHL news"},
    {"QUIB_TICKER_NHRA", "NHRA"},
    {"QUIB_TICKER_TRUCK", "Truck Series"},
    {"QUIB_TICKER_UEFA_CHAMPIONS", "Champions League"},
    {"QUIB_TICKER_UEFA_CUP", "UEFA Cup"},
    {"QUIB_TICKER_ZARN_AUSTRALIA", "Australia"},
    {"QUIB_TICKER_ZARN_CONCACAF", "CONCACAF"},
    {"QUIB_TICKER_ZARN_CONFEDERATIONS", "Confederations Cup"},
    {"QUIB_TICKER_ZARN_CONMEBOL", "CONMEBOL"},
    {"QUIB_TICKER_ZARN_ENGLAND", "England"},
    {"QUIB_TICKER_ZARN_ENGLAND_FA_CUP", "FA Cup"},
    {"QUIB_TICKER_ZARN_ENGLAND_LOWER", "England, lower leagues"},
    {"QUIB_TICKER_ZARN_ENGLAND_WORTHINGTON", "League Cup"},
    {"QUIB_TICKER_ZARN_FRANCE", "France"},
    {"QUIB_TICKER_ZARN_FRIENDLY", "Friendlies"},
    {"QUIB_TICKER_ZARN_GERMANY", "Germany"},
    {"QUIB_TICKER_ZARN_HOLLAND", "Netherlands"},
    {"QUIB_TICKER_ZARN_ITALY", "Italy"},
    {"QUIB_TICKER_ZARN_MEXICO", "Mexico"},
    {"QUIB_TICKER_ZARN_MLS", "MLS"},
    {"QUIB_TICKER_ZARN_SCOTLAND", "Scotland"},
    {"QUIB_TICKER_ZARN_SCOTLAND_LOWER", "Scotland, lower leagues"},
    {"QUIB_TICKER_ZARN_SOUTH_AMERICA", "South America"},
    {"QUIB_TICKER_ZARN_SPAIN", "Spain"},
    {"QUIB_TICKER_ZARN_WORLD_CUP", "World Cup"},
    // The product update the sign-in offers
    {"ONLINE_UPDATE_HEAD", "Game update"},
    {"ONLINE_UPDATE_BODY", "A new version of the game is ready. Install it now? Online play needs it."},
    {"ONLINE_UPDATE_INSTALL", "Install"},
    {"ONLINE_UPDATE_REFUSE", "Not now"},
    {"ONLINE_UPDATE_DOWNLOADING", "Downloading the game update..."},
    {"ONLINE_UPDATE_INSTALLING", "Installing the game update..."},
    {"ONLINE_UPDATE_DONE", "The game update is installed. Start the game again to play online."},
};

// This tells the reader of the database what BuildImage puts in it, so names, types and depths
// have to agree with the column list there: KEY_ with 32 bits, NOTE with 8, TEXT with 1024, which
// is kTextBits (128 * 8). The numbers are plain text here, and a change of kTextBits does not
// reach them. It is an array and not a pointer because main takes its length with sizeof; the
// adjacent literals join into one text with a single null at the end.
const char kDescription[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<database name=\"loc\" shortname=\"locz\" version=\"6\">\n<tables>\n"
    "<table name=\"strings\" shortname=\"STRS\">\n<fields>\n"
    "<field name=\"id\" shortname=\"KEY_\" type=\"DBOFIELDTYPE_INTEGER\" key=\"True\" depth=\"32\"/>\n"
    "<field name=\"note\" shortname=\"NOTE\" type=\"DBOFIELDTYPE_INTEGER\" depth=\"8\"/>\n"
    "<field name=\"text\" shortname=\"TEXT\" type=\"DBOFIELDTYPE_STRING\" depth=\"1024\"/>\n"
    "</fields>\n</table>\n</tables>\n</database>\n";

// The database file: one table of texts keyed by the hash of their
// identifier with the top bit set, and a translator's note column.
bool BuildImage(std::vector<char>& image) {
    // From here on ok carries the first failure through the function: later steps are skipped once
    // it is false, but the clean-up at the end still runs. The image argument is filled only on
    // success; otherwise the caller's vector keeps what it had.
    KDbError error = KDB_ERROR_NONE;
    // The short name given here is the one the description's database element carries, "locz".
    Database* db = Database::Create(Short("locz"), &error);
    // Returning at once is right only at this point, while there is no database to destroy. Any
    // later failure has to go through ok, so that Destroy is reached.
    if (db == nullptr) return false;
    // The columns in the description's order, each with its type, short name and depth in bits.
    // CreateTable is handed no count, so the last line, with 0xFFFFFFFF in place of a short name,
    // marks the end of the list; a new column goes above it and also needs a field element in
    // kDescription.
    const ColDef defs[] = {{KDB_COLTYPE_UINT, -1, kKey, 32},
                           {KDB_COLTYPE_UINT, -1, Short("NOTE"), 8},
                           {KDB_COLTYPE_STRING, -1, kText, kTextBits},
                           {0, -1, 0xFFFFFFFFu, 0}};
    // Stays null until CreateTable fills it in. The loop below tests ok before it touches the
    // table, so a failed creation never leads to a call through the null pointer.
    Table* table = nullptr;
    // Counted from the array itself, so adding or removing an entry needs no other change here.
    constexpr size_t kRows = sizeof kEntries / sizeof kEntries[0];
    // The row count is cast to 16 bits for CreateTable, and a larger number would wrap silently:
    // 65536 rows would be asked for as 0. The assertion turns that into a compile error.
    static_assert(kRows <= 0xFFFF, "a table holds at most 65535 rows");
    // The table is created for exactly as many rows as there are entries, and the loop below
    // inserts one row for each. Any row added by other means has to be counted in kRows as well.
    bool ok = db->CreateTable(int(Short("STRS")), defs, uint16_t(kRows), &table) == KDB_ERROR_NONE;
    for (const Entry& entry : kEntries) {
        // Ends the loop both when the table was not created and when the previous insert failed,
        // so a partly filled table is never saved: Save below looks at the same flag.
        if (!ok) break;
        // Three literals for a table of three columns, but the third is the end mark, so just the
        // key and the text are given. NOTE is left out of the list. The braces zero the row first,
        // so no member holds a stray value from the stack.
        ColLiteral row[3] = {};
        row[0].mColRef = kKey;
        // The exclusive or flips the top bit of the hash: 0x12345678 becomes 0x92345678, and
        // 0x92345678 would become 0x12345678. Two different hashes therefore stay different keys.
        // The number has to be the one GetString arrives at for the same identifier, or the
        // read-back in main fails.
        row[0].mData.mUintData = DBoHashString(entry.id) ^ 0x80000000u;
        row[1].mColRef = kText;
        // The literal's data member is a pointer to non-const char, hence the cast. It points at a
        // string literal, so nothing may write through it.
        row[1].mData.mStringData = const_cast<char*>(entry.text);
        // The same end mark as in the column list. InsertRow gets no count either, and a further
        // value for NOTE would need a larger array with this mark moved to its last place.
        row[2].mColRef = 0xFFFFFFFFu;
        ok = table->InsertRow(row, nullptr) == KDB_ERROR_NONE;
    }
    // Save writes to memory through this object and not to a file, because main loads the image
    // and checks it before anything reaches the disk.
    RtamIoCallback out(RtamIoCallback::OUTPUT);
    // The order of the operands matters: after a failed insert the left side is false and Save is
    // not called at all.
    ok = ok && db->Save(&out) == KDB_ERROR_NONE;
    // The bytes are copied into the caller's vector here, because the buffer they come from is
    // released on the next line. Swapping the two steps would read freed memory.
    if (ok) image.assign(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
    // Tested apart from ok, so a buffer that a failing Save had already obtained is released too.
    // When Save never ran and there is no buffer, the null test skips the call.
    if (out.GetBuffer() != nullptr) RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
    // Reached on every path after a successful Create, whether or not the rows went in. The table
    // pointer belongs to this database and must not be used after this line.
    db->Destroy();
    return ok;
}

bool WriteFile(const std::string& path, const char* data, size_t size) {
    // Binary mode keeps the bytes as they are; in text mode Windows would put a carriage return
    // before every byte of value 10 and damage the database. Opening this way also empties an
    // existing file at once, and it does not create a missing directory: the open fails instead.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // With an element size of 1 the result counts bytes, so a short write shows as a smaller
    // number. A size of 0 gives 0 and counts as success, leaving an empty file.
    const bool ok = std::fwrite(data, 1, size, file) == size;
    // The close comes first in the condition so that it happens even after a short write; with ok
    // on the left the file would stay open in that case. Its result counts as well, because
    // buffered bytes may reach the disk only now and a full disk can show up here. A failed file
    // is left in place, not removed.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted. The exit codes tell a script what happened: 2 for wrong
    // usage, 1 when building, checking or writing failed, 0 when both files are written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: locsample DIR\n");
        return 2;
    }
    // Static, so that both allocators outlive every local of main, including the strings and the
    // localization object that use them. The second holds a pointer to the first and is made after
    // it; statics are destroyed in reverse order, so it is also gone before it.
    static qv::SystemAllocatorGeneric system;
    static qv::core::BasicStringCoreAllocator<char> strings(&system);
    // Has to come before the first default-made qv string, which is the one in the read-back loop
    // below.
    qv::core::String::SetDefaultAllocator(&strings);
    // Likewise set before the localization object and the database are created, so that neither
    // starts without this allocator.
    DBoManager_c::SetAllocator(&system);

    // The directory must exist already, as nothing here makes it. File names are added after a
    // slash: "out" gives "out/eng_us.db".
    const std::string dir = argv[1];
    // Declared outside the block because it is used again after the localization object is gone,
    // when the checked bytes are written out.
    std::vector<char> image;
    bool ok = false;
    {
        // The engine writes databases only while a manager is alive.
        LocalizationInterface_c loc;
        // Comes after loc is constructed for the reason given above: moved in front of the block,
        // BuildImage would run with no manager alive.
        ok = BuildImage(image);
        // Loads the image just built together with the description, as the library would at
        // start-up, so a mismatch between the two shows here and not in the game. Success is
        // exactly 1, not any nonzero value. The size leaves out the description's terminating
        // null. The image is not resized before ReleaseLocalization, so a pointer into it stays
        // valid while the texts are read.
        ok = ok && loc.InitLocalization(image.data(), unsigned(image.size()), kDescription,
                                        unsigned(sizeof kDescription - 1)) == 1;
        // Every text reads back whole (a longer one would be cut at the column's depth).
        for (const Entry& entry : kEntries) {
            // A new string for each entry: text left over from the previous lookup can never be
            // taken for the answer to this one.
            qv::core::String text;
            // Stops before any lookup if the build or the load failed, and otherwise after the
            // first entry that does not match, so at most one identifier is reported per run.
            if (!ok) break;
            // The text is looked at only when the lookup itself succeeded. Making a std::string of
            // the result compares the characters; comparing the two char pointers would compare
            // addresses and fail even for equal texts.
            ok = loc.GetString(&text, entry.id, LOCALIZATION_CASE_NONE) == 1 && std::string(text.c_str()) == entry.text;
            if (!ok) std::fprintf(stderr, "locsample: %s does not read back as \"%s\"\n", entry.id, entry.text);
        }
        // Runs on the failing paths too, since the loop is left with break and not with a return.
        // It stands inside the block because loc ends with it.
        loc.ReleaseLocalization();
    }
    // Also reached after a failed read-back, which has already named its entry, so that case
    // prints two lines. Returning here, before any file is opened, leaves an earlier pair of files
    // in the directory as it was.
    if (!ok) {
        std::fprintf(stderr, "locsample: could not build the string database\n");
        return 1;
    }
    // The database is written first, and if that fails the description is not attempted. If the
    // second write fails, the new eng_us.db stays on disk beside an incomplete, older or absent
    // description, so exit code 1 means the pair should not be relied on. As in the load above,
    // the description goes out without its terminating null, which does not belong in an XML file.
    if (!WriteFile(dir + "/eng_us.db", image.data(), image.size()) ||
        !WriteFile(dir + "/eng_us-meta.xml", kDescription, sizeof kDescription - 1)) {
        std::fprintf(stderr, "locsample: could not write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
