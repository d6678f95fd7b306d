// The lobby logger's queue and snapshots (hostile snapshots included); its
// sending is tested against the server in tests/pellnet/lobby.
#include "pellnet/lobbylogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kModule = PELL_FOURCC('Q', 'U', 'I', 'B');

std::string Text(const LobbyLoggerEntryT& e) { return std::string(e.strText, strnlen(e.strText, 16)); }

TEST(LobbyLogger, AFullQueueDropsItsOldestEventAndSaysSo) {
    LobbyLoggerRefT* logger = LobbyLoggerCreate(2, 0);
    ASSERT_NE(logger, nullptr);
    int full = 0;
    LobbyLoggerSetCallback(logger, LOBBYLOGGER_CB_BUFFERFULL, [](LobbyLoggerRefT*, int32_t, void* n) { ++*static_cast<int*>(n); }, &full);
    LobbyLoggerEvent(logger, kModule, 1, "one");
    LobbyLoggerEvent(logger, kModule, 2, "two");
    LobbyLoggerEvent(logger, kModule, 3, "three-is-longer-than-sixteen");
    EXPECT_EQ(full, 1);
    EXPECT_EQ(LobbyLoggerStatus(logger, PELL_FOURCC('n', 'u', 'm', 'e'), nullptr, 0), 2);
    LobbyLoggerEntryT e;
    ASSERT_NE(LobbyLoggerPopBack(logger, &e), nullptr);
    EXPECT_EQ(Text(e), "three-is-longer-");
    ASSERT_NE(LobbyLoggerPopBack(logger, &e), nullptr);
    EXPECT_EQ(Text(e), "two");
    EXPECT_EQ(LobbyLoggerPopBack(logger, &e), nullptr);
    LobbyLoggerDestroy(logger);
}

TEST(LobbyLogger, PushFrontPutsEventsBeforeTheOldest) {
    LobbyLoggerRefT* logger = LobbyLoggerCreate(3, 0);
    LobbyLoggerEvent(logger, kModule, 1, "new");
    LobbyLoggerEntryT old{};
    old.uModule = kModule;
    strcpy(old.strText, "old");
    EXPECT_EQ(LobbyLoggerPushFront(logger, &old), 0);
    EXPECT_EQ(LobbyLoggerPushFront(logger, &old), 0);
    EXPECT_EQ(LobbyLoggerPushFront(logger, &old), LOBBYLOGGER_ERR_FULL);
    std::vector<uint8_t> snapshot(LobbyLoggerStatus(logger, PELL_FOURCC('s', 's', 'i', 'z'), nullptr, 0));
    ASSERT_EQ(LobbyLoggerSnapshotSave(logger, snapshot.data(), int32_t(snapshot.size())), 12 + 3 * 24);
    EXPECT_EQ(memcmp(snapshot.data() + 12 + 2 * 24 + 8, "new", 3), 0);
    LobbyLoggerDestroy(logger);
}

TEST(LobbyLogger, SnapshotsRoundTripAndKeepTheNewestThatFit) {
    LobbyLoggerRefT* source = LobbyLoggerCreate(4, 0);
    for (const char* t : {"a", "b", "c"}) LobbyLoggerEvent(source, kModule, 7, t);
    uint8_t snapshot[12 + 4 * 24];
    const int32_t size = LobbyLoggerSnapshotSave(source, snapshot, sizeof snapshot);
    ASSERT_EQ(size, 12 + 3 * 24);
    EXPECT_EQ(LobbyLoggerSnapshotSize(snapshot, size), 3);

    LobbyLoggerRefT* small = LobbyLoggerCreate(2, 0);
    EXPECT_EQ(LobbyLoggerSnapshotLoad(small, snapshot, size), 2);
    LobbyLoggerEntryT e;
    LobbyLoggerPopBack(small, &e);
    EXPECT_EQ(Text(e), "c");
    EXPECT_EQ(e.uModule, kModule);
    EXPECT_EQ(e.uGroup, 7u);
    LobbyLoggerPopBack(small, &e);
    EXPECT_EQ(Text(e), "b");

    uint8_t tiny[8];
    EXPECT_EQ(LobbyLoggerSnapshotSave(source, tiny, sizeof tiny), 0);
    LobbyLoggerDestroy(source);
    LobbyLoggerDestroy(small);
}

TEST(LobbyLogger, HostileSnapshotsAreRefused) {
    uint8_t good[12 + 24] = {'L', 'L', 'O', 'G', 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(LobbyLoggerSnapshotSize(good, sizeof good), 1);
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        int32_t size;
    };
    for (Case c : {Case{"magic", 0, 'X', 36}, Case{"version", 7, 2, 36}, Case{"count beyond the data", 11, 2, 36},
                   Case{"huge count", 8, 0xFF, 36}, Case{"truncated", 0, 'L', 35}, Case{"header only", 0, 'L', 12}}) {
        uint8_t copy[sizeof good];
        memcpy(copy, good, sizeof good);
        copy[c.offset] = c.value;
        EXPECT_EQ(LobbyLoggerSnapshotSize(copy, c.size), 0) << c.what;
        LobbyLoggerRefT* logger = LobbyLoggerCreate(4, 0);
        EXPECT_EQ(LobbyLoggerSnapshotLoad(logger, copy, c.size), 0) << c.what;
        LobbyLoggerDestroy(logger);
    }
    EXPECT_EQ(LobbyLoggerSnapshotSize(nullptr, 36), 0);
    EXPECT_EQ(LobbyLoggerCreate(0, 0), nullptr);
}

TEST(LobbyLogger, StatusWithoutALobby) {
    LobbyLoggerRefT* logger = LobbyLoggerCreate(5, 0);
    char locale[3];
    EXPECT_EQ(LobbyLoggerStatus(logger, PELL_FOURCC('l', 'o', 'c', 'l'), locale, sizeof locale), -1);
    EXPECT_EQ(LobbyLoggerStatus(logger, PELL_FOURCC('c', 't', 'r', 'y'), nullptr, 0), 0);
    EXPECT_EQ(LobbyLoggerStatus(logger, PELL_FOURCC('m', 'a', 'x', 'e'), nullptr, 0), 5);
    EXPECT_EQ(LobbyLoggerConnect(logger, nullptr), 0);
    EXPECT_EQ(LobbyLoggerControl(logger, PELL_FOURCC('h', 'a', 'l', 't'), 1, 0), 0);
    EXPECT_EQ(LobbyLoggerStatus(logger, PELL_FOURCC('h', 'a', 'l', 't'), nullptr, 0), 1);
    LobbyLoggerDestroy(logger);
}

}  // namespace
