/*
 * What pelld keeps in its data folder across restarts, and the file it
 * keeps it in. The file is outside data when it is read back: a text of
 * lines, the first "PELLD DATA 1 ROUNDS n" (the password hash rounds its
 * hashes were made with), then one record a line, fields separated by one
 * blank, none empty:
 *   ACCOUNT name persona salt hash madeUnusedMs
 *       an account the sign-in's form made (salt 32 and hash 64 lower-case
 *       hex digits, as account_store.h makes them; never a password);
 *       madeUnusedMs 0, or when it was made while nobody signed into it
 *   LIST account tag persona,persona,...
 *       an account's list (friends, blocked ...), in its order
 *   RESULT persona won lost drawn
 *       a line of the results board, in the board's order
 *   MATCH number when host account0 account1 removed0 removed1 report0 report1
 *       a match awaiting its report; a report is "-" or
 *       "score0,score1,vanished0,vanished1,league" with league "-" or hex
 *   NEXTMATCH number
 *       at most once: every match number given before the file was
 *       written lies below it, so that numbers go on past it should the
 *       file of match numbers be lost
 *   STANDING account
 *       an account the form made that earned its standing (match_results.h)
 *   OWNER account address
 *       the IPv4 address (dotted) an account last signed in from with its
 *       password: its owner's tries go first after a restart too
 * Each value keeps the rule of the request that brought it in
 * (kept_values.h: names, personas, list tags, lists), and nothing comes
 * twice (an account's name or persona, an account's list, a board's
 * persona, a match's number, an account's owner or standing); anything
 * else refuses the whole file, naming its line. A file holds as many records as the server held: the counts
 * pelld bounds (lists of an account, entries of a list) are bounded here
 * by the same constants, and what it does not bound (accounts, the board's
 * lines, matches, the file's size) is not bounded here either, so that
 * whatever a run wrote its next start reads.
 * Pure functions; any thread.
 */
#ifndef PELLNET_SERVER_KEPT_DATA_H
#define PELLNET_SERVER_KEPT_DATA_H

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pellnet/server/account_store.h"
#include "pellnet/server/match_results.h"
#include "pellnet/server/ranking_service.h"

namespace pelld {

struct KeptMatch {
    uint64_t number = 0;
    uint32_t when = 0;
    std::string host;         // the account that started it
    std::string accounts[2];  // its players' accounts, in the game's order
    bool removed[2] = {};
    MatchReport reports[2];
};

struct KeptData {
    int32_t rounds = 0;  // of the password hashes
    std::vector<Account> accounts;  // name, persona, salt, hash and madeUnusedMs
    std::map<std::string, std::map<std::string, std::vector<std::string>>> lists;  // account -> tag -> personas
    std::vector<ResultRow> results;
    std::vector<KeptMatch> matches;
    uint64_t nextMatch = 0;  // 0: none kept
    std::map<std::string, uint32_t> owners;  // account -> address (network order)
    std::set<std::string> standing;          // accounts the form made that are established
};

// Each record as a line of the file (with its line end): the file is the
// header and these, in this order (EachKeptLine).
std::string KeptHeaderLine(int32_t rounds);
std::string KeptAccountLine(const Account& account);
std::string KeptListLine(const std::string& account, const std::string& tag, const std::vector<std::string>& personas);
std::string KeptResultLine(const ResultRow& row);
std::string KeptMatchLine(const KeptMatch& match);
std::string KeptNextMatchLine(uint64_t next);
std::string KeptStandingLine(const std::string& account);
std::string KeptOwnerLine(const std::string& account, uint32_t address);

// Every line of the file of `data`, in the file's order, handed to `take`.
void EachKeptLine(const KeptData& data, const std::function<void(const std::string& line)>& take);
std::string WriteKeptData(const KeptData& data);
// The data of `text`; false with `error` ("line N: why") when refused.
bool ParseKeptData(const std::string& text, KeptData* data, std::string* error);

}  // namespace pelld

#endif
