// The command language: tokens of the lexer, the object stacks, and
// commands compiled and run against a small database.
#include <cstring>

#include "kodb/engine/command/compiler.h"
#include "kodb/engine/command/cursor.h"
#include "kodb/engine/command/lexer.h"
#include "kodb/engine/command/object_stack.h"
#include "tests/kodb/engine/engine_fixture.h"

namespace kodbtest {
namespace {

// Lexes a whole text into its token types, with TOKEN_EOF as the last entry, so a test compares
// the complete sequence. Init already makes the first token current, which is why the type is read
// before Advance.
std::vector<int32_t> Tokens(const char* text) {
    Lexer lexer;
    lexer.Init(text);
    std::vector<int32_t> types;
    // The bound of 64 ends the loop even if a lexer fault kept TOKEN_EOF from coming.
    for (int i = 0; i < 64; ++i) {
        const int32_t type = lexer.GetCurrentToken()->mType;
        types.push_back(type);
        if (type == TOKEN_EOF) break;
        lexer.Advance();
    }
    return types;
}

// Keywords match in lower case, so SELECT is an identifier, and words share tokens with symbols:
// "and" equals "&&". Single bytes above 0x7F stand for whole tokens. After an unknown character or
// an unclosed quote the lexer reports one error and goes on with the next character, while an
// unclosed bracket uses up the rest of the text.
TEST(KodbLexer, WordsSymbolsAndCompactBytes) {
    const struct {
        const char* text;
        std::vector<int32_t> types;
    } cases[] = {
        {"   ", {TOKEN_EOF}},
        {"select SELECT", {TOKEN_SELECT, TOKEN_IDENTIFIER, TOKEN_EOF}},
        {"a - 12", {TOKEN_IDENTIFIER, TOKEN_SUB, TOKEN_INTCONSTANT, TOKEN_EOF}},
        {"7f", {TOKEN_INTCONSTANT, TOKEN_IDENTIFIER, TOKEN_EOF}},
        {"= == != ! && & || | and or", {TOKEN_EQ_OP, TOKEN_EQ_OP, TOKEN_NE_OP, TOKEN_BOOLEAN_NOT, TOKEN_AND_OP,
                                        TOKEN_BITWISE_AND, TOKEN_OR_OP, TOKEN_BITWISE_OR, TOKEN_AND_OP, TOKEN_OR_OP,
                                        TOKEN_EOF}},
        {"\x8D\x92\xBB", {TOKEN_REF32_PARAM, TOKEN_SELECT, TOKEN_OR_OP, TOKEN_EOF}},
        {"a,b", {TOKEN_IDENTIFIER, TOKEN_ERROR, TOKEN_IDENTIFIER, TOKEN_EOF}},
        {"'ab", {TOKEN_ERROR, TOKEN_IDENTIFIER, TOKEN_EOF}},
        {"[open", {TOKEN_ERROR, TOKEN_EOF}},
        {"\xFF", {TOKEN_ERROR, TOKEN_EOF}},
        {"\xB4\xB5", {TOKEN_ERROR, TOKEN_ERROR, TOKEN_EOF}},  // a literal or a name needs its text
    };
    // CaptureAssert takes the place of the current handler while the faulty texts are lexed.
    // Nothing in between leaves the test early, so the old handler is put back even when a
    // comparison fails.
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(CaptureAssert);
    for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.types) << c.text;
    Vy::SetAssertFailureHandler(previous);
}

TEST(KodbLexer, Values) {
    Lexer lexer;
    // A minus directly before a digit belongs to the constant, unlike "a - 12" in the test above,
    // where the space makes it an operator. 4294967295 is the largest 32-bit value and must not be
    // cut or refused. In the bracketed text the lexer sees a backslash before the first closing
    // bracket, which makes that bracket part of the literal.
    lexer.Init("-12 0x1F 2.5f 4294967295 'tbl1' [a\\]b] [c]");
    EXPECT_EQ(lexer.GetCurrentToken()->mValue.mInt, -12);
    EXPECT_EQ(lexer.Advance()->mValue.mUint, 31u);
    const Token* f = lexer.Advance();
    EXPECT_EQ(f->mType, TOKEN_FLOATCONSTANT);
    EXPECT_EQ(f->mValue.mFloat, 2.5f);
    EXPECT_EQ(lexer.Advance()->mValue.mUint, 0xFFFFFFFFu);
    const Token* name = lexer.Advance();
    EXPECT_EQ(name->mType, TOKEN_STRING_IDENTIFIER);
    // The name is read with an explicit length of 4, as mSource is not taken to be terminated
    // where the name ends. Literals have a terminated copy in mText.
    EXPECT_EQ(std::string(name->mSource, 4), "tbl1");
    const Token* first = lexer.Advance();
    EXPECT_STREQ(first->mValue.mText, "a]b");
    // The address is saved before the next Advance, so the check below does not depend on what the
    // token behind first holds by then.
    const char* firstText = first->mValue.mText;
    const Token* second = lexer.Advance();
    EXPECT_STREQ(second->mValue.mText, "c");
    // Literals lie one behind the other in a shared buffer: "a]b" takes three characters and a
    // terminator, so "c" starts 4 bytes later and the first text is not overwritten.
    EXPECT_EQ(second->mValue.mText - firstText, 4);
}

TEST(KodbLexer, LiteralBufferLimit) {
    const Vy::AssertFailureHandler previous = Vy::GetAssertFailureHandler();
    Vy::SetAssertFailureHandler(CaptureAssert);
    // 95 characters and their terminator make 96 bytes, which is accepted; one character more is
    // refused. The refused literal is still passed over as a whole, since the token after the
    // error is the end. Each Tokens call has its own Lexer, so the two texts do not share the
    // space.
    const std::string fits = "[" + std::string(95, 'x') + "]";
    const std::string over = "[" + std::string(96, 'x') + "]";
    EXPECT_EQ(Tokens(fits.c_str()), (std::vector<int32_t>{TOKEN_STRING_LITERAL, TOKEN_EOF}));
    EXPECT_EQ(Tokens(over.c_str()), (std::vector<int32_t>{TOKEN_ERROR, TOKEN_EOF}));
    Vy::SetAssertFailureHandler(previous);
}

// Gives each test a running engine, the compiler's stacks and a table of three people: id 1 with
// score 10 (ann), id 2 with 20 (bob), id 3 with 30 (cid). Row counts, sums and orders expected in
// the tests follow from these rows, so a change here changes many of them.
class CommandTest : public EngineTest {
  protected:
    void SetUp() override {
        // The base set-up comes first: the table is made in the engine it starts.
        EngineTest::SetUp();
        ASSERT_EQ(Compiler::InitStack(3, 255, 255, 4, 16), KDB_ERROR_NONE);
        Table* people = MakePeople(KDbRef("PEOP"), 16);
        AddPerson(people, 1, 10, "ann");
        AddPerson(people, 2, 20, "bob");
        AddPerson(people, 3, 30, "cid");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the compiler's stacks go while the engine below
        // them still runs.
        Compiler::DeInitStack();
        EngineTest::TearDown();
    }
    static constexpr uint32_t kPeople = KDbRef("PEOP");
};

// Objects of 8 bytes, three of them, come at rising addresses, and a fourth request gets a null
// pointer instead of memory beyond the block. Despite the name, Pop takes a free object and Detach
// gives objects back.
TEST_F(CommandTest, ObjectStackHandsOutInOrder) {
    // Declared before the stack, so the lock is held through Release and until the stack object is
    // gone.
    DbLock lock;
    ObjectStack stack;
    ASSERT_EQ(stack.Init(8, 3), KDB_ERROR_NONE);
    auto* a = static_cast<uint8_t*>(stack.Pop());
    auto* b = static_cast<uint8_t*>(stack.Pop());
    auto* c = static_cast<uint8_t*>(stack.Pop());
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(stack.Pop(), nullptr);
    // Gives back the last two of the three objects. One stays in use, so the next Pop returns the
    // second address again.
    stack.Detach(2);
    EXPECT_EQ(stack.Pop(), b);
    stack.Release();
    // An object size of zero is refused as a bad argument.
    EXPECT_EQ(stack.Init(0, 3), KDB_ERROR_BADARG);
}

// The bytes above 0x7F in the command texts are placeholders, each using up the next argument:
// \x8D reads a reference to a database, table or column, \x85 a 32-bit number or, after into, the
// address of one, and \x88 a text or a text buffer. A C++ hex escape swallows every hex digit that
// follows it, so keep a space or a symbol behind each of these bytes.
TEST_F(CommandTest, SelectIntoVariables) {
    uint32_t score = 0;
    char name[16] = {};
    KDbReturn ret;
    // The eight arguments follow the placeholders from left to right: database, column and target
    // twice, table, condition column, and the value 2. The compiler of C++ checks neither their
    // number nor their types here, so text and list must be changed together, with the end marker
    // kept last.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select \x8D into \x85 and \x8D into \x88 from \x8D where \x8D = \x85", kDb,
                                     kScore, &score, kName, name, kPeople, kId, 2u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);
    EXPECT_EQ(score, 20u);
    EXPECT_STREQ(name, "bob");
    // No matching row: the variable stays as it was.
    score = 77;
    // No person has id 9. The call answers with its own error code, not with success and zero
    // rows, and score keeps the 77 set just before.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select \x8D into \x85 from \x8D where \x8D = \x85", kDb, kScore, &score,
                                     kPeople, kId, 9u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NOROWRESOLVE);
    EXPECT_EQ(ret.mRowsAffected, 0);
    EXPECT_EQ(score, 77u);
    // Quoted names and constants instead of placeholders; an 8-bit target.
    uint8_t small = 0;
    // Names in quotes use up no arguments, so the list shrinks to the database and the target.
    // \x83 marks an 8-bit target: a 32-bit placeholder in its place would write past small.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select 'SCOR' into \x83 from 'PEOP' where 'ID__' = 3", kDb, &small,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(small, 30);
}

