// The play record from game texts, hostile ones included: every field stays
// inside its own bytes and the player count inside the table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"

namespace {

TEST(PlayRecord, ReadsTheGameAndItsPlayersByField) {
    const char* text =
        "IDENT=7 NAME=\"Cup final\" HOST=Ann OWNER=Bob ROOM=3 SESS=s-7 PARAMS=\"GS=1,2 GUESTS=1\" "
        "SYSFLAGS=0x00041000 MINSIZE=2 MAXSIZE=4 WORD=9 WHEN=1234 AUTH=tok COUNT=2 PRIV=1 "
        "PERS_0=Ann PORT_0=5000 ADDR_0=0x7f000001 PPRM_0=O_RTP=1 PERS_1=Bob PORT_1=5001 ETXT_1=hello PW0_1=42";
    LobbyApiPlayT record;
    ASSERT_EQ(LobbyApiExtractPlayRecord(&record, text), 0);
    EXPECT_EQ(record.iIdent, 7);
    EXPECT_STREQ(record.strName, "Cup final");
    EXPECT_STREQ(record.strHost, "Ann");
    EXPECT_STREQ(record.strOwner, "Bob");
    EXPECT_EQ(record.iRoom, 3);
    EXPECT_STREQ(record.strSession, "s-7");
    EXPECT_STREQ(record.strParams, "GS=1,2 GUESTS=1");
    EXPECT_EQ(record.uSysflags, 0x41000u);
    EXPECT_EQ(record.iMinsize, 2);
    EXPECT_EQ(record.iMaxsize, 4);
    EXPECT_EQ(record.iRecordWord, 9);
    EXPECT_EQ(record.uWhen, 1234u);
    EXPECT_STREQ(record.strAuth, "tok");
    EXPECT_EQ(record.iCount, 2);
    EXPECT_EQ(record.iPrivSlots, 1);
    EXPECT_STREQ(record.Players[0].strPers, "Ann");
    EXPECT_EQ(record.Players[0].iGamePort, 5000);
    EXPECT_EQ(record.Players[0].uAddress, 0x7f000001u);
    EXPECT_STREQ(record.Players[0].strParams, "O_RTP=1");
    EXPECT_STREQ(record.Players[1].strEntryText, "hello");
    EXPECT_EQ(record.Players[1].iWord0, 42);
}

// The players' count is at most what the record holds and the players that
// came, not the record's other fields.
TEST(PlayRecord, CountsOutsideTheTableAreLimited) {
    struct Case {
        const char* count;
        int32_t players;  // whose fields follow
        int32_t expected;
    } cases[] = {{"-5", 2, 0},          {"0", 2, 0},  {"32", 32, 32}, {"33", 33, 32},
                 {"2147483647", 40, 32}, {"junk", 2, 0}, {"4294967297", 40, 32}, {"5", 1, 1}};
    for (const Case& c : cases) {
        std::string text = std::string("IDENT=1 COUNT=") + c.count;
        for (int32_t i = 0; i < c.players; ++i) text += " PERS_" + std::to_string(i) + "=p";
        LobbyApiPlayT record;
        ASSERT_EQ(LobbyApiExtractPlayRecord(&record, text.c_str()), 0);
        EXPECT_EQ(record.iCount, c.expected) << c.count;
    }
}

TEST(PlayRecord, LongValuesAreCutInsideTheirFields) {
    char text[4096] = {};
    const std::string longName(500, 'n');
    TagFieldSetString(text, sizeof(text), "NAME", longName.c_str());
    TagFieldSetString(text, sizeof(text), "HOST", longName.c_str());
    TagFieldSetString(text, sizeof(text), "PERS_0", longName.c_str());
    TagFieldSetString(text, sizeof(text), "PPRM_0", longName.c_str());
    TagFieldSetNumber(text, sizeof(text), "COUNT", 1);
    TagFieldSetNumber(text, sizeof(text), "MAXSIZE", 1000);
    TagFieldSetNumber(text, sizeof(text), "ROOM", 77);
    LobbyApiPlayT record;
    ASSERT_EQ(LobbyApiExtractPlayRecord(&record, text), 0);
    EXPECT_EQ(strlen(record.strName), sizeof(record.strName) - 1);
    EXPECT_EQ(strlen(record.strHost), sizeof(record.strHost) - 1);
    EXPECT_EQ(strlen(record.Players[0].strPers), sizeof(record.Players[0].strPers) - 1);
    EXPECT_EQ(strlen(record.Players[0].strParams), sizeof(record.Players[0].strParams) - 1);
    EXPECT_EQ(record.iMaxsize, LOBBYAPI_MAX_PLAYERS);  // a game holds no more
    EXPECT_EQ(record.iRoom, 77);      // the fields after a cut one are intact
}

TEST(PlayRecord, NullArgumentsAreRefused) {
    LobbyApiPlayT record;
    memset(&record, 0x5A, sizeof(record));
    EXPECT_EQ(LobbyApiExtractPlayRecord(&record, nullptr), -1);
    EXPECT_EQ(record.iIdent, 0);  // zeroed all the same
    EXPECT_EQ(LobbyApiExtractPlayRecord(nullptr, "IDENT=1"), -1);
}

}  // namespace
