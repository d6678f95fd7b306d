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
 *   STANDING account
 *       an account the form made that earned its standing (match_results.h)
 *   OWNER account address
 *       the IPv4 address (dotted) an account last signed in from with its
 *       password: its owner's tries go first after a restart too
 * Names and personas keep the text rule of the wire (client_text.h), each
 * count stays within the server's bounds, and nothing comes twice (an
 * account's name or persona, an account's list, a board's persona, a
 * match's number, an account's owner or standing); anything else refuses the whole file, naming its line.
 * Pure functions; any thread.
 */
#ifndef PELLNET_SERVER_KEPT_DATA_H
#define PELLNET_SERVER_KEPT_DATA_H

#include <cstdint>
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
    std::map<std::string, uint32_t> owners;  // account -> address (network order)
    std::set<std::string> standing;          // accounts the form made that are established
};

// Bounds of what a file may hold, beyond which it is no file pelld wrote.
constexpr size_t kMaxKeptFileBytes = 256u << 20;
constexpr size_t kMaxKeptAccounts = 1u << 20;
constexpr size_t kMaxKeptListTags = 16;
constexpr size_t kMaxKeptListEntries = 100;
constexpr size_t kMaxKeptResults = 1u << 20;
constexpr size_t kMaxKeptMatches = 8192;
// Owners: one per account kept here or read from the accounts file.
constexpr size_t kMaxKeptOwners = 2 * kMaxKeptAccounts;
constexpr int32_t kMaxKeptCount = 1000000000;

std::string WriteKeptData(const KeptData& data);
// The data of `text`; false with `error` ("line N: why") when refused.
bool ParseKeptData(const std::string& text, KeptData* data, std::string* error);

}  // namespace pelld

#endif