// The steps build on each other. A fourth person is added, the update changes ids 3 and 4, the
// delete removes these two by their new score, and the last delete empties the table.
TEST_F(CommandTest, InsertUpdateDelete) {
    KDbReturn ret;
    // A set list is joined with "and", just like conditions. The score is left out, and the row is
    // still inserted.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D insert into \x8D set \x8D = \x85 and \x8D = \x88", kDb, kPeople, kId, 4u,
                                     kName, "dee", ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 1);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use 'dbnm' update 'PEOP' set 'SCOR' = 99 and 'NAME' = [it\\]s] where 'ID__' >= 3",
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_DBNOTFOUND);
    // The database reference has unprintable bytes: it comes as a placeholder.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D update 'PEOP' set 'SCOR' = 99 and 'NAME' = [it\\]s] where 'ID__' >= 3", kDb,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Two rows have an id of at least 3: cid and the person inserted above with id 4.
    EXPECT_EQ(ret.mRowsAffected, 2);
    Table* people = mDb->FindTable(kPeople);
    int32_t id;
    uint32_t score;
    std::string name;
    // The 3 is a row number counted from 0, not an id: it is the fourth row, the one inserted
    // above. Its name shows that the escaped bracket arrives in the table without the backslash.
    ReadPerson(people, 3, &id, &score, &name);
    EXPECT_EQ(score, 99u);
    EXPECT_EQ(name, "it]s");
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D delete from \x8D where \x8D = \x85", kDb,
                                     kPeople, kScore, 99u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(ret.mRowsAffected, 2);
    uint16_t rows = 0;
    people->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D delete from \x8D", kDb, kPeople,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    people->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 0);
    // Deleting without a condition also leaves mNextRow at 0, so the table is back at its first
    // row and not merely free of live rows.
    EXPECT_EQ(people->mNextRow, 0);
}

