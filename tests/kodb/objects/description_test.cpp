// The XML description reader: what it accepts, what it reports and the
// line of the first error.
#include <string>

#include "kodb/engine/io/rtam_io_callback.h"
#include "tests/kodb/objects/objects_fixture.h"

namespace dbotest {
namespace {

// Feeds XML descriptions from memory to a DBoManager_c and checks the database that results. SetUp
// makes one manager with one database, and the tests import into that same mDb, so several imports
// within a test add to each other. Import answers 1 for a description read to its end, or the
// negated number of the line where reading stopped, counted from 1: a bad element on the third
// line gives -3. Some faults do not stop the reader and show up only as recorded assertions, so a
// result of 1 alone does not prove a faultless description.
class DescriptionTest : public ObjectsTest {
  protected:
    // The base set-up has to run first and its tear-down last, so that the manager lives entirely
    // inside them. mDb points into the node that AddDatabase returns, so it is valid only until
    // RemoveDatabase is called for it.
    void SetUp() override {
        ObjectsTest::SetUp();
        mManager = new DBoManager_c;
        mNode = mManager->AddDatabase();
        mDb = &mNode->mDatabase;
        mDb->m_LoadMode = DBOLOADMODE_ENABLEDIFFLISTS;
    }
    // An import overwrites the short name ("ABCD" in the description gives 0x44434241), and each
    // test uses another one, so a fixed value is stamped on the database before it is removed by
    // that value. The manager is deleted before the base tear-down, where the leak check takes
    // place; the other way round its memory would still be held then.
    void TearDown() override {
        mDb->m_Shortname = 0xABCDu;  // so that RemoveDatabase finds it
        mManager->RemoveDatabase(0xABCDu);
        delete mManager;
        ObjectsTest::TearDown();
    }
    // The text size is passed twice, as the length of the input and as the size of the reader's
    // buffer, so here the text exactly fits. The buffer limit is therefore never what makes this
    // helper fail; a test of that limit has to call ImportXMLFile itself with a smaller size.
    int Import(const std::string& text) {
        RtamIoCallback callback(RtamIoCallback::INPUT, text.data(), unsigned(text.size()));
        return mManager->ImportXMLFile(&callback, unsigned(text.size()), mDb);
    }
    static std::string Wrap(const std::string& body) {
        return "<database name=\"d\" shortname=\"dbdb\" version=\"6\">\n<tables>\n" + body + "</tables>\n</database>\n";
    }
    // A missing table gives null just as a missing field does, so a test can assert on the result
    // instead of crashing inside the lookup.
    DBoField* Field(const char* table, const char* field) {
        DBoTable* t = mDb->GetTable(table);
        return t == nullptr ? nullptr : t->GetField(field);
    }

