// The manager: name hashes, stored value forms, short names, the engine's
// start and stop, the database pool, notification transactions, the
// default compression and the escape of command constants.
#include <cstring>

#include "kodb/objects/dbo_trigger.h"
#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/needs_assertions.h"

namespace dbotest {
namespace {

using ManagerTest = ObjectsTest;

// Null and empty text both hash to 0. The three spellings of "abc" share one value because a
// letter's case differs just in bit 5.
TEST_F(ManagerTest, NameHashFoldsCaseAndClearsBitFive) {
    struct Case {
        const char* text;
        unsigned hash;
    } const cases[] = {{nullptr, 0}, {"", 0}, {"abc", 0x5CC2DA5Au}, {"ABC", 0x5CC2DA5Au}, {"aBc", 0x5CC2DA5Au}};
    for (const Case& c : cases) EXPECT_EQ(DBoHashString(c.text), c.hash) << (c.text ? c.text : "(null)");
    // Bit 5 is cleared for every byte, so the digit zero and 0x10 collide.
    EXPECT_EQ(DBoHashString("0"), DBoHashString("\x10"));
    // A hash is its own running state, so a text can be hashed in pieces with the same result as
    // in one go. A null piece leaves the state as it was.
    EXPECT_EQ(DBoHashStringContinue(DBoHashString("ab"), "c"), DBoHashString("abc"));
    EXPECT_EQ(DBoHashStringContinue(77, nullptr), 77u);
}

// A date is stored as a day number with 1582-10-15 as day 1. For 2008-02-29, the years 2000 to
// 2007 add 2922 days to 152385, giving 155307 for January 1, and 59 more days make 155366. The day
// before the start is 0 and still converts back.
TEST_F(ManagerTest, DatesAndTimes) {
    struct Case {
        DBoDate_s date;
        int day;
    } const cases[] = {{{1582, 10, 15}, 1}, {{2000, 1, 1}, 152385}, {{1582, 10, 14}, 0}, {{2008, 2, 29}, 155366}};
    for (const Case& c : cases) {
        EXPECT_EQ(DBoManager_c::SetDate(&c.date), c.day) << c.date.year << "-" << int(c.date.month);
        DBoDate_s back{};
        DBoManager_c::GetDate(c.day, &back);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
    }
    DBoTime_s time{};
    DBoManager_c::GetTime(90061, &time);  // hours are not reduced to a day
    EXPECT_EQ(time.hour, 25);
    EXPECT_EQ(time.minute, 1);
    EXPECT_EQ(time.second, 1);
    EXPECT_EQ(DBoManager_c::SetTime(&time), 90061);
}

// Short() puts the first character in the lowest byte, while GetShortname() writes the highest
// byte first, so "ABCD" comes back as "DCBA". The fifth byte of the buffer is for the terminator.
TEST_F(ManagerTest, ShortnamesAndColumnTypes) {
    char text[5];
    EXPECT_EQ(DBoManager_c::GetShortname(Short("ABCD"), text), 0);
    EXPECT_STREQ(text, "DCBA");
    EXPECT_EQ(DBoManager_c::GetShortname(0, nullptr), 0);
    // The check exists just in builds with debug checks. Comparing with the constant covers both
    // cases: the message must be there in one build and absent in the other.
    EXPECT_EQ(Asserted("out_aShortname can not be NULL"), zqtest::kDebugChecksCompiled);
    // Property bits share the value with the field type and must be masked off before the type is
    // mapped. Times are stored as unsigned numbers, and an unknown type such as 9 maps to the null
    // column type.
    EXPECT_EQ(DBoManager_c::FieldTypeToColumnType(DBOFIELDTYPE_INTEGER | DBOFIELDPROPERTY_PRIMARYKEY), KDB_COLTYPE_UINT);
    EXPECT_EQ(DBoManager_c::FieldTypeToColumnType(DBOFIELDTYPE_REAL), KDB_COLTYPE_FLOAT);
    EXPECT_EQ(DBoManager_c::FieldTypeToColumnType(DBOFIELDTYPE_STRING), KDB_COLTYPE_STRING);
    EXPECT_EQ(DBoManager_c::FieldTypeToColumnType(DBOFIELDTYPE_TIME), KDB_COLTYPE_UINT);
    EXPECT_EQ(DBoManager_c::FieldTypeToColumnType(9), KDB_COLTYPE_NULL);
}

// The engine's lifetime follows the managers: the first one starts it and the last one to go stops
// it. GetManager() keeps returning the first while a second lives inside its scope, and the
// second's end must not stop the engine.
TEST_F(ManagerTest, FirstManagerStartsTheEngineAndTheLastStopsIt) {
    EXPECT_FALSE(DbManager::IsSetUp());
    {
        DBoManager_c first;
        EXPECT_TRUE(DbManager::IsSetUp());
        EXPECT_EQ(DBoManager_c::GetManager(), &first);
        {
            DBoManager_c second;
            EXPECT_EQ(DBoManager_c::GetManager(), &first);
        }
        EXPECT_TRUE(DbManager::IsSetUp());
        EXPECT_TRUE(Compiler::IsInit());
    }
    EXPECT_FALSE(DbManager::IsSetUp());
    EXPECT_FALSE(Compiler::IsInit());
    // The allocator is kept once set.
    CountingHeap other;
    // This second heap is a local, so adopting it would leave the layer with a dangling allocator
    // once the test ends.
    DBoManager_c::SetAllocator(&other);
    EXPECT_EQ(Asserted("already set"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(DBoManager_c::GetAllocator(), &Heap());
}

// The pool has room for four databases and a fifth request gets null. Short names 10 to 13 and
// hashes 100 to 103 do not overlap, so a lookup in the wrong mode cannot succeed by accident. An
// unknown find mode falls back to the short name.
TEST_F(ManagerTest, PoolHoldsFourDatabases) {
    DBoManager_c manager;
    DBoDatabase_Node_s* nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i] = manager.AddDatabase();
        ASSERT_NE(nodes[i], nullptr);
        nodes[i]->mDatabase.m_Shortname = 10u + unsigned(i);
        nodes[i]->mDatabase.m_HashID = 100u + unsigned(i);
    }
    EXPECT_EQ(manager.AddDatabase(), nullptr);
    EXPECT_EQ(Asserted("Max databases exceeded."), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(DBoManager_c::FindDatabase(102, DBOFINDMODE_ID), &nodes[2]->mDatabase);
    EXPECT_EQ(DBoManager_c::FindDatabase(13, DBOFINDMODE_SHORTNAME), &nodes[3]->mDatabase);
    EXPECT_EQ(DBoManager_c::FindDatabase(13, DBOFINDMODES_e(7)), &nodes[3]->mDatabase);
    // A short name that matches no database returns null and leaves the pool alone.
    EXPECT_EQ(manager.RemoveDatabase(0), nullptr);
    EXPECT_EQ(manager.RemoveDatabase(99), nullptr);
    EXPECT_EQ(DBoManager_c::GetNbDatabases(), 4);
    // The in-use list is newest first: removing the third returns the second.
    EXPECT_EQ(manager.RemoveDatabase(12), nodes[1]);
    EXPECT_EQ(DBoManager_c::FindDatabase(12, DBOFINDMODE_SHORTNAME), nullptr);
    // The released node is the one handed out again. Its short name is then set anew, because the
    // loop below removes the databases by short name.
    EXPECT_EQ(manager.AddDatabase(), nodes[2]);
    nodes[2]->mDatabase.m_Shortname = 12;
    for (int i = 0; i < 4; ++i) manager.RemoveDatabase(10u + unsigned(i));
    EXPECT_EQ(DBoManager_c::GetNbDatabases(), 0);
}

// Notification callbacks are plain functions, so the values they receive go into this shared list,
// which the test clears first.
std::vector<int>& Calls() {
    static std::vector<int> calls;
    return calls;
}
void Record(unsigned, DBOTRIGGERTYPES_e, DBoTable*, DBoField*, int value) { Calls().push_back(value); }

TEST_F(ManagerTest, NotificationTransactions) {
    DBoManager_c manager;
    Calls().clear();
    // One event object is reused for every send. The queued values still come out as 2, 3 and 4,
    // so the queue must hold copies and not pointers to this object.
    DBoTriggerEventDataNode event;
    event.m_Data.m_Callback = Record;
    event.m_Value = 1;
    manager.SendNotification(&event);  // no transaction: at once
    EXPECT_EQ(Calls(), std::vector<int>{1});
    EXPECT_EQ(manager.GetNotificationQueueLength(), 0);

    manager.BeginNotificationTransaction();
    // Transactions do not nest: the second begin raises an assertion and changes nothing, so the
    // single commit below closes the transaction.
    manager.BeginNotificationTransaction();
    EXPECT_EQ(Asserted("already a notification transaction open"), zqtest::kDebugChecksCompiled);
    for (int v = 2; v <= 4; ++v) {
        event.m_Value = v;
        manager.SendNotification(&event);
    }
    EXPECT_EQ(manager.GetNotificationQueueLength(), 3);
    EXPECT_EQ(Calls().size(), 1u);
    // Commit delivers the queued events in the order they were sent, whereas rollback, further
    // down, drops its event without a call and closes the transaction too.
    manager.CommitNotificationTransaction();
    EXPECT_EQ(Calls(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(manager.IsNotificationTransactionOpen());

    manager.BeginNotificationTransaction();
    event.m_Value = 9;
    manager.SendNotification(&event);
    manager.RollbackNotificationTransaction();
    EXPECT_EQ(Calls().size(), 4u);
    manager.CommitNotificationTransaction();
    EXPECT_EQ(Asserted("no open notification transaction"), zqtest::kDebugChecksCompiled);
    // A transaction left open is dropped with its manager.
    manager.BeginNotificationTransaction();
    // This event is still queued when the manager is destroyed. The live-memory check in
    // TearDown() fails if the queue is not freed with it.
    manager.SendNotification(&event);
}

// Both callbacks allocate their output from the heap passed in, and the caller frees it. The sizes
// cover a single byte, a short input and a longer one, whose values repeat every 13 bytes.
TEST_F(ManagerTest, DefaultCompressionRoundTrip) {
    DBoManager_c manager;
    for (unsigned size : {1u, 10u, 4000u}) {
        std::vector<uint8_t> input(size);
        for (unsigned i = 0; i < size; ++i) input[i] = uint8_t((i * 7) % 13);
        void* packed = nullptr;
        unsigned packedSize = 0;
        manager.GetCompressionCallback()(input.data(), size, packed, packedSize, &Heap());
        ASSERT_NE(packed, nullptr) << size;
        void* unpacked = nullptr;
        unsigned unpackedSize = 0;
        manager.GetDecompressionCallback()(packed, packedSize, unpacked, unpackedSize, &Heap());
        ASSERT_EQ(unpackedSize, size);
        EXPECT_EQ(std::memcmp(unpacked, input.data(), size), 0);
        Heap().Free(packed, 0);
        Heap().Free(unpacked, 0);
    }
    // Data without a Qpak header keeps the caller's size.
    const uint8_t plain[4] = {1, 2, 3, 4};
    void* out = nullptr;
    // Seven differs from the input size of 4, so the check below would notice if the callback
    // wrote the size.
    unsigned outSize = 7;
    DBoManager_c::DefaultDecompressionCallback(plain, 4, out, outSize, &Heap());
    EXPECT_EQ(outSize, 7u);
    Heap().Free(out, 0);
}

// A backslash goes before each "]" and each backslash, so the two characters \\] become four:
// \\\\\\]. Memory is allocated just when something needs escaping, and the flag tells the caller
// whether to free the result. It starts as true, so the call has to clear it for "plain" and for
// the empty text.
TEST_F(ManagerTest, EscapeMarksBracketsAndBackslashes) {
    DBoManager_c manager;
    struct Case {
        const char* in;
        const char* out;
        bool allocated;
    } const cases[] = {{"plain", "plain", false}, {"a]b", "a\\]b", true}, {"\\]", "\\\\\\]", true}, {"", "", false}};
    for (const Case& c : cases) {
        char text[16];
        std::strcpy(text, c.in);
        char* out = nullptr;
        bool allocated = true;
        EXPECT_EQ(KODBVESK_EscapeString(text, &out, allocated), 1);
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(allocated, c.allocated);
        if (allocated) Heap().Free(out, 0);
    }
}

}  // namespace
}  // namespace dbotest