// A condition whose column reference is 0xFFFFFFFF is switched off and takes the value that leaves
// its neighbour to decide. One command text can so serve with and without the condition. Its
// value, the 5 here, must still be passed, because the placeholder uses up an argument all the
// same.
TEST_F(CommandTest, NeutralPredicatesAndGrouping) {
    KDbReturn ret;
    uint32_t id = 0;
    // A switched-off condition is true under and...
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select \x8D into \x85 from \x8D where \x8D = \x85 and \x8D = \x85", kDb, kId,
                                     &id, kPeople, kScore, 30u, 0xFFFFFFFFu, 5u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Only cid has score 30. Had the switched-off condition counted as false, no row would have
    // matched.
    EXPECT_EQ(id, 3u);
    // ...and false under or.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select \x8D into \x85 from \x8D where \x8D = \x85 or \x8D = \x85", kDb, kId,
                                     &id, kPeople, kScore, 20u, 0xFFFFFFFFu, 5u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Only bob has score 20. Had the switched-off condition counted as true, every row would have
    // matched.
    EXPECT_EQ(id, 2u);
    // a and b or c is a and (b or c): id 1 has score 10, so ann matches.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select 'ID__' into \x85 from 'PEOP' where 'ID__' = 1 and 'SCOR' = 99 or "
                                     "'SCOR' = 10",
                                     kDb, &id, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(id, 1u);
    // The parentheses make the and a unit of its own. Bob has id 2 but not score 99, so the left
    // side fails for everyone, and ann gets in by her score of 10.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select 'ID__' into \x85 from 'PEOP' where ('ID__' = 2 and 'SCOR' = 99) or "
                                     "'SCOR' = 10",
                                     kDb, &id, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(id, 1u);
}

