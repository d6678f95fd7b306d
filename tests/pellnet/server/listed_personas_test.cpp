// Expired personas leave every list a few accounts at a time: each list as
// it was at the expiry loses them, and what an owner lists afterwards stays.
#include "pellnet/server/listed_personas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelld::AccountLists;
using pelld::ListedPersonas;

using Lost = std::vector<std::string>;  // "account/tag" of each list that lost an entry

pelld::ListLost Recorder(Lost* lost) {
    return [lost](const std::string& account, const std::string& tag) { lost->push_back(account + "/" + tag); };
}

AccountLists Lobby() {
    AccountLists lists;
    for (char c = 'a'; c <= 'h'; ++c) {
        const std::string account(1, c);
        lists[account]["F"] = {"Cy", "fay", "Dee"};
        lists[account]["B"] = {"Gus"};
    }
    return lists;
}

TEST(ListedPersonas, EachListAsItWasLosesThePersonasAndWhatIsListedAfterStays) {
    AccountLists lists = Lobby();
    ListedPersonas listed;
    Lost lost;
    listed.Forget({"Fay"});
    listed.Walk(lists, 2, Recorder(&lost));  // a and b
    EXPECT_EQ(lost, (Lost{"a/F", "b/F"}));
    EXPECT_EQ(lists["a"]["F"], (std::vector<std::string>{"Cy", "Dee"}));
    EXPECT_EQ(lists["e"]["F"], (std::vector<std::string>{"Cy", "fay", "Dee"})) << "not walked yet";
    // The owner of e looks at its lists: walked first, then its own change stays.
    listed.CatchUp(lists, "e", Recorder(&lost));
    EXPECT_EQ(lists["e"]["F"], (std::vector<std::string>{"Cy", "Dee"}));
    lists["e"]["F"].push_back("Fay");  // the persona's new account, listed anew
    // So does a new account's list, made while the walk goes on.
    listed.CatchUp(lists, "ee", Recorder(&lost));
    lists["ee"]["F"] = {"Fay"};
    // A second expiry while the first walk goes on.
    listed.Forget({"Gus"});
    while (listed.Walking()) listed.Walk(lists, 3, Recorder(&lost));
    for (const auto& [account, tags] : lists) {
        SCOPED_TRACE(account);
        EXPECT_TRUE(account == "ee" || tags.at("B").empty());
        if (account == "e") EXPECT_EQ(tags.at("F"), (std::vector<std::string>{"Cy", "Dee", "Fay"}));
        else if (account == "ee") EXPECT_EQ(tags.at("F"), (std::vector<std::string>{"Fay"}));
        else EXPECT_EQ(tags.at("F"), (std::vector<std::string>{"Cy", "Dee"}));
    }
    // Each list lost each persona once: 8 F lists, 8 B lists.
    EXPECT_EQ(lost.size(), 16u);
}

TEST(ListedPersonas, AWalkGoesOnPastAccountsThatWentMeanwhile) {
    AccountLists lists = Lobby();
    ListedPersonas listed;
    Lost lost;
    listed.Forget({"DEE"});
    listed.Walk(lists, 3, Recorder(&lost));
    lists.erase("d");
    lists.erase("c");
    while (listed.Walking()) listed.Walk(lists, 1, Recorder(&lost));
    EXPECT_EQ(lost, (Lost{"a/F", "b/F", "c/F", "e/F", "f/F", "g/F", "h/F"}));
}

}  // namespace
