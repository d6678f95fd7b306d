// pelld's data file read back as outside data: what it wrote comes back the
// same, and a file of any other shape is refused whole, naming its line.
#include "pellnet/server/kept_data.h"
#include "pellnet/server/kept_values.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace {

using pelld::KeptData;
using pelld::ParseKeptData;
using pelld::WriteKeptData;

// Runs the reader and writer of the data file against each other through literal texts and an
// in-memory KeptData. The first test parses one text holding the record kinds, checks chosen
// fields and writes it back byte for byte. The second feeds a table of malformed texts and checks
// the line number that begins each error. The last goes the other way, building data at the
// limits, writing it and reading it back. The constants below are the valid pieces the texts are
// built from, so a refusal comes from the one thing a case changes.
const std::string kSalt(32, 'a');
// Salt and hash are lower-case hex, two digits to a byte: 32 digits make 16 salt bytes of 0xAA, 64
// make 32 hash bytes of 0xBB. The same hash in capital B is refused below.
const std::string kHash(64, 'b');
const std::string kHeader = "PELLD DATA 1 ROUNDS 1000\n";
const std::string kAccount = "ACCOUNT ann@x Ann " + kSalt + " " + kHash + " 0\n";

TEST(KeptData, WhatPelldWritesItReadsBackTheSame) {
    // The records must stand in the order and spelling WriteKeptData uses, since the whole text is
    // compared with its output at the end.
    const std::string text = kHeader + kAccount + "ACCOUNT bob Bob " + kSalt + " " + kHash +
                             " 1798000000000\n"
                             "LIST ann@x F Bob,Cy\n"
                             "LIST bob B Ann\n"
                             "RESULT Ann 2 0 1\n"
                             "RESULT Bob 0 2 1\n"
                             "MATCH 1025 1798000000 ann@x ann@x bob 0 1 3,1,0,1,- -\n"
                             "MATCH 1026 1798000001 bob ann@x bob 0 0 - 1,1,0,0,4c3120\n"
                             "NEXTMATCH 2049\n"
                             "STANDING ann@x\n"
                             "OWNER ann@x 127.0.0.200\n"
                             "OWNER carol 10.1.2.3\n";
    KeptData data;
    std::string error;
    ASSERT_TRUE(ParseKeptData(text, &data, &error)) << error;
    EXPECT_EQ(data.rounds, 1000);
    // The size is asserted, not expected, because the next checks index into the vector.
    ASSERT_EQ(data.accounts.size(), 2u);
    EXPECT_EQ(data.accounts[1].madeUnusedMs, 1798000000000);
    EXPECT_EQ(data.accounts[0].salt[0], 0xAA);
    EXPECT_EQ(data.lists["ann@x"]["F"], (std::vector<std::string>{"Bob", "Cy"}));
    ASSERT_EQ(data.matches.size(), 2u);
    EXPECT_TRUE(data.matches[0].removed[1]);
    // A report is five comma-separated parts: in 3,1,0,1,- the fourth is vanished[1]. A lone - in
    // place of a report leaves its `in` false.
    EXPECT_TRUE(data.matches[0].reports[0].vanished[1]);
    EXPECT_FALSE(data.matches[0].reports[1].in);
    // The league is kept as hex, 4c 31 20 being "L", "1" and a space, so a name with a space in it
    // does not split the line's fields.
    EXPECT_EQ(data.matches[1].reports[1].league, "L1 ");
    EXPECT_EQ(data.nextMatch, 2049u);
    EXPECT_EQ(data.owners["ann@x"], htonl(0x7F0000C8));
    EXPECT_EQ(data.standing.count("ann@x"), 1u);
    EXPECT_EQ(WriteKeptData(data), text);
    EXPECT_TRUE(ParseKeptData(kHeader, &data, &error)) << "nothing kept yet";
}