// Covers texts that cannot be compiled, names that cannot be found, and arguments that do not fit
// their placeholder. The row count is compared around the first group, and at the end the
// compiler's stacks must be empty again.
TEST_F(CommandTest, RefusalsRunNothing) {
    KDbReturn ret;
    // None of these names a usable database. Malformed texts still answer KDB_ERROR_BADARG, so the
    // grammar is judged before the missing database matters. The insert of a number into a text
    // column answers KDB_ERROR_DBNOTFOUND instead: the column's type can be checked only once its
    // table is found.
    const struct {
        const char* text;
        KDbError expected;
    } cases[] = {
        {"frobnicate", KDB_ERROR_BADARG},
        {"use 'nope' delete from 'PEOP'", KDB_ERROR_DBNOTFOUND},
        {"delete 'PEOP'", KDB_ERROR_BADARG},
        {"delete from PEOP", KDB_ERROR_BADARG},  // names must be quoted
        {"delete from 'PEOP' where 'ID__' = 1 garbage", KDB_ERROR_BADARG},
        {"delete from 'PEOP' where 'ID__' , 1", KDB_ERROR_BADARG},
        {"declare \x8A fastcursor for select 'ID__' from 'PEOP'", KDB_ERROR_BADARG},  // no cursor argument
        {"insert into 'PEOP' set 'NAME' = 5", KDB_ERROR_DBNOTFOUND},
        {"use 'db\x12\x34' update 'PEOP' set 'NAME' = 5", KDB_ERROR_DBNOTFOUND},
    };
    uint16_t before = 0;
    mDb->FindTable(kPeople)->GetNumRows(nullptr, &before);
    for (const auto& c : cases) {
        // C++ has no arrays of length zero, so one unused element is passed and the count of 0
        // says that there are no arguments.
        const CommandArg none[1] = {};
        EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, c.text, none, 0), c.expected) << c.text;
    }
    uint16_t after = 0;
    mDb->FindTable(kPeople)->GetNumRows(nullptr, &after);
    EXPECT_EQ(after, before);
    // A number is never stored as a text's address.
    const CommandArg db[] = {CommandArg::Number(kDb)};
    // Now the database is given, so the command gets as far as the column's type and the mismatch
    // is what refuses it.
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D insert into 'PEOP' set 'NAME' = 5",
                                         db, 1),
              KDB_ERROR_BADARG);
    // The same rule the other way round: a literal text does not go into an integer column.
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D update 'PEOP' set 'ID__' = [text]",
                                         db, 1),
              KDB_ERROR_BADARG);
    // A placeholder without an argument in the counted form is refused.
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D delete from \x8D", nullptr, 0),
              KDB_ERROR_BADARG);
    // The end marker is never taken as a value.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D delete from 'PEOP' where 'ID__' = \x85",
                                     kDb, ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    // The variable form cannot count its arguments. It notices a missing one by meeting the end
    // marker where a value is due, which also raises this assertion.
    EXPECT_TRUE(Asserted("val != ZEPEXPR_VARARGEND"));
    // Counted arguments must have the kind their placeholder reads, and a
    // fetch buffer must hold the column.
    char small[4];
    // The third argument goes to \x88, which writes text. A plain number there would be used as an
    // address, so a Buffer with its size is required.
    const CommandArg wrongKind[] = {CommandArg::Number(kDb), CommandArg::Number(kName), CommandArg::Number(1234),
                                    CommandArg::Number(kPeople)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D select \x8D into \x88 from \x8D",
                                         wrongKind, 4),
              KDB_ERROR_BADARG);
    // "ann" and its terminator would fit into 4 bytes, yet the call is refused: the size is
    // measured against the column, not against the text found in the row.
    const CommandArg tooSmall[] = {CommandArg::Number(kDb), CommandArg::Number(kName), CommandArg::Buffer(small, 4),
                                   CommandArg::Number(kPeople)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D select \x8D into \x88 from \x8D",
                                         tooSmall, 4),
              KDB_ERROR_BADARG);
    // Nine bytes are enough for the NAME column; the test of the text extremes shows that eight
    // are not.
    char fits[9];
    const CommandArg enough[] = {CommandArg::Number(kDb), CommandArg::Number(kName), CommandArg::Buffer(fits, 9),
                                 CommandArg::Number(kPeople)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D select \x8D into \x88 from \x8D",
                                         enough, 4),
              KDB_ERROR_NONE);
    // Without a condition the select delivers the table's first row.
    EXPECT_STREQ(fits, "ann");
    // After this mix of refused and completed commands both stacks are back at zero. A path that
    // kept its objects would use up the fixed stacks after a few calls.
    EXPECT_EQ(Compiler::sStack.mParseInfoStack.InUse(), 0u);
    EXPECT_EQ(Compiler::sStack.mExprNodeStack.InUse(), 0u);
}

TEST_F(CommandTest, DefaultDatabaseWithoutUse) {
    // The pushed database is used by commands that have no "use", so their argument lists no
    // longer begin with a database.
    ASSERT_EQ(DbManager::PushAsDefaultDb(kDb, nullptr, nullptr), KDB_ERROR_NONE);
    KDbReturn ret;
    uint32_t score = 0;
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "select 'SCOR' into \x85 from 'PEOP' where 'ID__' = 1",
                                     &score, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(score, 10u);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "insert into 'PEOP' set 'ID__' = 8",
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Pairs with the push above, so the default does not outlast this test.
    DbManager::PopDefaultDb();
}

