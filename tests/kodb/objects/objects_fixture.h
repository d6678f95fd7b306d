// Test fixture of the object layer: one counting allocator for the whole
// process (the layer takes its allocator once), captured assertions, and a
// small roster database built in memory: its description is written from
// a table of fields, its database file by the engine itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/system_allocator.h"
#include "engine/core/string/string.h"
#include "kodb/engine/command/compiler.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/table.h"
#include "kodb/objects/dbo_hash.h"
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_save_group.h"
#include "kodb/objects/dbo_table.h"
#include "kodb/objects/generic_interface.h"
#include "tests/support/counting_core_allocator.h"

namespace dbotest {

using namespace Vy::Kodb;

using CountingHeap = zqtest::CountingCoreAllocator;

// Installs the allocators on the first call and returns the same heap from then on. It must run
// before a manager is created, which is why SetUp() begins with it. The objects are function
// statics because the layer keeps the pointers beyond a single test.
inline CountingHeap& Heap() {
    static CountingHeap heap;
    static bool installed = false;
    if (!installed) {
        installed = true;
        DBoManager_c::SetAllocator(&heap);
        // Strings of the layer's values take their buffers from the
        // process default string allocator, which the host installs.
        static qv::SystemAllocatorGeneric system;
        // Holds a pointer to the system allocator, so that one has to be declared first. String
        // buffers come from there and not from the counting heap, so they do not affect Live().
        static qv::core::BasicStringCoreAllocator<char> strings(&system);
        qv::core::String::SetDefaultAllocator(&strings);
    }
    return heap;
}

// Assertion messages captured since SetUp() last cleared the list.
inline std::vector<std::string>& Asserts() {
    static std::vector<std::string> list;
    return list;
}
// Formats the message and stores it for Asserted(), ignoring the other arguments. A null format
// stores an empty text, and a message over 1023 characters is cut.
inline bool CaptureAssert(const char*, const char*, int, const char*, const char* format, va_list args) {
    char text[1024] = {};
    if (format != nullptr) vsnprintf(text, sizeof text, format, args);
    Asserts().push_back(text);
    return false;
}
// Matches part of a message and leaves the list as it is. A hit therefore shows that the assertion
// was raised at some point in the test, not by the call just before.
inline bool Asserted(const std::string& message) {
    for (const std::string& text : Asserts())
        if (text.find(message) != std::string::npos) return true;
    return false;
}

// A short name as the description gives it: first character lowest.
constexpr uint32_t Short(const char (&s)[5]) {
    // The array parameter admits only literals of four characters. Going through uint8_t keeps a
    // character above 0x7F from spreading its sign into the higher bytes. For example, "rost"
    // gives 0x74736F72.
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

// One row feeds both sides: DescribeTables() writes the names, type, flags and ranges, and
// RosterImage() creates the engine column from colType, shortname and depth. type and colType must
// therefore describe the same kind of value.
struct FieldSpec {
    const char* name;
    const char* shortname;
    const char* type;  // type name of the description
    int32_t colType;   // engine column type
    unsigned depth;
    bool key;
    bool update;
    // The engine stores a key as its offset from this value, so with a low of 100 the player with
    // id 141 is stored as 41.
    int rangeLow;
    int rangeHigh;
};

struct TableSpec {
    const char* name;
    const char* shortname;
    // Copied as it stands into the table's opening tag, so it must be well-formed attributes.
    const char* extra;  // further attributes of the table element
    std::vector<FieldSpec> fields;
};

// Fields after the key are listed in ascending order of their name hash,
// as lookups by identity expect.
inline std::vector<FieldSpec> DescriptionOrder(std::vector<FieldSpec> fields) {
    // The first field is taken to be the key and stays in front, so the list must not be empty.
    // The vector is a copy, so the caller keeps its own order, which RosterImage() uses for the
    // engine's columns. The two orders may differ because values are addressed by short name.
    std::stable_sort(fields.begin() + 1, fields.end(), [](const FieldSpec& a, const FieldSpec& b) {
        return DBoHashString(a.name) < DBoHashString(b.name);
    });
    return fields;
}

// Builds the description the object layer parses, with Windows line ends, a declaration and a
// comment as in a file. tail is placed between the tables and the closing tag, for elements beside
// them. Names are not escaped, so they must not contain quotes, "<" or "&".
inline std::string DescribeTables(const std::vector<TableSpec>& tables, const std::string& tail = "") {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- test roster -->\r\n"
        "<database name=\"roster\" shortname=\"rost\" version=\"6\" writename=\"rosterw\" writeshortname=\"rosw\">\r\n"
        "  <parameters>\r\n    <parameter maxmemory=\"100\"/>\r\n  </parameters>\r\n  <tables>\r\n";
    for (const TableSpec& table : tables) {
        xml += std::string("    <table name=\"") + table.name + "\" shortname=\"" + table.shortname + "\" " +
               table.extra + ">\r\n      <fields>\r\n";
        for (const FieldSpec& f : DescriptionOrder(table.fields)) {
            // snprintf cuts a longer line without notice, which would leave the element unclosed,
            // so names have to stay well below this size.
            char line[512];
            std::snprintf(line, sizeof line,
                          "        <field name=\"%s\" shortname=\"%s\" type=\"%s\" key=\"%s\" update=\"%s\" "
                          "rangelow=\"%d\" rangehigh=\"%d\" depth=\"%u\"/>\r\n",
                          f.name, f.shortname, f.type, f.key ? "True" : "False", f.update ? "True" : "False",
                          f.rangeLow, f.rangeHigh, f.depth);
            xml += line;
        }
        xml += "      </fields>\r\n    </table>\r\n";
    }
    xml += "  </tables>\r\n" + tail + "</database>\r\n";
    return xml;
}

// Gives the same value as Short() for a text known just at run time. It reads four bytes without
// looking at the length, so the text needs four characters.
inline uint32_t ShortOf(const char* text) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(text[i])) << (8 * i);
    return value;
}

