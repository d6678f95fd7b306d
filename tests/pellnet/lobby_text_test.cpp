// The lobby's text helpers: persona comparison, Base64, the user record
// filled from a user text, and display lists sorted by a caller's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <vector>
#include <string>

#include "pellnet/displist.h"
#include "pellnet/lobbyapi.h"

namespace {

TEST(LobbyText, NameComparisonIgnoresAsciiCaseOnly) {
    EXPECT_EQ(LobbyNameCmp("Striker", "sTRIKER"), 0);
    EXPECT_LT(LobbyNameCmp("alpha", "Beta"), 0);
    EXPECT_GT(LobbyNameCmp("beta2", "BETA"), 0);
    EXPECT_NE(LobbyNameCmp("\xC9t\xE9", "\xE9t\xE9"), 0);  // bytes above ASCII are compared as they are
    EXPECT_LT(LobbyNameCmp(nullptr, "a"), 0);
    EXPECT_EQ(LobbyNameCmp(nullptr, nullptr), 0);
}

TEST(LobbyText, Base64OfADigestIsTwentyEightCharacters) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(LobbyBase64Encode(int32_t(c.in.size()), c.in.data(), out), int32_t(strlen(c.out)));
        EXPECT_STREQ(out, c.out);
    }
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i) digest[i] = uint8_t(i * 13);
    char text[32];
    EXPECT_EQ(LobbyBase64Encode(20, digest, text), 28);
}

TEST(LobbyText, UserRecordFieldsLandAtTheirOffsets) {
    LobbyUserT record;
    memset(&record, 0x5A, sizeof(record));
    ASSERT_EQ(LobbyApiExtractUserRecord(&record, "UID=77 ATTR=0x4000 PERS=KeeperKate LAT=45 RANK=3 "
                                                 "STAT=\"W=10 L=2\" GID=9 COLR=0x102030 FLAG=0x100"),
              0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    int32_t value;
    memcpy(&value, bytes + 0, 4);
    EXPECT_EQ(value, 77);
    memcpy(&value, bytes + 4, 4);
    EXPECT_EQ(value, 0x4000);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 8), "KeeperKate");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 24), "45");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 40), "W=10 L=2");
    memcpy(&value, bytes + 432, 4);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(bytes[440], 0x10);
    EXPECT_EQ(bytes[442], 0x30);
    memcpy(&value, bytes + 456, 4);
    EXPECT_EQ(value, 0x100);
    EXPECT_EQ(bytes[500], 0);  // the rest is zeroed, not left over

    // A persona longer than the field is cut and stays terminated.
    LobbyApiExtractUserRecord(&record, "PERS=ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(strlen(record.strPersona), size_t(LOBBYUSER_PERSONA_LEN - 1));
}

struct Entry {
    int32_t score;
    char name[16];
};

int32_t ByScore(void* pRule, int32_t bAscending, const void* a, const void* b) {
    ++*static_cast<int*>(pRule);
    const auto* x = static_cast<const Entry*>(a);
    const auto* y = static_cast<const Entry*>(b);
    const int32_t order = x->score - y->score;
    if (order != 0) return bAscending ? order : -order;
    return bAscending ? LobbyNameCmp(x->name, y->name) : LobbyNameCmp(y->name, x->name);
}

// Random adds, replacements, removals, clears and reads against a plain
// model: the key index and the display order with its closed-up places
// always agree with it, and records stay where they were while they live.
TEST(DispList, AnySequenceOfChangesAgreesWithAPlainModel) {
    DispListT* list = DispListCreate(sizeof(Entry));
    ASSERT_NE(list, nullptr);
    std::mt19937 random(83);
    std::map<int32_t, int32_t> scores;  // key -> score
    std::vector<int32_t> order;          // keys in display order
    std::map<int32_t, const Entry*> places;
    for (int step = 0; step < 20000; ++step) {
        const int32_t key = int32_t(random() % 600) - 300;  // negative keys and 0 too
        const int op = int(random() % 100);
        if (op < 55) {
            const Entry entry{int32_t(random() % 1000), "x"};
            DispListItemT* item = DispListSet(list, key, &entry);
            ASSERT_NE(item, nullptr);
            if (!scores.count(key)) {
                order.push_back(key);
                places[key] = static_cast<const Entry*>(DispListGet(list, item));
            }
            EXPECT_EQ(DispListGet(list, item), places[key]);
            scores[key] = entry.score;
        } else if (op < 90) {
            EXPECT_EQ(DispListDel(list, key), scores.erase(key) ? 1 : 0);
            order.erase(std::remove(order.begin(), order.end(), key), order.end());
            places.erase(key);
        } else if (op < 99) {
            ASSERT_EQ(DispListShown(list), int32_t(order.size()));
            const size_t i = order.empty() ? 0 : random() % order.size();
            if (!order.empty()) {
                EXPECT_EQ(DispListIndex(list, int32_t(i)), places[order[i]]);
            }
        } else if (step % 7 == 0) {
            DispListClear(list);
            scores.clear();
            order.clear();
            places.clear();
        }
        const DispListItemT* found = DispListFind(list, key);
        EXPECT_EQ(found != nullptr, scores.count(key) == 1);
        if (found) {
            EXPECT_EQ(static_cast<const Entry*>(DispListGet(list, const_cast<DispListItemT*>(found)))->score,
                      scores[key]);
        }
    }
    ASSERT_EQ(DispListShown(list), int32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(DispListIndex(list, int32_t(i)), places[order[i]]);
    EXPECT_EQ(HashNumFind(DispListHash(list), order.empty() ? 1 : order[0]) != nullptr, !order.empty());
    DispListDestroy(list);
}

TEST(DispList, OrdersByTheRecordedRuleAndKeepsRecordsByKey) {
    DispListT* list = DispListCreate(sizeof(Entry));
    ASSERT_NE(list, nullptr);
    const Entry entries[] = {{30, "cat"}, {10, "ann"}, {30, "Bob"}, {20, "dan"}};
    for (int32_t i = 0; i < 4; ++i) ASSERT_NE(DispListSet(list, 100 + i, &entries[i]), nullptr);
    const Entry* bob = static_cast<Entry*>(DispListGet(list, DispListFind(list, 102)));
    ASSERT_NE(bob, nullptr);

    int calls = 0;
    DispListSort(list, &calls, 0, ByScore);
    EXPECT_EQ(calls, 0);  // recording the rule does not sort
    EXPECT_EQ(DispListOrder(list), 4);
    EXPECT_GT(calls, 0);
    const char* descending[] = {"cat", "Bob", "dan", "ann"};
    for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(static_cast<Entry*>(DispListIndex(list, i))->name, descending[i]);
    EXPECT_EQ(DispListIndex(list, 4), nullptr);
    EXPECT_STREQ(bob->name, "Bob");  // records stay where they were

    const Entry better{5, "ann"};
    DispListSet(list, 101, &better);  // replaces, does not add
    EXPECT_EQ(DispListDel(list, 100), 1);
    EXPECT_EQ(DispListDel(list, 100), 0);
    DispListSort(list, &calls, 1, ByScore);
    EXPECT_EQ(DispListOrder(list), 3);
    EXPECT_EQ(static_cast<Entry*>(DispListIndex(list, 0))->score, 5);
    EXPECT_EQ(DispListFind(list, 100), nullptr);
    DispListDestroy(list);
}

}  // namespace