// BONU holds a single bonus of 500 for id 3. The join matches it with cid, so one command reads
// from both tables.
TEST_F(CommandTest, JoinsAndUnqualifiedColumns) {
    // A column list ends with an entry whose reference is 0xFFFFFFFF, not with a count. Without
    // that entry the reader would run past the array.
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {KDB_COLTYPE_UINT, -1, KDbRef("BONS"), 32},
                           {0, -1, 0xFFFFFFFFu, 0}};
    Table* bonus = nullptr;
    ASSERT_EQ(mDb->CreateTable(int(KDbRef("BONU")), defs, 4, &bonus), KDB_ERROR_NONE);
    ColLiteral row[3] = {{{.mIntData = 3}, 0, kId, 0}, {{.mUintData = 500}, 0, KDbRef("BONS"), 0}, {}};
    // The row ends with the same mark as the column list. The empty third entry would otherwise
    // carry reference 0, which is not the end mark.
    row[2].mColRef = 0xFFFFFFFFu;
    bonus->InsertRow(row, nullptr);
    KDbReturn ret;
    uint32_t value = 0;
    char name[16] = {};
    // The columns selected and compared are written as table and column. The condition pairs equal
    // ids: 3 is in both tables, so the bonus and the name come from matching rows.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select 'BONU'.'BONS' into \x85 and 'PEOP'.'NAME' into \x88 from 'PEOP' inner "
                                     "join 'BONU' on 'BONU'.'ID__' = 'PEOP'.'ID__'",
                                     kDb, &value, name, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(value, 500u);
    EXPECT_STREQ(name, "cid");
    // In a join a column without its table is refused, even one that BONU does have.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select 'BONS' into \x85 from 'PEOP' inner join 'BONU' on 'BONU'.'ID__' = "
                                     "'PEOP'.'ID__'",
                                     kDb, &value, ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    // The refusal also raises an assertion, whose captured text is looked up here.
    EXPECT_TRUE(Asserted("2 >= mNumJoins"));
}

// Declaring opens the cursor on the query, and each fetch then moves one row on and writes the
// columns it names. Destroy closes it, after which the same object can be declared again.
TEST_F(CommandTest, CursorsWalkTheirQuery) {
    ExprCursor cursor;
    KDbReturn ret;
    EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);  // closed: nothing to do
    // The cursor's address takes the \x8A placeholder, in second place behind the database. The
    // object has to stay where it is until Destroy, as later fetches name it by this address.
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A cursor for select * from \x8D order by \x8D desc", kDb,
                                     &cursor, kPeople, kScore, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    ASSERT_TRUE(cursor.IsOpen());
    std::vector<uint32_t> ids;
    // Ends on any error and checks that it was KDB_ERROR_SEEKEOF, so an unexpected failure is
    // reported instead of looping forever. The fetch has no "use": the cursor already belongs to a
    // database.
    for (;;) {
        uint32_t id = 0;
        const KDbError error = Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "fetch from \x8A \x8D into \x85",
                                                      &cursor, kId, &id, ZEPEXPR_VARARGEND);
        if (error != KDB_ERROR_NONE) {
            EXPECT_EQ(error, KDB_ERROR_SEEKEOF);
            break;
        }
        ids.push_back(id);
    }
    // Scores in falling order, 30, 20, 10, belong to ids 3, 2, 1.
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 2, 1}));
    // The table is held while the cursor is open.
    EXPECT_EQ(mDb->DestroyTable(int(kPeople)), KDB_ERROR_QUERYEXISTS);
    EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);
    EXPECT_FALSE(cursor.IsOpen());

    // Counted arguments: the fetch buffer must hold the text column.
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A cursor for select * from 'PEOP' where 'SCOR' > 15", kDb,
                                     &cursor, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    char small[4];
    char name[9];
    // A first fetch with a 4-byte buffer is refused by the column's size, as in a select.
    const CommandArg tooSmall[] = {CommandArg::Cursor(&cursor), CommandArg::Number(kName), CommandArg::Buffer(small, 4)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "fetch from \x8A \x8D into \x88", tooSmall, 3),
              KDB_ERROR_BADARG);
    const CommandArg fits[] = {CommandArg::Cursor(&cursor), CommandArg::Number(kName), CommandArg::Buffer(name, 9)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "fetch from \x8A \x8D into \x88", fits, 3),
              KDB_ERROR_NONE);
    // Bob is the first row with a score above 15. He still arrives after the refused fetch, so
    // that call did not move the cursor.
    EXPECT_STREQ(name, "bob");
    EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);
}

// Counted fetches into 8- and 16-bit variables receive the low bits of their
// columns, and past the last row the fetch still answers 21.
TEST_F(CommandTest, FetchesIntoNarrowVariables) {
    // An id of -300 and a score of 300 do not fit into 8 bits, and the negative id needs its sign
    // kept in 16 bits.
    ASSERT_EQ(AddPerson(mDb->FindTable(kPeople), -300, 300, "dee"), KDB_ERROR_NONE);
    ExprCursor cursor;
    KDbReturn ret;
    // The condition picks ids 3 and -300, and rising scores put 30 before 300, which fixes the
    // order of the two fetches.
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A cursor for select * from 'PEOP' where 'ID__' > 2 or 'ID__' < 0 "
                                     "order by 'SCOR' asc",
                                     kDb, &cursor, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    uint8_t score = 0;
    int16_t id = 0;
    int8_t low = 0;
    // One cursor, then three pairs of column and target; kId appears twice to fill a 16-bit and an
    // 8-bit variable. The sizes 1, 2 and 1 match the placeholders \x83, \x81 and \x80. The array
    // holds addresses, so it serves all three fetches unchanged.
    const CommandArg args[] = {CommandArg::Cursor(&cursor),   CommandArg::Number(kScore), CommandArg::Buffer(&score, 1),
                               CommandArg::Number(kId),       CommandArg::Buffer(&id, 2), CommandArg::Number(kId),
                               CommandArg::Buffer(&low, 1)};
    const char* fetch = "fetch from \x8A \x8D into \x83 and \x8D into \x81 and \x8D into \x80";
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, fetch, args, 7), KDB_ERROR_NONE);
    EXPECT_EQ(score, 30);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, fetch, args, 7), KDB_ERROR_NONE);
    // 300 is 0x12C, so the low byte is 0x2C, or 44.
    EXPECT_EQ(score, 300 & 0xFF);
    EXPECT_EQ(id, -300);
    // The low byte of -300 is 0xD4, which reads as -44 in a signed 8-bit variable, while the
    // 16-bit variable above holds -300 in full.
    EXPECT_EQ(low, int8_t(-300 & 0xFF));
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, fetch, args, 7), KDB_ERROR_SEEKEOF);
    EXPECT_EQ(ret.mRowsAffected, 0);
    EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);
}