// The roster: players (insertable, deletable, updatable name and rating)
// and teams (no changes allowed but an updatable title).
inline std::vector<TableSpec> RosterTables() {
    // RosterImage() fills these columns by their short names, so renaming, adding or removing one
    // means changing its rows too. The player ids run from 100 to 999, stored as 0 to 899. The
    // type names of the first team field are in small letters on purpose of coverage: the parser
    // has to accept both spellings.
    return {
        {"players", "PLAY",
         "maxinsert=\"5\" maxupdate=\"4\" maxdelete=\"3\" insertshortname=\"PLai\" updateshortname=\"PLau\" "
         "deleteshortname=\"PLad\" savegroups=\"squad\" difflistproperty=\"ENABLED\"",
         {{"id", "ID__", "DBOFIELDTYPE_INTEGER", KDB_COLTYPE_UINT, 32, true, false, 100, 999},
          {"name", "NAME", "DBOFIELDTYPE_STRING", KDB_COLTYPE_STRING, 80, false, true, 0, 0},
          {"rating", "RATE", "DBOFIELDTYPE_REAL", KDB_COLTYPE_FLOAT, 32, false, true, 0, 0},
          {"born", "BORN", "DBOFIELDTYPE_DATE", KDB_COLTYPE_UINT, 32, false, false, 0, 0},
          {"team", "TEMI", "DBOFIELDTYPE_INTEGER", KDB_COLTYPE_UINT, 8, false, true, 0, 0}}},
        {"teams", "TEAM", "updateshortname=\"TEau\" maxupdate=\"2\" savegroups=\"league\" difflistproperty=\"ENABLED\"",
         {{"teamid", "TID_", "dbofieldtype_integer", KDB_COLTYPE_UINT, 16, true, false, 0, 100},
          {"title", "TITL", "DBOFIELDTYPE_STRING", KDB_COLTYPE_STRING, 64, false, true, 0, 0}}},
    };
}

// One row of the players table as the engine stores it. team comes last and has a default, so a
// test can leave it out.
struct PlayerRow {
    uint32_t key;  // stored (offset from range low)
    const char* name;
    float rating;
    uint32_t born;
    uint32_t team = 0;
};