    DBoManager_c* mManager = nullptr;
    DBoDatabase_Node_s* mNode = nullptr;
    DBoDatabase* mDb = nullptr;
};

TEST_F(DescriptionTest, ErrorsReportTheirLine) {
    struct Case {
        const char* text;
        int result;
    } const cases[] = {
        {"<database name=\"d\">\n<tables>\n<chair name=\"x\"/>\n</tables>\n</database>\n", -3},  // unknown element
        {"<database name=\"d\">\n\n<tables color=\"red\">\n</tables>\n</database>\n", -3},     // unknown attribute
        {"<database name=\"two words\">\n</database>\n", -1},                                   // value outside names
        {"<database name=\"d\">\n<field name=\"loose\"/>\n</database>\n", -2},                  // field without a table
        {"<database name=\"d\">\n<table shortname=\"tttt\" name=\"t\">\n</table>\n</database>\n", -2},  // name first
        {"<database name=\"d\">\n<table name=\"t\">\n<field name=\"f\" depth=\"#1F\"/>\n</table>\n</database>\n", -3},
        {"<database name=\"d\">\n<tables>\n</chairs>\n</database>\n", -3},                    // unknown closing tag
        {"<!DOCTYPE d [<!ENTITY e \"x\">]>\n<database name=\"&e;\"/>\n", -2},                  // nothing is expanded
        {"<database name=\"d\">\n<table name=\"t\"\n shortname=\"tttt\">\n</table>\n", -2},     // a tag is one line
        {"<database\tname=\"d\">\n", -1},                                                     // attributes part by spaces
        {"<database name=\"d\">\n<table name=\"t\">\n<field name=f/>\n</table>\n", -3},       // a bare value takes "/>"
        {"", -1},
        // memory totals that no longer fit in 32 bits
        {"<database name=\"d\">\n<parameter maxmemory=2000000000 />\n<parameter maxmemory=#7fffffff />\n", -3},
        {"<database name=\"d\">\n<parameter writemaxmemory=-2000000000 />\n<parameter writemaxmemory=-2000000000 />\n", -3},
        // forms the format does not have: one amount per parameter, elements
        // written only as containers or only in one tag, no closing tag for
        // the deprecated fields
        {"<database name=\"d\">\n<parameter maxmemory=\"1\" writemaxmemory=\"2\"/>\n</database>\n", -2},
        {"<database name=\"d\">\n<parameter/>\n</database>\n", -2},
        {"<database name=\"d\">\n<table name=\"t\">\n<field name=\"f\">\n</table>\n</database>\n", -3},
        {"<database name=\"d\">\n<table name=\"t\"/>\n</database>\n", -2},
        {"<database name=\"d\">\n<index shortname=\"IX01\"/>\n</database>\n", -2},
        {"<database name=\"d\">\n<deprecatedfields>\n</deprecatedfields>\n</database>\n", -3},
        {"<database name=\"d\">\n<fields>\n</field>\n</database>\n", -3},
    };
    // The cases share one database and none of them clears it, so what an earlier case left behind
    // is still there for the next. Only the result is compared for that reason; a check of the
    // contents here would depend on the order of the cases.
    for (const Case& c : cases) {
        EXPECT_EQ(Import(c.text), c.result) << c.text;
    }
}

// Tokens of a tag are separated by spaces, after "<" and "</" too; a
// closing tag is named by the keyword it begins with ("</tables>" closes
// nothing once its last table is closed).
TEST_F(DescriptionTest, SpacesAfterTheOpeningBracket) {
    const std::string text =
        "< database name=\"d\" shortname=\"dbdb\">\n< tables>\n< table name=\"t\" shortname=\"tttt\">\n"
        "< fields>\n< field name=\"f\" shortname=\"ffff\"/>\n</ fields>\n</ table>\n</tables>\n< ! comment >\n"
        "</ database>\n";
    ASSERT_EQ(Import(text), 1);
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
    ASSERT_NE(mDb->GetTable("t"), nullptr);
    EXPECT_EQ(mDb->GetTable("t")->m_NbFields, 1);
}

// A description that does not fit its buffer is refused whole: the error
// names the line at which the buffer ends, and nothing of it is imported.
TEST_F(DescriptionTest, DescriptionLargerThanItsBufferIsRefused) {
    const std::string text = Wrap("<table name=\"t\" shortname=\"tttt\">\n</table>\n");
    const unsigned cut = unsigned(text.find("</table>"));
    RtamIoCallback callback(RtamIoCallback::INPUT, text.data(), unsigned(text.size()));
    // The callback still offers the whole text and only the buffer size is reduced, so the input
    // is longer than the buffer rather than merely truncated.
    EXPECT_EQ(mManager->ImportXMLFile(&callback, cut, mDb), -4);
#if defined(ZQ_DEBUG)
    EXPECT_TRUE(Asserted("XML file too large"));
#endif
    // The table's opening tag lies completely within the first part, so these two checks show that
    // reading does not begin on a partial text. This differs from an error inside a description
    // that fits, where the tables read so far are kept.
    EXPECT_EQ(mDb->GetTable("t"), nullptr);
    EXPECT_EQ(mDb->m_NbTables, 0u);
    // A buffer exactly as large as the text holds it.
    Asserts().clear();
    EXPECT_EQ(Import(text), 1);
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
    EXPECT_NE(mDb->GetTable("t"), nullptr);
}

TEST_F(DescriptionTest, DeclarationCommentsAndLineEndsBetweenTags) {
    const std::string text =
        "<?xml version=\"1.0\"?>\r\n<!-- a comment\r\n over lines -->\r\n"
        "<database name=\"d\" shortname=\"ABCD\" version=\"6\" writeshortname=\"ABCE\">\r\n"
        "\t<tables>\r\n\t\t<table name=\"t\" shortname=\"tttt\" maxinsert=\"#1f\" maxdelete=\"7.9\">\r\n"
        "\t\t\t<fields><field name=\"f\" shortname=\"ffff\" type=\"DBOFIELDTYPE_TIME\" depth=\"17\"/></fields>\r\n"
        "\t\t</table>\r\n\t</tables>\r\n</database>\r\n";
    ASSERT_EQ(Import(text), 1);
    EXPECT_TRUE(Asserts().empty());
    // The first character of a short name goes into the lowest byte: A is 0x41 and D is 0x44, so
    // "ABCD" reads 0x44434241 as a number.
    EXPECT_EQ(mDb->m_Shortname, 0x44434241u);
    EXPECT_EQ(mDb->m_DeltaShortname, 0x45434241u);
    // The description says "t"; finding it as "T" shows that table names are looked up without
    // regard to case.
    DBoTable* table = mDb->GetTable("T");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetParentDatabase(), mDb);
    // A leading "#" marks a hexadecimal number, so "#1f" is 31. The fraction of "7.9" is cut off
    // and not rounded, which gives 7.
    EXPECT_EQ(table->m_MaxInserts, 31);
    EXPECT_EQ(table->m_MaxDeletes, 7);
    EXPECT_EQ(table->GetProperties(), 0u);  // only a delta short name allows inserts
    EXPECT_EQ(table->m_TableState, unsigned(TABLESTATE_NOTLOADED));
    ASSERT_NE(Field("t", "f"), nullptr);
    EXPECT_EQ(Field("t", "f")->GetDataType(), DBOFIELDTYPE_TIME);
    EXPECT_EQ(Field("t", "f")->m_Depth, 17);
}

// The format's own form: bare values followed by a space, no closing tags
// for the lists of tables and deprecated fields, tags indented with tabs.
TEST_F(DescriptionTest, TheFormatsOwnDialect) {
    // Each bare value is followed by a space, even before "/>", because without it the value would
    // take in the end of the tag. The second field is written with quotes, so both forms are mixed
    // within one list. The indices start straight after the last table, with no closing tag for
    // the list of tables.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<database name=roster shortname=rost version=6 writeshortname=rosw >\r\n"
        "\t<parameters>\r\n\t\t<parameter maxmemory=100 />\r\n\t\t<parameter writemaxmemory=#1f />\r\n\t</parameters>\r\n"
        "\t<tables>\r\n"
        "\t\t<table name=players shortname=PLAY maxinsert=5 insertshortname=PLai savegroups=squad,all >\r\n"
        "\t\t\t<fields>\r\n"
        "\t\t\t\t<field name=id shortname=ID__ type=DBOFIELDTYPE_INTEGER key=True rangelow=-4 depth=32 />\r\n"
        "\t\t\t\t<field name=\"name\" shortname=\"NAME\" type=\"DBOFIELDTYPE_STRING\" depth=\"80\"/>\r\n"
        "\t\t\t</fields>\r\n"
        "\t\t</table>\r\n"
        "\t<indices>\r\n\t\t<index shortname=IX01 tableshortname=PLAY >\r\n"
        "\t\t\t<indexfields>\r\n\t\t\t\t<indexfield shortname=NAME sortdirection=1 />\r\n\t\t\t</indexfields>\r\n"
        "\t\t</index>\r\n\t</indices>\r\n"
        "\t<deprecatedfields>\r\n"
        "\t\t<deprecatedfield tablename=players fieldname=age type=DBOFIELDTYPE_INTEGER reason=unused defaultvalueint=3 />\r\n"
        "</database>\r\n";
    ASSERT_EQ(Import(text), 1);
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
    EXPECT_EQ(mDb->m_Shortname, Short("rost"));
    // Only maxmemory counts towards this total: the writemaxmemory of #1f, which is 31, would have
    // made it 131.
    EXPECT_EQ(mDb->m_MemoryTotal, 100);
    DBoTable* players = mDb->GetTable("players");
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->m_Shortname, Short("PLAY"));
    EXPECT_EQ(players->m_MaxInserts, 5);
    // insertshortname is what switches the property on. The table names no short name for updates
    // or deletions, so the insert property stands alone.
    EXPECT_EQ(players->GetProperties(), uint32_t(DBOTABLEPROPERTY_INSERT));
    ASSERT_EQ(players->m_NbFields, 2);
    // The key attribute comes after the type in this description; written before it, the flag
    // would be lost.
    EXPECT_EQ(players->GetPrimaryKey(), Field("players", "id"));
    EXPECT_EQ(Field("players", "id")->GetRangeLow(), -4);
    EXPECT_EQ(Field("players", "name")->m_Depth, 80);
    ASSERT_NE(mDb->GetSaveGroup("all"), nullptr);
    // One savegroups attribute names two groups, and the table is reachable through the first of
    // them while the second exists as well.
    EXPECT_EQ(mDb->GetSaveGroup("squad")->GetTable(0), players);
    ASSERT_EQ(mDb->m_NbIndices, 1u);
    EXPECT_EQ(mDb->m_pIndices[0].m_pIndexFields[0].m_SortDirection, 1);
    ASSERT_EQ(mDb->m_NbDeprecatedFields, 1u);
    EXPECT_EQ(mDb->m_pDeprecatedFields[0].m_DefaultValue, 3);
}