// A cursor over a new table made from a select: the table holds the rows,
// the cursor walks it in the requested order.
TEST_F(CommandTest, CursorIntoANewTable) {
    ExprCursor cursor;
    KDbReturn ret;
    // Here "select into" names a table to be made, not variables. If the declare fails, the last
    // captured assertion is added to the message.
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A cursor for select into 'SNAP' 'ID__' and 'SCOR' from 'PEOP' "
                                     "where 'SCOR' > 15 order by 'SCOR' desc",
                                     kDb, &cursor, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE) << (Asserts().empty() ? std::string() : Asserts().back());
    ASSERT_TRUE(cursor.IsOpen());
    Table* snap = mDb->FindTable(KDbRef("SNAP"));
    ASSERT_NE(snap, nullptr);
    // The new table has the two listed columns, not all the columns of the source.
    EXPECT_EQ(snap->mNumCols, 2);
    std::vector<uint32_t> ids;
    // Any result other than success ends the loop. Had a fetch failed early, the list compared
    // below would be too short.
    for (;;) {
        uint32_t id = 0;
        if (Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "fetch from \x8A 'ID__' into \x85", &cursor, &id,
                                   ZEPEXPR_VARARGEND) != KDB_ERROR_NONE)
            break;
        ids.push_back(id);
    }
    // Bob and cid have scores above 15, and the falling order puts cid, id 3, first.
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 2}));
    // The source table is free again; the new table is held by the cursor.
    EXPECT_EQ(mDb->DestroyTable(int(KDbRef("SNAP"))), KDB_ERROR_QUERYEXISTS);
    // Closing the cursor does not remove the table it made: the next declare with the same name
    // finds it there.
    EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);
    // An existing table is not replaced, and the cursor stays closed.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A cursor for select into 'SNAP' * from 'PEOP'", kDb, &cursor,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_TABLEEXISTS);
    EXPECT_FALSE(cursor.IsOpen());
}

// Fast cursors: the declare's column list and variables serve every fetch;
// their commands stay on the compiler's stacks until the cursors go, given
// back in stack order.
TEST_F(CommandTest, FastCursorsKeepTheirColumns) {
    // A reference, so each InUse below reads the compiler's current count and not a copy.
    const ObjectStack& infos = Compiler::sStack.mParseInfoStack;
    ExprCursor first, second;
    uint32_t id = 0, score = 0;
    KDbReturn ret;
    // The addresses of id and score are given here and written by each later fetch, so both
    // variables must live as long as the cursor is in use.
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A fastcursor for select 'ID__' into \x85 and 'SCOR' into \x85 "
                                     "from 'PEOP' order by 'ID__' asc",
                                     kDb, &first, &id, &score, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // A finished ordinary command leaves nothing on this stack, but this one stays with its
    // cursor.
    EXPECT_EQ(infos.InUse(), 1u);
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    // The fetch names just the cursor; columns and targets come from the declare.
    while (Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "fetch from \x8A", &first, ZEPEXPR_VARARGEND) ==
           KDB_ERROR_NONE)
        rows.push_back({id, score});
    // The loop ends on any failure, so this makes sure it was the end of the rows.
    EXPECT_EQ(ret.mError, KDB_ERROR_SEEKEOF);
    EXPECT_EQ(rows, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}, {2, 20}, {3, 30}}));
    uint32_t other = 0;
    ASSERT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A fastcursor for select 'SCOR' into \x85 from 'PEOP' where "
                                     "'ID__' = 2",
                                     kDb, &second, &other, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Each open fast cursor keeps one command on the stack, the second above the first.
    EXPECT_EQ(infos.InUse(), 2u);
    // The first goes first: its command waits under the second's.
    EXPECT_EQ(first.Destroy(), KDB_ERROR_NONE);
    // Space comes back from the top of the stack. The first command is finished but lies below one
    // still in use, so the count stays at 2 until the second cursor goes, and then falls to 0 in
    // one step.
    EXPECT_EQ(infos.InUse(), 2u);
    EXPECT_EQ(second.Destroy(), KDB_ERROR_NONE);
    EXPECT_EQ(infos.InUse(), 0u);
    // The column entries of the two declares are given back along with their commands.
    EXPECT_EQ(Compiler::sStack.mColumnStack.InUse(), 0u);
    // A fast cursor needs a column list; one that does not open is given back.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A fastcursor for select * from 'PEOP'", kDb, &first,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    // The text is correct, and the failure comes when the table is looked up. By then the command
    // is already on the stack, so this path has to give it back too.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8A fastcursor for select 'ID__' into \x85 from 'NONE'", kDb,
                                     &first, &id, ZEPEXPR_VARARGEND),
              KDB_ERROR_TABLENOTFOUND);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(infos.InUse(), 0u);
}