// The file image of an engine database, which is then destroyed.
inline std::vector<char> SaveAndDestroy(Database* db) {
    // The engine writes into a buffer that has to be freed here, so the bytes are copied out
    // first. The database is destroyed at the end, and the caller's pointer must not be used after
    // that.
    RtamIoCallback out(RtamIoCallback::OUTPUT);
    EXPECT_EQ(db->Save(&out), KDB_ERROR_NONE);
    std::vector<char> image(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
    RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
    db->Destroy();
    return image;
}

// A localization database: one string table keyed by the hash of each text's
// identifier (top bit flipped, as the localization keys it), as its
// description and as the image the engine writes (a manager must be alive).
struct LocalizedText {
    const char* id;
    const char* text;
};

// Has to agree with LocalizationImage() on the table and column short names. Nothing sorts this
// hand-written list, so a field added after the key must be placed by its name hash. The optional
// second table has no fields and no counterpart in the image.
inline std::string LocalizationDescription(bool twoTables = false) {
    std::string xml =
        "<database name=\"loc\" shortname=\"locz\" version=\"6\">\n<tables>\n"
        "<table name=\"strings\" shortname=\"STRS\">\n<fields>\n"
        "<field name=\"id\" shortname=\"KEY_\" type=\"DBOFIELDTYPE_INTEGER\" key=\"True\" depth=\"32\"/>\n"
        "<field name=\"note\" shortname=\"NOTE\" type=\"DBOFIELDTYPE_INTEGER\" depth=\"8\"/>\n"
        "<field name=\"text\" shortname=\"TEXT\" type=\"DBOFIELDTYPE_STRING\" depth=\"256\"/>\n"
        "</fields>\n</table>\n";
    if (twoTables) xml += "<table name=\"aaa_extra\" shortname=\"XTRA\"></table>\n";
    return xml + "</tables>\n</database>\n";
}

inline std::vector<char> LocalizationImage(const std::vector<LocalizedText>& texts) {
    KDbError error;
    Database* db = Database::Create(Short("locz"), &error);
    // An entry with the short name 0xFFFFFFFF ends the column list, and the rows below end the
    // same way.
    const ColDef defs[] = {{KDB_COLTYPE_UINT, -1, Short("KEY_"), 32},
                           {KDB_COLTYPE_UINT, -1, Short("NOTE"), 8},
                           {KDB_COLTYPE_STRING, -1, Short("TEXT"), 256},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* table = nullptr;
    EXPECT_EQ(db->CreateTable(int(Short("STRS")), defs, 16, &table), KDB_ERROR_NONE);
    for (const LocalizedText& t : texts) {
        // Zeroed for each text. NOTE is not given a value, and the third entry is the end mark.
        ColLiteral row[3] = {};
        row[0].mColRef = Short("KEY_");
        // The flipped top bit is part of the stored key. Without it, lookups by identifier would
        // miss the text.
        row[0].mData.mUintData = DBoHashString(t.id) ^ 0x80000000u;
        row[1].mColRef = Short("TEXT");
        row[1].mData.mStringData = const_cast<char*>(t.text);
        row[2].mColRef = 0xFFFFFFFFu;
        EXPECT_EQ(table->InsertRow(row, nullptr), KDB_ERROR_NONE);
    }
    return SaveAndDestroy(db);
}

// Surrounds each test with a check for leaks and leftover managers, and supplies the roster as an
// image, a description or a loaded database. Managers and interfaces must be locals of the test
// body, so that they are destroyed before TearDown() runs.
class ObjectsTest : public ::testing::Test {
  protected:
    // The heap comes first, so the allocators are in place before the test creates a manager. The
    // live count is taken as a starting point because the heap is shared by all tests of the
    // process, and TearDown() compares against it.
    void SetUp() override {
        Heap();
        Asserts().clear();
        mPreviousHandler = Vy::GetAssertFailureHandler();
        Vy::SetAssertFailureHandler(CaptureAssert);
        mLiveBefore = Heap().Live();
    }
    void TearDown() override {
        EXPECT_EQ(DBoManager_c::GetManager(), nullptr) << "a manager outlived its test";
        EXPECT_EQ(Heap().Live(), mLiveBefore) << "object-layer memory left behind";
        Vy::SetAssertFailureHandler(mPreviousHandler);
    }

    // The database file of the roster, written by the engine (a manager
    // must be alive). Players get keys 0..n-1 unless given.
    static std::vector<char> RosterImage(const std::vector<TableSpec>& tables, const std::vector<PlayerRow>& players,
                                         int teams = 3) {
        KDbError error;
        Database* db = Database::Create(Short("rost"), &error);
        EXPECT_NE(db, nullptr);
        for (const TableSpec& described : tables) {
            std::vector<ColDef> defs;
            // Columns follow the order of the table spec, not the sorted order of the description.
            for (const FieldSpec& f : described.fields)
                defs.push_back({f.colType, -1, ShortOf(f.shortname), f.depth});
            defs.push_back({0, -1, 0xFFFFFFFFu, 0});
            Table* table = nullptr;
            EXPECT_EQ(db->CreateTable(int(ShortOf(described.shortname)), defs.data(), 32, &table), KDB_ERROR_NONE);
        }
        // The table list may lack either table, in which case its rows are skipped.
        Table* play = db->FindTable(Short("PLAY"));
        for (const PlayerRow& p : players) {
            // Five columns and the end mark. A new player column needs a larger array here.
            ColLiteral row[6] = {};
            row[0].mColRef = Short("ID__");
            row[0].mData.mUintData = p.key;
            row[1].mColRef = Short("NAME");
            row[1].mData.mStringData = const_cast<char*>(p.name);
            row[2].mColRef = Short("RATE");
            row[2].mData.mFloatData = p.rating;
            row[3].mColRef = Short("BORN");
            row[3].mData.mUintData = p.born;
            row[4].mColRef = Short("TEMI");
            row[4].mData.mUintData = p.team;
            row[5].mColRef = 0xFFFFFFFFu;
            if (play != nullptr) {
                EXPECT_EQ(play->InsertRow(row, nullptr), KDB_ERROR_NONE);
            }
        }
        Table* team = db->FindTable(Short("TEAM"));
        for (int i = 0; team != nullptr && i < teams; ++i) {
            // The sixth character is replaced by a letter counted from 'a', so key 2 gets the
            // title "team-c".
            char title[8] = "team-a";
            title[5] = char('a' + i);
            ColLiteral row[3] = {};
            row[0].mColRef = Short("TID_");
            row[0].mData.mUintData = uint32_t(i);
            row[1].mColRef = Short("TITL");
            row[1].mData.mStringData = title;
            row[2].mColRef = 0xFFFFFFFFu;
            EXPECT_EQ(team->InsertRow(row, nullptr), KDB_ERROR_NONE);
        }
        return SaveAndDestroy(db);
    }

    static std::vector<PlayerRow> DefaultPlayers() {
        // The stored keys leave a gap: 0, 1, 2 and 41 stand for the ids 100, 101, 102 and 141. The
        // team values 0 to 2 match the three teams that RosterImage() adds by default.
        return {{0, "ann", 1.5f, 150000, 0}, {1, "bob", 2.5f, 150001, 1}, {2, "cyd", 3.5f, 150002, 1},
                {41, "dee", 4.5f, 3, 2}};
    }

    // Loads the roster into the interface from buffers.
    DBoDatabase* LoadRoster(GenericInterface_c& gi, int mode = 0, const std::string& xml = "",
                            const std::vector<PlayerRow>& players = DefaultPlayers()) {
        // The image is built from the standard roster even when xml is given, so a test can pair
        // it with a different description. Writing it needs a live manager, so gi must exist
        // before the call. Both buffers are members and stay valid after the return.
        mXml = xml.empty() ? DescribeTables(RosterTables()) : xml;
        mImage = RosterImage(RosterTables(), players);
        gi.Initialize(mImage.data(), unsigned(mImage.size()), mXml.data(), unsigned(mXml.size()), mode);
        return gi.GetDatabase();
    }

    // Reads one player's values by stored key through the engine.
    static bool ReadPlayer(uint32_t key, std::string* name, float* rating) {
        // Goes round the object layer, so key is the stored offset and not the id: 41 finds the
        // player with id 141. The name has room for 15 characters and the terminator.
        char text[16] = {};
        float value = 0;
        KDbReturn ret;
        // The arguments fill the marker bytes of the query in order, eight for eight, so a change
        // to the query text must be matched here and in the count. The space after each marker
        // matters as well: a hexadecimal escape takes in every hex digit that follows, so an "f"
        // right after it would become part of the byte.
        const CommandArg args[] = {CommandArg::Number(Short("rost")), CommandArg::Number(Short("NAME")),
                                   CommandArg::Buffer(text, sizeof text), CommandArg::Number(Short("RATE")),
                                   CommandArg::Buffer(&value, sizeof value), CommandArg::Number(Short("PLAY")),
                                   CommandArg::Number(Short("ID__")), CommandArg::Number(key)};
        const KDbError error = Compiler::PerformQueryList(
            &ret, false, __FILE__, __LINE__,
            "use \x8D select \x8D into \x88 and \x8D into \x86 from \x8D where \x8D = \x85", args, 8);
        // A failure can be reported by the call or in the result, so both are checked. The outputs
        // are written on success alone, and either may be null.
        if (error != KDB_ERROR_NONE || ret.mError != KDB_ERROR_NONE) return false;
        if (name != nullptr) *name = text;
        if (rating != nullptr) *rating = value;
        return true;
    }

    // Description and image of the last load, kept here so that they outlive the call that passes
    // their pointers on.
    std::string mXml;
    std::vector<char> mImage;
    int mLiveBefore = 0;
    Vy::AssertFailureHandler mPreviousHandler = nullptr;
};

}  // namespace dbotest
