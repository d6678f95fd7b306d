// The room family of pellnet: the entry check, reading room texts, and the
// room list, current room and room users of two clients of a real server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pellnet/netconn.h"
#include "pellnet/roomapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::PumpUntil;

// A requirement as a room stores it.
int32_t Need(int32_t value, int32_t mode) { return value << 2 | mode; }

// Need keeps the mode in the low two bits: Need(5, 1) is 5 << 2 | 1 = 21. With mode 1 a user's 5
// passes and 6 fails, with modes 0 and 2 a 4 fails, and mode 3 admits 0 against 9. A plain 0 is
// value 0 in mode 0, which still refuses -1.
TEST(RoomEntry, EachValueIsComparedTheWayTheRoomSays) {
    struct Case {
        int32_t requirement;
        int32_t user;
        bool admitted;
    };
    const Case cases[] = {
        {Need(5, 0), 5, true},  {Need(5, 0), 4, false}, {Need(5, 1), 5, true}, {Need(5, 1), 6, false},
        {Need(5, 2), 5, true},  {Need(5, 2), 4, false}, {Need(9, 3), 0, true}, {0, 0, true},
        {0, -1, false},
    };
    for (const Case& c : cases) {
        LobbyRoomEntryT room = {}, user = {};
        // Three is the smallest count that reaches index 2. The two values before it are 0 on both
        // sides and pass, so a refusal has to name index 2.
        room.iCount = 3;
        room.aValues[2] = c.requirement;
        user.aValues[2] = c.user;
        // No index can be 99, so a 2 afterwards was written by the call.
        int32_t failed = 99;
        EXPECT_EQ(LobbyApiCheckRoomEntry(&room, &user, &failed) != 0, c.admitted) << c.requirement << " " << c.user;
        if (!c.admitted) {
            EXPECT_EQ(failed, 2);
        }
    }
}

TEST(RoomEntry, MissingFlagsFailAsAWholeAndOnlyCountedValuesMatter) {
    LobbyRoomEntryT room = {}, user = {};
    room.uFlags = 0x40;
    int32_t failed = 0;
    EXPECT_EQ(LobbyApiCheckRoomEntry(&room, &user, &failed), 0);
    // Missing flags are reported as -1, which cannot be mistaken for the index of a value.
    EXPECT_EQ(failed, -1);
    // 0x41 holds the required 0x40 and one bit more; extra flags do not keep a user out.
    user.uFlags = 0x41;
    EXPECT_NE(LobbyApiCheckRoomEntry(&room, &user, &failed), 0);
    room.aValues[7] = Need(100, 0);  // beyond the count: ignored
    room.iCount = 99;                // an oversized count reads only eight values
    EXPECT_EQ(LobbyApiCheckRoomEntry(&room, &user, &failed), 0);
    // The user's value at index 7 is 0, below the 100 asked for, so the refusal comes from the
    // last of the eight values.
    EXPECT_EQ(failed, 7);
    EXPECT_EQ(LobbyApiCheckRoomEntry(nullptr, &user, &failed), 0);
}

TEST(RoomText, FieldsAreCutToTheirRecordAndBadTextsRefused) {
    const std::string longName(100, 'n');
    const std::string text = "IDENT=4 CAT=2 FLAGS=0x00010080 CAP=9 POP=3 POP2=1 NAME=" + longName +
                             " HOST=someone-with-a-long-name DESC=\"two words\" CRIT=64,0,2,7,9";
    // Left uninitialised on purpose of the checks: what they read has to come from the extraction.
    LobbyRoomT room;
    ASSERT_EQ(LobbyRoomlistExtractRoom(&room, text.c_str()), 0);
    EXPECT_EQ(room.iIdent, 4);
    EXPECT_EQ(room.iCategory, 2);
    EXPECT_EQ(room.uFlags, 0x10080u);
    EXPECT_EQ(room.iPopulation - room.iPopulation2, 2);
    // The name of 100 characters fills the record up to its last byte, which stays for the
    // terminator.
    EXPECT_EQ(strlen(room.strName), sizeof room.strName - 1);
    EXPECT_EQ(strlen(room.strHost), sizeof room.strHost - 1);
    EXPECT_STREQ(room.strDesc, "two words");
    EXPECT_EQ(room.Entry.uFlags, 64u);
    // The two numbers at the end of CRIT, 7 and 9, are the values, so aValues[1] is 9; the leading
    // 64 went into the flags.
    EXPECT_EQ(room.Entry.iCount, 2);
    EXPECT_EQ(room.Entry.aValues[1], 9);

    // A room needs a positive IDENT: missing, zero and negative ones are all refused.
    for (const char* bad : {"", "NAME=x", "IDENT=0 NAME=x", "IDENT=-3"})
        EXPECT_EQ(LobbyRoomlistExtractRoom(&room, bad), -1) << bad;
    ASSERT_EQ(LobbyRoomlistExtractRoom(&room, "IDENT=1 CRIT=0,0,50"), 0);
    // No values follow the 50, so the count is 0 and not 50.
    EXPECT_EQ(room.Entry.iCount, 0);
    EXPECT_EQ(LobbyRoomlistExtractRoom(nullptr, "IDENT=1"), -1);

    LobbyCategoryT category;
    ASSERT_EQ(LobbyRoomlistExtractCategory(&category, "NAME=Countries PREF=CNT RES3=~a|b.png"), 0);
    EXPECT_STREQ(category.strPrefix, "CNT");
    EXPECT_STREQ(category.strRes[3], "~a|b.png");
    // The record was not cleared by the test, so an empty text here shows that the call also sets
    // fields the text leaves out.
    EXPECT_STREQ(category.strRes[0], "");
}