TEST_F(CommandTest, Aggregates) {
    KDbReturn ret;
    uint32_t count = 0, low = 0, high = 0, sum = 0, other = 0;
    // The condition leaves bob and cid, with scores 20 and 30: two rows, minimum 20, maximum 30,
    // sum 50. Each result has its own target, in the order of the text.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select count ( * ) into \x85 and minimum ( 'SCOR' ) into \x85 and maximum "
                                     "( 'SCOR' ) into \x85 and sum ( 'SCOR' ) into \x85 from 'PEOP' where 'ID__' > 1",
                                     kDb, &count, &low, &high, &sum, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(low, 20u);
    EXPECT_EQ(high, 30u);
    EXPECT_EQ(sum, 50u);
    // The first count joins the group of the minimum; the second is a lone
    // count answered by the table's row count.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select minimum ( 'ID__' ) into \x85 and count ( 'SCOR' ) into \x85 and "
                                     "count ( 'NAME' ) into \x85 from 'PEOP'",
                                     kDb, &low, &count, &other, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(other, 3u);
    // A count may take the star, but a sum needs a column to add up.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select sum ( * ) into \x85 from 'PEOP'", kDb, &sum, ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
}

// The minimum and maximum of a text column are texts, in buffers that hold
// the column; into a number, or into a buffer too small, they are refused.
TEST_F(CommandTest, TextExtremesAreTexts) {
    KDbReturn ret;
    // Nine bytes each, the size the NAME column asks for.
    char low[9] = {}, high[9] = {};
    uint32_t count = 0;
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select minimum ( 'NAME' ) into \x88 and maximum ( 'NAME' ) into \x88 and "
                                     "count ( 'NAME' ) into \x85 from 'PEOP' where 'ID__' > 1",
                                     kDb, low, high, &count, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    // Texts are compared by their characters: of "bob" and "cid", the former is the minimum. Ann
    // would come before both, but the condition on the id excludes her.
    EXPECT_STREQ(low, "bob");
    EXPECT_STREQ(high, "cid");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ret.mRowsAffected, 2);
    // The 5 is a mark: it must still be there after the refused call, which shows that the target
    // was not written.
    uint32_t number = 5;
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select maximum ( 'NAME' ) into \x85 from 'PEOP'", kDb, &number,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    EXPECT_EQ(number, 5u);
    // The mismatch is refused in the other direction as well: the minimum of a number does not go
    // into a text target.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select minimum ( 'SCOR' ) into \x88 from 'PEOP'", kDb, low,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select sum ( 'NAME' ) into \x88 from 'PEOP'", kDb, low,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_BADARG);
    // One byte short of the nine the column needs. The "x" shows afterwards that nothing was
    // written, although "ann" itself would have fitted.
    char small[8] = {'x', 0};
    const CommandArg args[] = {CommandArg::Number(kDb), CommandArg::Buffer(small, 8)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__,
                                         "use \x8D select minimum ( 'NAME' ) into \x88 from 'PEOP'", args, 2),
              KDB_ERROR_BADARG);
    EXPECT_STREQ(small, "x");
}

