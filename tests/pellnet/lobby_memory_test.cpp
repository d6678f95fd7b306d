// Handles of the lobby families come from the heap of the memory group
// current when they are created, and go back there whatever group is
// current when they are destroyed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pellnet/displist.h"
#include "pellnet/gamemanager.h"
#include "pellnet/lobbylogin.h"
#include "pellnet/memgroup.h"

namespace {

constexpr uint32_t kPer = PELL_FOURCC('m', 'p', 'e', 'r');

void* HeapAlloc(void*, size_t size, uint32_t) { return std::malloc(size); }
void HeapFree(void*, void* block, uint32_t) { std::free(block); }

TEST(LobbyMemory, HandlesAreChargedToTheGroupTheyWereCreatedIn) {
    ASSERT_EQ(PellMemGroupRegister(kPer, HeapAlloc, HeapFree, nullptr), 0);
    PellMemGroupEnter(kPer);
    LobbyApiRefT* lobby = LobbyApiCreate("VERS=1", nullptr, nullptr, nullptr);
    LobbyLoginRefT* login = LobbyLoginCreate(lobby, nullptr);
    GameManagerRefT* games = GameManagerCreate(lobby);
    DispListT* list = DispListCreate(16);
    PellMemGroupLeave();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(games, nullptr);
    ASSERT_NE(list, nullptr);

    int32_t blocks = 0;
    int64_t bytes = 0;
    ASSERT_EQ(PellMemGroupUsage(kPer, &blocks, &bytes), 0);
    EXPECT_EQ(blocks, 5);  // the lobby's handle and its list of users, the login, the game manager, the list
    EXPECT_GE(bytes, int64_t(LOBBYUSER_SIZE));

    DispListDestroy(list);
    GameManagerDestroy(games);
    LobbyLoginDestroy(login);
    LobbyApiDestroy(lobby);
    ASSERT_EQ(PellMemGroupUsage(kPer, &blocks, &bytes), 0);
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(PellMemGroupRegister(kPer, nullptr, nullptr, nullptr), 0);
}

}  // namespace