// Gives each test its own running server with Alice and Bob logged in. The accounts must exist
// before the logins, and a failed assertion in SetUp keeps the test body from running.
class RoomServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "a-pw", "Alice"));
        ASSERT_TRUE(server.AddAccount("bob", "b-pw", "Bob"));
        ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "a-pw"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "b-pw"));
    }
    struct Reply {
        bool done = false;
        int32_t code = -1;
        std::string body;
    };
    // Turns an asynchronous request into a plain call: the callback fills the local reply through
    // its context pointer while PumpUntil keeps things moving. If no reply comes, the expectation
    // fails and the code is still -1.
    Reply Ask(pellnet::testing::TestClient& client, uint32_t command, const char* text) {
        Reply reply;
        LobbyApiRequestCB(
            client.Lobby(), command, text,
            [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                auto* r = static_cast<Reply*>(c);
                r->done = true;
                r->code = m->iCode;
                // Copies the text into the reply, so it can be read after the callback has
                // returned.
                r->body = m->pData;
            },
            &reply);
        EXPECT_TRUE(PumpUntil([&] { return reply.done; }));
        return reply;
    }
    std::string Room(pellnet::testing::TestClient& client) {
        // Zeroed first, so that a client without a room yields an empty name.
        LobbyRoomStatusT status = {};
        LobbyApiStatus(client.Lobby(), PELL_FOURCC('r', 'o', 'o', 'm'), &status, sizeof status);
        return status.strName;
    }

    // Declared before the clients, so it is destroyed after them.
    pellnet::testing::TestServer server;
    pellnet::testing::TestClient alice, bob;
};

constexpr uint32_t kSele = PELL_FOURCC('s', 'e', 'l', 'e');
constexpr uint32_t kCreate = PELL_FOURCC('r', 'c', 'r', 'e');
constexpr uint32_t kMove = PELL_FOURCC('m', 'o', 'v', 'e');