TEST_F(DescriptionTest, ReportedValuesStillImport) {
    // Each odd value is one that the reader reports and then carries on with: the version, a short
    // name of three characters and one of five, a word that is neither ENABLED nor DISABLED, and a
    // negative depth. Import still answers 1, so the faults are visible only in the assertions.
    const std::string text =
        "<database name=\"d\" version=\"5\">\n<tables>\n"
        "<table name=\"t\" shortname=\"abc\" difflistproperty=\"MAYBE\">\n"
        "<field name=\"f\" shortname=\"abcde\" depth=\"-8\"/>\n</table>\n</tables>\n</database>\n";
    ASSERT_EQ(Import(text), 1);
    EXPECT_TRUE(Asserted("Expected version: 6 Received version: 5"));
    EXPECT_TRUE(Asserted("ENABLED or DISABLED"));
    EXPECT_TRUE(Asserted("Parsed out a signed"));
    EXPECT_TRUE(Asserted("StringLength(pString) == 4"));
    ASSERT_NE(mDb->GetTable("t"), nullptr);
    // The name has three characters, so its fourth byte is zero; the literal spells that byte out.
    EXPECT_EQ(mDb->GetTable("t")->m_Shortname, Short("abc\0"));
    EXPECT_EQ(mDb->GetTable("t")->m_DiffListProperty, 2u);
}