// Two ways of copying: "select into" makes a new table from the listed columns, and "insert into
// ... select" adds rows to a table that already exists.
TEST_F(CommandTest, CopiesIntoTables) {
    KDbReturn ret;
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D select into 'BEST' 'ID__' and 'NAME' from 'PEOP' where 'SCOR' > 15 order "
                                     "by 'SCOR' desc",
                                     kDb, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    Table* best = mDb->FindTable(KDbRef("BEST"));
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->mNumCols, 2);
    EXPECT_EQ(ret.mRowsAffected, 2);
    ColLiteral first[3] = {};
    char name[9] = {};
    // The caller supplies the memory for text columns. This buffer has to be in place before
    // GetFullRow, at index 1, since NAME is the second column of the new table.
    first[1].mData.mStringData = name;
    best->GetFullRow(0, first);
    EXPECT_EQ(first[0].mData.mIntData, 3);  // the highest score comes first
    EXPECT_STREQ(name, "cid");
    // Starts as true, so the check proves that the call wrote false. Tables made by a select are
    // not persistent.
    bool persistent = true;
    best->IsPersistent(&persistent);
    EXPECT_FALSE(persistent);

    // Whole-table copy without a condition, then a filtered column copy.
    Table* again = MakePeople(KDbRef("AGAI"), 8);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D insert into 'AGAI' * select * from 'PEOP'",
                                     kDb, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    uint16_t rows = 0;
    again->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 3);
    // The columns listed after the target limit the copy. SCOR is not among them and stays 0 in
    // the new row.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D insert into 'AGAI' 'ID__' and 'NAME' select * from 'PEOP' where 'ID__' = 2",
                                     kDb, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    again->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 4);
    int32_t id;
    uint32_t score;
    std::string text;
    // Row 3, counted from 0, is the one added behind the three rows of the whole copy.
    ReadPerson(again, 3, &id, &score, &text);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(score, 0u);  // not copied
    EXPECT_EQ(text, "bob");
    // The star with a condition adds bob and cid again: 4 rows become 6. Copying appends and
    // neither replaces rows nor looks for equal ones.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D insert into 'AGAI' * select * from 'PEOP' where 'ID__' > 1", kDb,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    again->GetNumRows(nullptr, &rows);
    EXPECT_EQ(rows, 6);
}

TEST_F(CommandTest, CopyIntoAnotherDatabaseReadsFromTheDatabaseOfUse) {
    // The source has rows; a table of the same name in the target database
    // is empty, so reading the source from the target would copy nothing.
    KDbError error;
    Database* other = Database::Create(0x77, &error);
    // The target has just the ID__ column, fewer than the source, and the copy with a star still
    // succeeds.
    const ColDef defs[] = {{KDB_COLTYPE_INT, -1, kId, 32}, {0, -1, 0xFFFFFFFFu, 0}};
    Table* keys = nullptr;
    ASSERT_EQ(other->CreateTable(int(KDbRef("PEOP")), defs, 8, &keys), KDB_ERROR_NONE);
    KDbReturn ret;
    // The reference before the dot sends the rows to database 0x77, while the select keeps reading
    // from the database of "use". Both references are placeholders, so the arguments are the
    // source database first, then the target.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D insert into \x8D.'PEOP' * select * from 'PEOP' where 'ID__' > 1", kDb,
                                     0x77u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    EXPECT_EQ(ret.mError, KDB_ERROR_NONE);
    uint16_t rows = 0;
    keys->GetNumRows(nullptr, &rows);
    // Ids 2 and 3 meet the condition.
    EXPECT_EQ(rows, 2);
    // Without a condition the whole table is copied the same way.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D insert into \x8D.'PEOP' * select * from 'PEOP'",
                                     kDb, 0x77u, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    keys->GetNumRows(nullptr, &rows);
    // The 2 rows from before and all 3 of the source.
    EXPECT_EQ(rows, 5);
    other->Destroy();
}

TEST_F(CommandTest, DeclaresIndexesAndTriggers) {
    KDbReturn ret;
    // \x8B reads the number under which the index is filed, and FindIndex below looks it up by the
    // same 5.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8B unique index on 'PEOP' order by 'SCOR' asc", kDb, 5u,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    TableIndex* index = mDb->FindTable(kPeople)->FindIndex(5);
    ASSERT_NE(index, nullptr);
    // Starts as false, so a true afterwards can only come from the call.
    bool unique = false;
    index->IsUnique(&unique);
    EXPECT_TRUE(unique);
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__,
                                     "use \x8D declare \x8B index on 'NONE' order by 'SCOR' asc", kDb, 6u,
                                     ZEPEXPR_VARARGEND),
              KDB_ERROR_TABLENOTFOUND);
    // Static, because a lambda converts to a plain function pointer only if it captures nothing,
    // and a static variable can be used without a capture.
    static int calls = 0;
    // The initial value above is set just once per process, so this line is what resets the count
    // when the test is repeated.
    calls = 0;
    TableTrigger trigger = [](unsigned, unsigned, TableTriggerType, ColLiteral*, ColLiteral*) { ++calls; };
    // \x8C reads a function address, which the variable form takes as it is.
    EXPECT_EQ(Compiler::PerformQuery(&ret, false, __FILE__, __LINE__, "use \x8D declare \x8C tabletrig for 'PEOP'", kDb,
                                     trigger, ZEPEXPR_VARARGEND),
              KDB_ERROR_NONE);
    AddPerson(mDb->FindTable(kPeople), 9, 90, "new");
    // A single insert through the table itself, not through a command, runs the trigger exactly
    // once.
    EXPECT_EQ(calls, 1);
    // A function cannot come from a counted argument list.
    const CommandArg args[] = {CommandArg::Number(kDb), CommandArg::Number(1)};
    EXPECT_EQ(Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, "use \x8D declare \x8C tabletrig for 'PEOP'",
                                         args, 2),
              KDB_ERROR_BADARG);
}

}  // namespace
}  // namespace kodbtest