// Bob follows the room list and Alice the users of her room, so each step is checked from the side
// that did not cause it. Such checks pump until the news arrives, since a reply to one client says
// nothing about what the other has received.
TEST_F(RoomServerTest, TwoUsersMeetInARoomThatGoesWithTheLastOfThem) {
    int changes = 0;
    LobbyRoomlistRefT* rooms = LobbyRoomlistCreate(
        bob.Lobby(), [](LobbyRoomlistRefT*, void* c) { ++*static_cast<int*>(c); }, &changes);
    ASSERT_NE(rooms, nullptr);
    int userChanges = 0;
    DispListT* users = LobbyApiListAlloc(
        alice.Lobby(), LOBBYAPI_LIST_USERS, [](LobbyApiRefT*, int32_t, DispListT*, void* c) { ++*static_cast<int*>(c); },
        &userChanges);
    ASSERT_NE(users, nullptr);
    // A handle has one user list at a time; asking for a second gives null.
    EXPECT_EQ(LobbyApiListAlloc(alice.Lobby(), LOBBYAPI_LIST_USERS, nullptr, nullptr), nullptr);
    EXPECT_EQ(Ask(bob, kSele, "ROOMS=1").code, 0);
    EXPECT_EQ(LobbyRoomlistStatus(rooms, PELL_FOURCC('r', 'o', 'o', 'm')), 1);  // PUB.Main

    const Reply created = Ask(alice, kCreate, "NAME=USR.Den PASS=secret CAP=2");
    ASSERT_EQ(created.code, 0);
    const int32_t id = TagFieldGetNumber(TagFieldFind(created.body.c_str(), "IDENT"), 0);
    EXPECT_EQ(Room(alice), "USR.Den");
    ASSERT_TRUE(PumpUntil([&] { return LobbyRoomlistLookupRoomName(rooms, "USR.Den", nullptr) >= 0; }));
    // Finds the record by the identifier from Alice's reply. It is read only before the next Ask,
    // whose pumping may change the list.
    const LobbyRoomT* room = static_cast<const LobbyRoomT*>(
        DispListGet(LobbyRoomlistHandle(rooms), LobbyApiListFindByKey(bob.Lobby(), LOBBYAPI_LIST_ROOMS, id)));
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->strHost, "Alice");
    EXPECT_EQ(room->uFlags & LOBBYROOM_FLAG_LOCKED, uint32_t(LOBBYROOM_FLAG_LOCKED));
    EXPECT_EQ(room->iCategory, 1);  // the "USR" category

    // A refusal carries a four-character code as its number; here the wrong password gives 'pass'.
    EXPECT_EQ(Ask(bob, kMove, "NAME=USR.Den PASS=wrong").code, int32_t(PELL_FOURCC('p', 'a', 's', 's')));
    EXPECT_EQ(Ask(bob, kMove, "NAME=USR.Den PASS=secret").code, 0);
    EXPECT_EQ(Room(bob), "USR.Den");
    ASSERT_TRUE(PumpUntil([&] { return DispListShown(users) == 2; }));
    EXPECT_GT(userChanges, 0);
    EXPECT_EQ(Ask(alice, kMove, "IDENT=999").code, int32_t(PELL_FOURCC('u', 'r', 'o', 'm')));

    // A full room refuses a third.
    pellnet::testing::TestClient carol;
    ASSERT_TRUE(server.AddAccount("carol", "c-pw", "Carol"));
    ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "c-pw"));
    // Carol has the right password, but CAP=2 is used up by Alice and Bob.
    EXPECT_EQ(Ask(carol, kMove, "NAME=USR.Den PASS=secret").code, int32_t(PELL_FOURCC('f', 'u', 'l', 'l')));

    // Bob leaves: Alice sees one user; Alice leaves: the room goes.
    EXPECT_EQ(Ask(bob, kMove, "IDENT=0").code, 0);
    EXPECT_EQ(Room(bob), "");
    ASSERT_TRUE(PumpUntil([&] { return DispListShown(users) == 1; }));
    EXPECT_EQ(Ask(alice, kMove, "IDENT=0").code, 0);
    // Alice is in no room by now, so leaving again is an error and not a silent success.
    EXPECT_EQ(Ask(alice, kMove, "IDENT=0").code, int32_t(PELL_FOURCC('u', 'u', 's', 'r')));
    ASSERT_TRUE(PumpUntil([&] { return LobbyRoomlistLookupRoomName(rooms, "USR.Den", nullptr) < 0; }));
    EXPECT_EQ(DispListShown(users), 0);

    LobbyApiListFree(alice.Lobby(), LOBBYAPI_LIST_USERS, users);
    LobbyRoomlistDestroy(rooms);
    // Without a list the handle knows no room.
    EXPECT_EQ(Room(alice), "");
}

TEST_F(RoomServerTest, TheCategoriesComeWithTheDownloadAndPasswordsNeverLeaveTheServer) {
    LobbyRoomlistRefT* rooms = LobbyRoomlistCreate(alice.Lobby(), nullptr, nullptr);
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(Ask(alice, kSele, "ROOMS=1").code, 0);
    // Stays negative until the callback stores a result, which is what the wait below looks for.
    int32_t status = -1;
    ASSERT_EQ(LobbyRoomlistDownload(rooms, [](LobbyRoomlistRefT*, int32_t s, void* c) { *static_cast<int32_t*>(c) = s; },
                                    &status),
              LOBBYROOMLIST_ERR_NONE);
    // Nothing has been pumped since the first download began, so it is still running and a second
    // is refused.
    EXPECT_EQ(LobbyRoomlistDownload(rooms, nullptr, nullptr), LOBBYROOMLIST_ERR_BUSY);
    ASSERT_TRUE(PumpUntil([&] { return status >= 0; }));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(LobbyRoomlistStatus(rooms, PELL_FOURCC('c', 'a', 't', 's')), 2);
    LobbyCategoryT category;
    ASSERT_EQ(LobbyRoomlistCategory(rooms, 1, &category), 0);
    EXPECT_STREQ(category.strPrefix, "USR");
    // Two categories have the indices 0 and 1, so 2 is the first past the end.
    EXPECT_EQ(LobbyRoomlistCategory(rooms, 2, &category), LOBBYROOMLIST_ERR_NOTFOUND);

    // Bob watches the raw pushes: a room's text never carries its password.
    std::string pushed;
    LobbyApiSetCallback(
        bob.Lobby(), LOBBYAPI_KIND_ALL,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('+', 'r', 'o', 'm')) *static_cast<std::string*>(c) += m->pData;
        },
        &pushed);
    // Bob has to select rooms before Alice creates one, or he would have no push to inspect.
    EXPECT_EQ(Ask(bob, kSele, "ROOMS=1").code, 0);
    EXPECT_EQ(Ask(alice, kCreate, "NAME=USR.Vault PASS=hunter2").code, 0);
    // Waiting for the room's name first gives the next two checks their meaning: in an empty text
    // the password would be missing anyway.
    ASSERT_TRUE(PumpUntil([&] { return pushed.find("USR.Vault") != std::string::npos; }));
    EXPECT_EQ(pushed.find("hunter2"), std::string::npos);
    EXPECT_EQ(pushed.find("PASS"), std::string::npos);
    LobbyRoomlistDestroy(rooms);
}

}  // namespace