TEST_F(DescriptionTest, FieldFlagsAndTypes) {
    const std::string text = Wrap(
        "<table name=\"t\">\n"
        "<field name=\"a\" key=\"True\" type=\"DBOFIELDTYPE_INTEGER\"/>\n"  // type replaces the flags before it
        "<field name=\"b\" type=\"DBOFIELDTYPE_REAL\" key=\"True\" update=\"True\" null=\"True\"/>\n"
        "<field name=\"c\" type=\"DBOFIELDTYPE_NOTHING\" update=\"true\" fkparenttable=\"other\"/>\n"
        "</table>\n");
    ASSERT_EQ(Import(text), 1);
    DBoTable* table = mDb->GetTable("t");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_NbFields, 3);
    // Fields keep the order of the description, so the indices 0, 1 and 2 are a, b and c.
    const DBoField& a = *table->GetFieldByIndex(0);
    const DBoField& b = *table->GetFieldByIndex(1);
    const DBoField& c = *table->GetFieldByIndex(2);
    // The key flag was set first and then overwritten when the type was read, so only the type is
    // left. In b the type comes first and the flags are added to it.
    EXPECT_EQ(a.GetProperties(), unsigned(DBOFIELDTYPE_INTEGER));
    // Field b does carry the key flag, yet the table reports no primary key. In the format's own
    // dialect above, the key is the first field and is found.
    EXPECT_EQ(table->GetPrimaryKey(), nullptr);
    EXPECT_EQ(b.GetProperties(),
              DBOFIELDTYPE_REAL | DBOFIELDPROPERTY_PRIMARYKEY | DBOFIELDPROPERTY_UPDATE | DBOFIELDPROPERTY_NULL);
    EXPECT_EQ(c.GetProperties(), 0u);  // unknown type, and "true" is not "True"
    EXPECT_STREQ(c.GetFKParentTableName(), "other");
    EXPECT_EQ(b.GetIndex(), 1);
}

TEST_F(DescriptionTest, SaveGroupListsCreateGroups) {
    // The comma after "beta" is followed by an empty name, which counts as a group of its own.
    // That makes three groups and not two, and t2 belongs to both beta and the empty one.
    const std::string text = Wrap(
        "<table name=\"t1\" savegroups=\"alpha,beta\"></table>\n"
        "<table name=\"t2\" savegroups=\"beta,\"></table>\n");
    ASSERT_EQ(Import(text), 1);
    ASSERT_EQ(mDb->GetNbSaveGroups(), 3u);
    DBoSaveGroup* alpha = mDb->GetSaveGroup("ALPHA");
    DBoSaveGroup* beta = mDb->GetSaveGroup("beta");
    DBoSaveGroup* empty = mDb->GetSaveGroup(0u);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(alpha->GetNbTables(), 1u);
    EXPECT_EQ(beta->GetNbTables(), 2u);
    // Links point at the tables' final places in the sorted array.
    EXPECT_EQ(beta->GetTable(0), mDb->GetTable("t1"));
    EXPECT_EQ(beta->GetTable(1), mDb->GetTable("t2"));
    EXPECT_EQ(empty->GetTable(0), mDb->GetTable("t2"));
}

