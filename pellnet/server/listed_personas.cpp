// Forgetting the personas of expired accounts; see listed_personas.h.
#include "pellnet/server/listed_personas.h"

#include <algorithm>

#include "pellnet/server/lobby_names.h"

namespace pelld {

void ListedPersonas::Forget(std::vector<std::string> personas) {
    // An empty batch is dropped, since its walk would pass over every account for nothing.
    if (!personas.empty()) m_Walks.push_back(Pending{std::move(personas), "", {}});
}

void ListedPersonas::Strip(AccountLists::value_type& account, const Pending& walk, const ListLost& lost) {
    const auto named = [&](const std::string& entry) {
        for (const std::string& persona : walk.personas)
            if (SameLobbyName(entry, persona)) return true;
        return false;
    };
    for (auto& [tag, list] : account.second) {
        // The names that stay keep their order; a list that loses its last one remains under its
        // tag, empty.
        const auto end = std::remove_if(list.begin(), list.end(), named);
        if (end == list.end()) continue;
        list.erase(end, list.end());
        lost(account.first, tag);
    }
}

void ListedPersonas::Walk(AccountLists& lists, size_t accounts, const ListLost& lost) {
    while (accounts > 0 && !m_Walks.empty()) {
        Pending& walk = m_Walks.front();
        // The place is kept as a name, not an iterator, so accounts may come or go between turns.
        auto it = lists.lower_bound(walk.next);
        // Skipped accounts use up the budget too. With accounts A, B, C and a budget of 2, one
        // turn stops with next at C; the following turn finishes C and has 1 left for the walk
        // queued behind.
        for (; it != lists.end() && accounts > 0; ++it, --accounts)
            if (walk.ahead.count(it->first) == 0) Strip(*it, walk, lost);
        if (it == lists.end()) {
            m_Walks.pop_front();
        } else {
            walk.next = it->first;
            // Names before next can go, because CatchUp's comparison with next already rules them
            // out.
            walk.ahead.erase(walk.ahead.begin(), walk.ahead.lower_bound(walk.next));
        }
    }
}

void ListedPersonas::CatchUp(AccountLists& lists, const std::string& account, const ListLost& lost) {
    // An account with no lists yet is walked too: what it lists from now on stays.
    const auto it = lists.find(account);
    for (Pending& walk : m_Walks)
        if (account >= walk.next && walk.ahead.insert(account).second && it != lists.end()) Strip(*it, walk, lost);
}

}  // namespace pelld
