/*
 * The personas of expired accounts leave every list that named them, a few
 * accounts' lists each turn of the loop, so that no turn walks every list
 * of a large lobby. A walk takes the lists as they were when the accounts
 * expired: an account whose lists are read or changed before the walk
 * reaches them is walked first (CatchUp), and not again, so that a persona
 * its owner lists anew (the persona taken by a new account) stays. Server
 * thread only.
 */
#ifndef PELLNET_SERVER_LISTED_PERSONAS_H
#define PELLNET_SERVER_LISTED_PERSONAS_H

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pelld {

// Every account's lists: account -> list tag -> personas.
using AccountLists = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
// Told of each list that lost an entry: its account and tag.
using ListLost = std::function<void(const std::string& account, const std::string& tag)>;

class ListedPersonas {
public:
    // The personas (as the lobby compares them) are to leave every list.
    void Forget(std::vector<std::string> personas);
    // Walks the lists of at most `accounts` accounts further.
    void Walk(AccountLists& lists, size_t accounts, const ListLost& lost);
    // Walks the account's lists now, for every walk that has not reached them.
    void CatchUp(AccountLists& lists, const std::string& account, const ListLost& lost);
    bool Walking() const { return !m_Walks.empty(); }

private:
    struct Pending {
        std::vector<std::string> personas;
        std::string next;             // the first account not walked yet, in the lists' order
        std::set<std::string> ahead;  // accounts past `next` walked already (CatchUp)
    };
    static void Strip(AccountLists::value_type& account, const Pending& walk, const ListLost& lost);

    std::deque<Pending> m_Walks;
};

}  // namespace pelld

#endif