// Several cases sit one step past a limit: 4294967296 is 2^32 for a match time, 2147483648 is
// INT32_MAX + 1 for a count, and 4611686018427387905 is 2^62 + 1 for NEXTMATCH. Personas clash
// regardless of case, so ANN after Ann is refused.
TEST(KeptData, AnyOtherFileIsRefusedWholeNamingItsLine) {
    const std::string match = "MATCH 7 1798000000 ann@x ann@x bob 0 0 - -\n";
    const struct {
        std::string text;
        const char* line;
    } cases[] = {
        {"", "line 1"},
        {"PELLD DATA 2 ROUNDS 1000\n", "line 1"},
        {"PELLD DATA 1 ROUNDS 0\n", "line 1"},
        {"PELLD DATA 1 ROUNDS 1000", "line 1"},  // cut short: no line end
        {kHeader + kAccount.substr(0, kAccount.size() - 1), "line 1"},
        {kHeader + "ACCOUNT ann@x Ann " + kSalt + " " + kHash + "\n", "line 2"},
        {kHeader + "ACCOUNT ann@x  Ann " + kSalt + " " + kHash + " 0\n", "line 2"},
        {kHeader + "ACCOUNT ann@x Ann " + kSalt.substr(1) + " " + kHash + " 0\n", "line 2"},
        {kHeader + "ACCOUNT ann@x Ann " + kSalt + " " + std::string(64, 'B') + " 0\n", "line 2"},
        {kHeader + "ACCOUNT ann@x Ann " + kSalt + " " + kHash + " -1\n", "line 2"},
        {kHeader + "ACCOUNT ann@x An\xc2\xa0n " + kSalt + " " + kHash + " 0\n", "line 2"},
        {kHeader + "ACCOUNT twentycharacters@xyz Ann " + kSalt + " " + kHash + " 0\n", "line 2"},
        {kHeader + kAccount + "ACCOUNT ann@x Zed " + kSalt + " " + kHash + " 0\n", "line 3"},
        {kHeader + kAccount + "ACCOUNT zed ANN " + kSalt + " " + kHash + " 0\n", "line 3"},
        {kHeader + kAccount + "account zed Zed " + kSalt + " " + kHash + " 0\n", "line 3"},
        {kHeader + "LIST ann@x F Bob,,Cy\n", "line 2"},
        {kHeader + "LIST ann@x F Bob,Bob\n", "line 2"},
        {kHeader + "LIST ann@x F Bob\nLIST ann@x F Cy\n", "line 3"},
        {kHeader + "LIST ann@x F " + std::string(16, 'p') + "\n", "line 2"},
        {kHeader + "RESULT Ann 1 2\n", "line 2"},
        {kHeader + "RESULT Ann 1 2 3\nRESULT ann 0 0 0\n", "line 3"},
        {kHeader + "RESULT Ann 01 2 3\n", "line 2"},
        {kHeader + "MATCH 0 1798000000 ann@x ann@x bob 0 0 - -\n", "line 2"},
        {kHeader + "MATCH 18446744073709551615 1798000000 ann@x ann@x bob 0 0 - -\n", "line 2"},
        {kHeader + "MATCH 7 4294967296 ann@x ann@x bob 0 0 - -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 cy ann@x bob 0 0 - -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x ann@x 0 0 - -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x bob 2 0 - -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x bob 0 0 3,1,0 -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x bob 0 0 3,1000001,0,0,- -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x bob 0 0 3,1,0,0,4 -\n", "line 2"},
        {kHeader + "MATCH 7 1798000000 ann@x ann@x bob 0 0 3,1,0,0,00 -\n", "line 2"},
        {kHeader + match + match, "line 3"},
        {kHeader + "NEXTMATCH 0\n", "line 2"},
        {kHeader + "NEXTMATCH 4611686018427387905\n", "line 2"},
        {kHeader + "NEXTMATCH 5\nNEXTMATCH 6\n", "line 3"},
        {kHeader + "NEXTMATCH 5 6\n", "line 2"},
        {kHeader + "RESULT Ann 1 2 2147483648\n", "line 2"},
        {kHeader + "LIST ann@x SixteenLettersXY Bob\n", "line 2"},
        {kHeader + "\n", "line 2"},
        {kHeader + "RESULT Ann 1 2 3\r\n", "line 2"},
        {kHeader + std::string("RESULT Ann 1 2 3\0\n", 18), "line 2"},
        {kHeader + "OWNER ann@x\n", "line 2"},
        {kHeader + "STANDING\n", "line 2"},
        {kHeader + "STANDING ann@x bob\n", "line 2"},
        {kHeader + "STANDING ann@x\nSTANDING ann@x\n", "line 3"},
        {kHeader + "OWNER ann@x 127.0.0\n", "line 2"},
        {kHeader + "OWNER ann@x 127.0.0.256\n", "line 2"},
        {kHeader + "OWNER ann@x 0x7f.0.0.1\n", "line 2"},
        {kHeader + "OWNER ann@x ::1\n", "line 2"},
        {kHeader + "OWNER an\x01n 127.0.0.1\n", "line 2"},
        {kHeader + "OWNER ann@x 127.0.0.1\nOWNER ann@x 127.0.0.2\n", "line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KeptData data;
        std::string error;
        EXPECT_FALSE(ParseKeptData(c.text, &data, &error));
        EXPECT_EQ(error.rfind(std::string(c.line) + ": ", 0), 0u) << error;
    }
}

// What a run can hold, its next start reads: the counts pelld does not
// bound (matches, the board's counts up to what a count holds) are not
// bounded by the reader either, and the bounds it has are pelld's own.
TEST(KeptData, WhatARunCanHoldItsNextStartReads) {
    KeptData held;
    held.rounds = 1000;
    // Numbers start at 1 and do not repeat, as the reader refuses match 0 and a number seen
    // before.
    for (uint64_t n = 1; n <= 9000; ++n) {
        pelld::KeptMatch match;
        match.number = n;
        match.when = 1798000000;
        // The host has to be one of the two accounts, and those must differ, or the line is
        // refused.
        match.host = match.accounts[0] = "ann@x";
        match.accounts[1] = "bob";
        held.matches.push_back(match);
    }
    held.results.push_back(pelld::ResultRow{"Ann", INT32_MAX, INT32_MAX, 0});
    std::vector<std::string>& full = held.lists["ann@x"]["F"];
    // The index makes the names distinct, because a list naming a player twice is refused.
    for (size_t i = 0; i < pelld::kMaxListEntries; ++i) full.push_back("Player" + std::to_string(i));
    // Counting from 1 leaves room for F: with a limit of 3, T1 and T2 join it to make exactly 3
    // lists.
    for (size_t tag = 1; tag < pelld::kMaxListTags; ++tag) held.lists["ann@x"]["T" + std::to_string(tag)] = {"Bob"};
    const std::string text = WriteKeptData(held);
    KeptData read;
    std::string error;
    ASSERT_TRUE(ParseKeptData(text, &read, &error)) << error;
    EXPECT_EQ(WriteKeptData(read), text);
    // T99 has to be a tag the loop did not make, which holds while kMaxListTags is at most 99;
    // otherwise this would replace a list and not add one.
    held.lists["ann@x"]["T99"] = {"Bob"};
    EXPECT_FALSE(ParseKeptData(WriteKeptData(held), &read, &error)) << "a list more than an account may have";
}

}  // namespace