TEST_F(DescriptionTest, SecondImportAddsAndSortsAgain) {
    ASSERT_EQ(Import(Wrap("<table name=\"zeta\"></table>\n<table name=\"alpha\" savegroups=\"g\"></table>\n")), 1);
    ASSERT_EQ(Import(Wrap("<table name=\"mu\"></table>\n")), 1);
    ASSERT_EQ(mDb->m_NbTables, 3u);
    // The comparison is strict, so it rejects two tables with the same hash as well as a wrong
    // order. It starts at 1 because each table is compared with the one before it.
    for (unsigned i = 1; i < mDb->m_NbTables; ++i)
        EXPECT_LT(mDb->m_pTables[i - 1].GetHashID(), mDb->m_pTables[i].GetHashID());
    for (const char* name : {"zeta", "alpha", "mu"}) EXPECT_NE(mDb->GetTable(name), nullptr) << name;
    // The link was made by the first import, and the second one added a table and sorted again. A
    // link still holding the old position could now lead to a different table.
    EXPECT_EQ(mDb->GetSaveGroup("g")->GetTable(0), mDb->GetTable("alpha"));
}

TEST_F(DescriptionTest, IndicesAndDeprecatedFields) {
    // The list of deprecated fields is left without a closing tag, since the format has none for
    // it. The second index field gives no sort direction, which is allowed.
    const std::string text =
        "<database name=\"d\">\n<indices>\n"
        "<index shortname=\"IX01\" tableshortname=\"tttt\">\n<indexfields>\n"
        "<indexfield shortname=\"aaaa\" sortdirection=\"1\"/>\n<indexfield shortname=\"bbbb\"/>\n"
        "</indexfields>\n</index>\n</indices>\n"
        "<deprecatedfields>\n<deprecatedfield tablename=\"t\" fieldname=\"gone\" type=\"DBOFIELDTYPE_INTEGER\" "
        "reason=\"replaced\" defaultvalueint=\"-4\"/>\n</database>\n";
    ASSERT_EQ(Import(text), 1);
    ASSERT_EQ(mDb->m_NbIndices, 1u);
    const DBoIndex_s& index = mDb->m_pIndices[0];
    EXPECT_EQ(index.m_Shortname, Short("IX01"));
    EXPECT_EQ(index.m_TableShortname, Short("tttt"));
    ASSERT_EQ(index.m_NbIndexFields, 2u);
    EXPECT_EQ(index.m_pIndexFields[0].m_SortDirection, 1);
    EXPECT_EQ(index.m_pIndexFields[1].m_Shortname, Short("bbbb"));
    ASSERT_EQ(mDb->m_NbDeprecatedFields, 1u);
    const DBoDeprecatedField& old = mDb->m_pDeprecatedFields[0];
    EXPECT_EQ(old.m_TableHashID, DBoHashString("t"));
    EXPECT_EQ(old.m_FieldHashID, DBoHashString("gone"));
    EXPECT_EQ(old.m_DefaultValue, -4);
    EXPECT_STREQ(old.m_pDeprecatedReason, "replaced");
    // A fifth index field of one index is refused.
    const std::string five =
        "<database name=\"d\">\n<index shortname=\"IX02\">\n<indexfield shortname=\"a001\"/>\n"
        "<indexfield shortname=\"a002\"/>\n<indexfield shortname=\"a003\"/>\n<indexfield shortname=\"a004\"/>\n"
        "<indexfield shortname=\"a005\"/>\n</index>\n</database>\n";
    EXPECT_EQ(Import(five), -7);
    EXPECT_TRUE(Asserted("pIndex->m_NbIndexFields < 4"));
}

TEST_F(DescriptionTest, ErrorKeepsWhatWasRead) {
    const std::string text = Wrap(
        "<table name=\"kept\" savegroups=\"g\"><field name=\"k\"/></table>\n"
        "<table name=\"open\"><field name=\"x\" fkparenttable=\"p\"/>\n<bad/>\n");
    EXPECT_EQ(Import(text), -5);
    ASSERT_NE(mDb->GetTable("kept"), nullptr);
    EXPECT_EQ(mDb->GetTable("kept")->m_NbFields, 1);
    EXPECT_EQ(mDb->GetSaveGroup("g")->GetTable(0), mDb->GetTable("kept"));
    // The open table stays without its fields; nothing leaks (checked at tear-down).
    ASSERT_NE(mDb->GetTable("open"), nullptr);
    // A table receives its fields when it is closed, so x does not count although its line was
    // read without error.
    EXPECT_EQ(mDb->GetTable("open")->m_NbFields, 0);
}

}  // namespace
}  // namespace dbotest
