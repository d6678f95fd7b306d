// The engine against SQLite in memory: seeded random schemas (signed,
// unsigned, float and text columns of several widths, with and without
// indexes in either direction, some of them filtered), random rows and
// random statements (inserts, filtered and sorted selects, inner and left
// outer joins, aggregates, computed and literal updates, single-row reads
// through the row cache, cursors declared and fetched through the command
// language into variables of 8, 16 and 32 bits, deletes, and the database
// saved and loaded again) run on both; after each statement the results and
// the whole table are compared. Filters compare columns with constants and
// with other columns of the table, use a filtered index's own filter, and
// put NOT and OR over their terms; join conditions link the tables with any
// ordering and add constant bounds and comparisons within the joined table.
// Texts are letters of both cases, compared without case by both (the
// engine's default comparison and SQLite's NOCASE collation); floats are
// quarters within +-50, exact in both. Bounded: a fixed number of seeds and
// statements.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kodb/engine/command/compiler.h"
#include "kodb/engine/command/cursor.h"
#include "kodb/engine/io/rtam_io_callback.h"
#include "kodb/engine/query_helpers.h"
#include "tests/kodb/engine/engine_fixture.h"

namespace kodbtest {
namespace {

// Seeds run from 1 to this count, each with a new schema, a fresh SQLite database and its own run
// of statements.
constexpr int kSeeds = 48;
constexpr int kStatements = 70;
// Capacity of t. The test starts with 30 rows and inserts only while fewer than this many are
// live, so neither side is asked for a row the other has no room for.
constexpr uint16_t kCapacity = 120;
constexpr uint32_t kTable = KDbRef("DIFF");

// Floats print alike from both sides.
std::string FloatText(double value) {
    // Two decimals lose nothing, as values are quarters: -13 / 4 prints as -3.25. Comparing
    // printed text therefore compares the numbers themselves.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// One column of t as both sides know it: `ref` names it to the engine, `name` to SQLite. `bits` is
// the width for texts too, so 48 bits hold at most six letters.
struct Column {
    ColType type;
    uint32_t bits;
    uint32_t ref;
    std::string name;
};

// kOps and kSql run in parallel: one index picks the same comparison for both sides. The order
// matters, because JoinSelect relies on index 2 being equality and on "<>" coming last.
const ExprOp kOps[] = {KDB_OP_LT, KDB_OP_LE, KDB_OP_EQ, KDB_OP_GT, KDB_OP_GE, KDB_OP_NE};
const char* const kSql[] = {"<", "<=", "=", ">", ">=", "<>"};

// The filter of a filtered index: a number column against a constant.
struct IndexFilter {
    // CreateIndex is given the address of this node, and Term copies it, so NOT and AND are built
    // around the copy and leave the index's own filter alone.
    ExprNode node;
    std::string sql;
    uint32_t ref;
    int op;
    ColType type;
    // The raw 32 bits of the constant, also for a signed column: -3 is kept as 0xFFFFFFFD, and the
    // placeholder chosen from `type` tells the command language to read it as signed.
    uint32_t value;
};

// A number variable a fetch writes: its placeholder, width and sign.
struct FetchKind {
    const char* placeholder;
    uint32_t bytes;
    bool isSigned;
};
// CursorSelect draws an index below six, so a kind added here takes part only when that draw is
// widened as well.
const FetchKind kFetchKinds[] = {{"\x80", 1, true},  {"\x81", 2, true},  {"\x82", 4, true},
                                 {"\x83", 1, false}, {"\x84", 2, false}, {"\x85", 4, false}};

// The placeholder of a constant of a column's type.
const char* ConstantPlaceholder(ColType type) {
    // Constants travel at 32 bits whatever the column's width; a 7-bit signed column uses the same
    // placeholder as a 32-bit one. The choice must agree with the CommandArg that Term pushes:
    // Text, Real or Number.
    return type == KDB_COLTYPE_STRING  ? "\x88"
           : type == KDB_COLTYPE_FLOAT ? "\x86"
           : type == KDB_COLTYPE_INT   ? "\x82"
                                       : "\x85";
}

// Each statement method draws its parameters from mRandom, builds the engine's form and the SQL
// side by side, runs both and compares. The draws come from fixed seeds, so adding, removing or
// reordering a draw changes what later statements do. ASSERT macros leave only the method they
// stand in, which is why the test checks HasFatalFailure between statements.
class SqliteDiffTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // CursorSelect and Aggregate run command texts through the Compiler, so its stack is set
        // up here for the whole test and taken down in TearDown.
        ASSERT_EQ(Compiler::InitStack(2, 64, 64, 4, 16), KDB_ERROR_NONE);
    }
    void TearDown() override {
        // The handle is still null when the test ended before a schema was made.
        if (mLite != nullptr) sqlite3_close(mLite);
        Compiler::DeInitStack();
        EngineTest::TearDown();
    }

    // Builds t and u on both sides. It expects mColumns to be empty and the tables of the seed
    // before to be destroyed, which the test sees to. t's indexes are created while t is empty and
    // so are filled by later inserts; u's index is created over rows that are already there.
    void MakeSchema() {
        const Column kinds[] = {{KDB_COLTYPE_INT, 32, 0, ""},  {KDB_COLTYPE_INT, 7, 0, ""},
                                {KDB_COLTYPE_UINT, 16, 0, ""}, {KDB_COLTYPE_UINT, 3, 0, ""},
                                {KDB_COLTYPE_STRING, 48, 0, ""}, {KDB_COLTYPE_FLOAT, 32, 0, ""}};
        // Two to five columns.
        const int count = 2 + int(mRandom() % 4);
        std::vector<ColDef> defs;
        std::string create = "CREATE TABLE t(";
        for (int i = 0; i < count; ++i) {
            // Kinds are drawn with repetition, so two columns may share a type. Those pairs are
            // what Term needs for comparing a column with another column.
            Column c = kinds[mRandom() % 6];
            c.ref = KDbRef("C000") + uint32_t(i);
            c.name = "c" + std::to_string(i);
            mColumns.push_back(c);
            defs.push_back({c.type, -1, c.ref, c.bits});
            // The collation sits on the column, so comparisons, ORDER BY, min and max in later
            // statements ignore case without having to say so.
            const char* kind = c.type == KDB_COLTYPE_STRING  ? " TEXT COLLATE NOCASE"
                               : c.type == KDB_COLTYPE_FLOAT ? " REAL"
                                                             : " INTEGER";
            create += (i > 0 ? ", " : "") + c.name + kind;
        }
        // The reference 0xFFFFFFFF ends a column list; the literal and sort arrays below end the
        // same way.
        defs.push_back({0, -1, 0xFFFFFFFFu, 0});
        ASSERT_EQ(mDb->CreateTable(int(kTable), defs.data(), kCapacity, &mTable), KDB_ERROR_NONE);
        ASSERT_EQ(sqlite3_open(":memory:", &mLite), SQLITE_OK);
        Exec(create + ")");
        // The joined table: u(k, w), k a small unsigned key, with or without an index on k.
        const ColDef joined[] = {{KDB_COLTYPE_UINT, -1, kKey, 8}, {KDB_COLTYPE_INT, -1, kWeight, 32}, {0, -1, 0xFFFFFFFFu, 0}};
        ASSERT_EQ(mDb->CreateTable(int(kJoined), joined, 40, &mJoined), KDB_ERROR_NONE);
        Exec("CREATE TABLE u(k INTEGER, w INTEGER)");
        // 25 rows share 12 possible keys, so at least one key occurs three times or more, and a
        // join on equality can give several rows for one row of t.
        for (int i = 0; i < 25; ++i) {
            const uint32_t k = mRandom() % 12;
            const int32_t w = int32_t(mRandom() % 1000);
            ColLiteral row[3] = {{{.mUintData = k}, 0, kKey, 0}, {{.mIntData = w}, 0, kWeight, 0}, {}};
            row[2].mColRef = 0xFFFFFFFFu;
            ASSERT_EQ(mJoined->InsertRow(row, nullptr), KDB_ERROR_NONE);
            Exec("INSERT INTO u VALUES (" + std::to_string(k) + ", " + std::to_string(w) + ")");
        }
        // Half of the seeds leave u without an index, so joins are checked both with and without
        // one.
        if (mRandom() % 2 == 0) {
            const bool ascending = mRandom() % 2 == 0;
            ColSort byKey[2] = {{0, kKey, ascending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING), 0},
                                {0, 0xFFFFFFFFu, 0, 0}};
            KDbError error;
            ASSERT_NE(mJoined->CreateIndex(1, byKey, nullptr, false, &error), nullptr);
        }
        mIndexFilters.clear();
        // At most two filters are pushed below, so the vector never reallocates and the node
        // addresses given to CreateIndex stay valid. Clearing it above comes after the tables of
        // the seed before are gone.
        mIndexFilters.reserve(3);
        const int indexes = int(mRandom() % 3);
        for (int i = 0; i < indexes; ++i) {
            // The indexed column and the column its filter tests are drawn separately, so they may
            // be the same or differ.
            const int column = int(mRandom() % mColumns.size());
            const bool ascending = mRandom() % 2 == 0;
            ColSort sort[2] = {{0, mColumns[size_t(column)].ref, ascending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING), 0},
                               {0, 0xFFFFFFFFu, 0, 0}};
            // Half of them hold only the rows that pass a comparison of a
            // number column with a constant.
            const Column& tested = mColumns[mRandom() % mColumns.size()];
            ExprNode* filter = nullptr;
            // The draw stands first and is therefore taken whatever the column's type. Text and
            // float columns give an index without a filter.
            if (mRandom() % 2 == 0 && (tested.type == KDB_COLTYPE_INT || tested.type == KDB_COLTYPE_UINT)) {
                std::string unused;
                const auto [data, literal] = Value(tested, &unused);
                IndexFilter f{ExprNode(), "", tested.ref, int(mRandom() % 6), tested.type, data.mUintData};
                f.node.FillTableColRefOpData(kOps[f.op], kTable, tested.ref, tested.type, data);
                f.sql = tested.name + " " + kSql[f.op] + " " + literal;
                mIndexFilters.push_back(f);
                filter = &mIndexFilters.back().node;
            }
            KDbError error;
            // Index numbers start at 1. The filter is null for an index over the whole table.
            ASSERT_NE(mTable->CreateIndex(uint32_t(i + 1), sort, filter, false, &error), nullptr);
        }
    }

    // Runs a statement whose rows, if any, are not wanted. A failure is fatal only for this
    // method: the caller goes on to its end, and the statement loop stops afterwards.
    void Exec(const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(mLite, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << sql << ": " << message;
    }

    // A value within a column's range, as the engine datum and as SQL.
    std::pair<ColData, std::string> Value(const Column& c, std::string* text) {
        ColData data{};
        if (c.type == KDB_COLTYPE_STRING) {
            // Lengths run from 0 to the column's full width: 48 bits give 0 to 6 letters, so empty
            // texts occur too.
            const size_t length = mRandom() % (c.bits / 8 + 1);
            text->clear();
            // Five letters, two of which are case variants of others, make texts that differ only
            // in case frequent. No quote can occur, so the SQL literal needs no escaping.
            for (size_t i = 0; i < length; ++i) text->push_back("abcAB"[mRandom() % 5]);
            data.mStringData = text->data();
            return {data, "'" + *text + "'"};
        }
        if (c.type == KDB_COLTYPE_FLOAT) {
            // A draw of 0 to 400 becomes -200 to 200 and, divided by four, -50 to 50. A draw of
            // 187 gives -13 and so -3.25.
            data.mFloatData = float(int(mRandom() % 401) - 200) / 4.0f;
            return {data, FloatText(data.mFloatData)};
        }
        if (c.type == KDB_COLTYPE_INT) {
            // 7 bits give a span of 64 and values from -64 to 63; 32 bits are capped at 100 and
            // give -100 to 99. The 64-bit shift and arithmetic keep the 32-bit case from
            // overflowing.
            const int64_t span = int64_t(1) << (c.bits - 1);
            const int64_t limit = std::min<int64_t>(span, 100);
            const int32_t v = int32_t(int64_t(mRandom() % uint32_t(2 * limit)) - limit);
            data.mIntData = v;
            return {data, std::to_string(v)};
        }
        // 3 bits give 0 to 7 and 16 bits give 0 to 199. The shift needs a width below 32, which
        // the unsigned kinds of MakeSchema keep.
        const uint32_t v = mRandom() % std::min<uint32_t>(1u << c.bits, 200u);
        data.mUintData = v;
        return {data, std::to_string(v)};
    }

    // One comparison into `leaf`, with its SQL and, when asked, its command
    // text and arguments: a column of t against a constant, against another
    // column of t of the same type, or a filtered index's own filter.
    void Term(ExprNode* leaf, std::string* text, std::string* sql, std::string* command, std::vector<CommandArg>* args) {
        // Without filtered indexes the draw is skipped. Otherwise one term in four repeats an
        // index's own condition, so that selects meet a filter matching the index exactly.
        if (!mIndexFilters.empty() && mRandom() % 4 == 0) {
            const IndexFilter& f = mIndexFilters[mRandom() % mIndexFilters.size()];
            *leaf = f.node;
            *sql = f.sql;
            if (command != nullptr) {
                args->push_back(CommandArg::Number(f.ref));
                args->push_back(CommandArg::Number(uint32_t(kOps[f.op])));
                args->push_back(CommandArg::Number(f.value));
                *command = std::string("\x8D \x91 ") + ConstantPlaceholder(f.type);
            }
            return;
        }
        const Column& c = mColumns[mRandom() % mColumns.size()];
        const int op = int(mRandom() % 6);
        std::vector<const Column*> partners;
        // Partners need the same type but not the same width: a 7-bit signed column may be
        // compared with a 32-bit one. Comparing addresses leaves out the column itself while
        // allowing another of the same kind.
        for (const Column& d : mColumns)
            if (&d != &c && d.type == c.type) partners.push_back(&d);
        if (!partners.empty() && mRandom() % 5 == 0) {
            const Column& d = *partners[mRandom() % partners.size()];
            leaf->FillTableColRefOpTableColRef(kOps[op], kTable, c.ref, kTable, d.ref);
            *sql = c.name + " " + kSql[op] + " " + d.name;
            if (command != nullptr) {
                args->push_back(CommandArg::Number(c.ref));
                args->push_back(CommandArg::Number(uint32_t(kOps[op])));
                args->push_back(CommandArg::Number(d.ref));
                *command = "\x8D \x91 \x8D";
            }
            return;
        }
        const auto [data, literal] = Value(c, text);
        // The leaf and the argument pushed below both come from `data`, and the SQL literal from
        // the same value, so the three forms stand for one constant.
        leaf->FillTableColRefOpData(kOps[op], kTable, c.ref, c.type, data);
        *sql = c.name + " " + kSql[op] + " " + literal;
        if (command != nullptr) {
            // Column, operator and value all come as arguments.
            args->push_back(CommandArg::Number(c.ref));
            args->push_back(CommandArg::Number(uint32_t(kOps[op])));
            switch (c.type) {
                case KDB_COLTYPE_STRING: args->push_back(CommandArg::Text(data.mStringData)); break;
                case KDB_COLTYPE_FLOAT: args->push_back(CommandArg::Real(data.mFloatData)); break;
                // Signed values go through here as raw bits: -5 is passed as 0xFFFFFFFB and read
                // back as signed because of the placeholder.
                default: args->push_back(CommandArg::Number(data.mUintData)); break;
            }
            *command = std::string("\x8D \x91 ") + ConstantPlaceholder(c.type);
        }
    }

    // A filter of one to three comparisons joined by AND or OR, now and
    // then under NOT, built into `nodes` with its SQL text and, when asked,
    // the same filter as a command text with its arguments (the command
    // language has no NOT: such a filter travels as an expression argument).
    ExprNode* Filter(std::vector<ExprNode>* nodes, std::vector<std::string>* texts, std::string* sql,
                     std::string* command = nullptr, std::vector<CommandArg>* args = nullptr) {
        const int count = 1 + int(mRandom() % 3);
        // Sized once, because take() hands out addresses that growth would invalidate. Three terms
        // need at most three leaves, three NOTs, two joins and one NOT over the whole: nine nodes
        // of the ten made here.
        nodes->assign(size_t(3 * count + 1), ExprNode());
        // One string for each term, also made up front: a short string that moved would leave the
        // leaf's text pointer dangling.
        texts->assign(size_t(count), std::string());
        size_t used = 0;
        auto take = [&] { return &(*nodes)[used++]; };
        // The SQL is wrapped in parentheses, so NOT covers the same subtree there as the new node
        // does in the expression.
        auto negate = [&](ExprNode* child, std::string* text) {
            ExprNode* node = take();
            node->FillExprOpUint32(KDB_OP_NOT, KDB_COLTYPE_UINTEXPR, child, KDB_COLTYPE_UINT, 0);
            *text = "NOT (" + *text + ")";
            return node;
        };
        // The caller may already have pushed arguments that come before the filter; this marks
        // where the filter's own begin.
        const size_t firstArg = args != nullptr ? args->size() : 0;
        bool spelled = true;
        ExprNode* root = nullptr;
        for (int i = 0; i < count; ++i) {
            ExprNode* leaf = take();
            std::string term;
            std::string commandTerm;
            // Arguments are pushed term by term even if a NOT turns up later, in which case the
            // end of this method takes them back.
            Term(leaf, &(*texts)[size_t(i)], &term, command != nullptr ? &commandTerm : nullptr, args);
            if (mRandom() % 8 == 0) {
                leaf = negate(leaf, &term);
                spelled = false;
            }
            if (root == nullptr) {
                root = leaf;
                *sql = term;
                if (command != nullptr) *command = commandTerm;
                continue;
            }
            // AND is chosen twice as often as OR.
            const bool both = mRandom() % 3 != 0;
            ExprNode* join = take();
            join->FillExpressions(both ? KDB_OP_AND : KDB_OP_OR, KDB_COLTYPE_UINTEXPR, root, KDB_COLTYPE_UINTEXPR, leaf);
            // The tree grows to the left and the parentheses follow it, as in ((a AND b) OR c).
            // Neither SQL nor the command language has to apply its own precedence, which could
            // group the terms differently.
            root = join;
            *sql = "(" + *sql + (both ? " AND " : " OR ") + term + ")";
            if (command != nullptr) *command = "(" + *command + (both ? " and " : " or ") + commandTerm + ")";
        }
        // This may also wrap a lone term that is already negated, giving NOT (NOT (x)).
        if (mRandom() % 8 == 0) {
            root = negate(root, sql);
            spelled = false;
        }
        if (command != nullptr && !spelled) {
            // Drops the arguments of the single terms but keeps the caller's earlier ones, then
            // passes the whole tree as one argument. The argument refers to the root in *nodes, so
            // *nodes must outlive the command's run.
            args->resize(firstArg);
            args->push_back(CommandArg::Expression(root));
            *command = "\x90";
        }
        return root;
    }

    // The members of a datum share storage, so the column's type decides which one to read.
    // SqliteRows prints values in the same form.
    std::string Cell(const Column& c, const ColLiteral& literal) const {
        if (c.type == KDB_COLTYPE_STRING) return literal.mData.mStringData;
        if (c.type == KDB_COLTYPE_INT) return std::to_string(literal.mData.mIntData);
        if (c.type == KDB_COLTYPE_FLOAT) return FloatText(literal.mData.mFloatData);
        return std::to_string(literal.mData.mUintData);
    }

    // Literals of every column of t, text columns reading into buffers of
    // their own.
    void RowLiterals(std::vector<ColLiteral>* literals, std::vector<std::vector<char>>* texts) const {
        literals->assign(mColumns.size() + 1, ColLiteral{});
        // Sixteen bytes hold the longest text of six letters and its terminator.
        texts->assign(mColumns.size(), std::vector<char>(16, 0));
        for (size_t i = 0; i < mColumns.size(); ++i) {
            (*literals)[i].mColRef = mColumns[i].ref;
            (*literals)[i].mData.mStringData = (*texts)[i].data();
        }
        literals->back().mColRef = 0xFFFFFFFFu;
    }

    // The bar after each cell, the last one included, matches the lines of SqliteRows, so rows can
    // be compared as strings.
    std::string Line(const std::vector<ColLiteral>& literals) const {
        std::string line;
        for (size_t i = 0; i < mColumns.size(); ++i) line += Cell(mColumns[i], literals[i]) + "|";
        return line;
    }

    std::string EngineRow(uint16_t row) {
        std::vector<ColLiteral> literals;
        std::vector<std::vector<char>> texts;
        RowLiterals(&literals, &texts);
        mTable->GetRowData(row, literals.data());
        return Line(literals);
    }

    // Gives each row as one string, its cells ended by bars. SQL that does not prepare is reported
    // and gives no rows, since stepping a null statement returns an error code and ends the loop.
    std::vector<std::string> SqliteRows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mLite, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite's own text for a float has another number of decimals, so floats go
                // through FloatText as the engine's do.
                if (sqlite3_column_type(statement, i) == SQLITE_FLOAT) {
                    line += FloatText(sqlite3_column_double(statement, i)) + "|";
                    continue;
                }
                const unsigned char* text = sqlite3_column_text(statement, i);
                // NULL has no text and becomes an empty cell, as with min and max over no rows.
                line += std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "") + "|";
            }
            rows.push_back(line);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // The names in the order of mColumns, which is also the order in which Line and Insert lay out
    // their cells.
    std::string AllColumns() const {
        std::string list;
        for (size_t i = 0; i < mColumns.size(); ++i) list += (i > 0 ? ", " : "") + mColumns[i].name;
        return list;
    }

    // Compares the tables as unordered collections: the two sides need not store rows in the same
    // order, but duplicates count. The comparison is by bytes, so a text that came back in the
    // wrong case is found here although filters would call it equal.
    void ExpectSameTable(const std::string& after) {
        std::vector<std::string> engine;
        // mNextRow is one past the highest row slot in use; deleted rows keep their slot and are
        // skipped.
        for (uint16_t row = 0; row < mTable->mNextRow; ++row)
            if (!mTable->GetRowDeleted(row)) engine.push_back(EngineRow(row));
        std::vector<std::string> lite = SqliteRows("SELECT " + AllColumns() + " FROM t");
        std::sort(engine.begin(), engine.end());
        std::sort(lite.begin(), lite.end());
        ASSERT_EQ(engine, lite) << "after " << after;
    }

    void Insert() {
        std::vector<ColLiteral> row(mColumns.size() + 1);
        // Sized before the loop, as the row's text data point into these strings until InsertRow
        // has run.
        std::vector<std::string> texts(mColumns.size());
        std::string values;
        for (size_t i = 0; i < mColumns.size(); ++i) {
            const auto [data, literal] = Value(mColumns[i], &texts[i]);
            row[i].mColRef = mColumns[i].ref;
            row[i].mData = data;
            values += (i > 0 ? ", " : "") + literal;
        }
        row.back().mColRef = 0xFFFFFFFFu;
        ASSERT_EQ(mTable->InsertRow(row.data(), nullptr), KDB_ERROR_NONE);
        Exec("INSERT INTO t (" + AllColumns() + ") VALUES (" + values + ")");
    }

    // Reads a filtered select of the engine from first to last through a Query and leaves the
    // comparison to ExpectSameSelection.
    void Select() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = Filter(&nodes, &texts, &where);
        const size_t sortColumn = mRandom() % mColumns.size();
        const bool sorted = mRandom() % 2 == 0;
        const bool ascending = mRandom() % 2 == 0;
        ColSort sort[2] = {{0, mColumns[sortColumn].ref, ascending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING), 0},
                           {0, 0xFFFFFFFFu, 0, 0}};
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        // With no sort the engine may return the rows in whatever order its plan gives, so then
        // only the collection of rows is compared.
        Query* q = Query::Select(mDb, joins, filter, sorted ? sort : nullptr, false, &ret, __FILE__, __LINE__);
        ASSERT_NE(q, nullptr) << where;
        std::vector<std::string> engine;
        std::vector<std::string> keys;
        std::vector<ColLiteral> literals(mColumns.size() + 1);
        std::vector<std::vector<char>> buffers(mColumns.size(), std::vector<char>(16, 0));
        for (size_t i = 0; i < mColumns.size(); ++i) literals[i].mColRef = mColumns[i].ref;
        literals.back().mColRef = 0xFFFFFFFFu;
        for (int step = 0;; ++step) {
            for (size_t i = 0; i < mColumns.size(); ++i) {
                // Cleared for each row, so that a longer text read before cannot leave letters
                // behind in this one.
                std::fill(buffers[i].begin(), buffers[i].end(), 0);
                literals[i].mData.mStringData = buffers[i].data();
            }
            // The first call seeks to the start; later ones move on by one. Any error ends the
            // loop, and the comparisons after it notice a walk that stopped early.
            if (q->Retrieve(step == 0 ? KDB_SEEK_FIRST : KDB_SEEK_CURRENT, step == 0 ? 0 : 1, literals.data()) !=
                KDB_ERROR_NONE)
                break;
            std::string line;
            for (size_t i = 0; i < mColumns.size(); ++i) line += Cell(mColumns[i], literals[i]) + "|";
            engine.push_back(line);
            keys.push_back(Cell(mColumns[sortColumn], literals[sortColumn]));
        }
        // Destroyed before the comparisons, whose fatal failures could otherwise leave the query
        // open.
        q->Destroy();
        EXPECT_EQ(ret.mRowsAffected, engine.size()) << where;
        ExpectSameSelection(engine, keys, where, sortColumn, ascending, sorted);
    }

    // Rows (and, when sorted, the sequence of their keys) as SQLite selects
    // them.
    // `shown`, when given, is the SQL of each column as the engine's side
    // shows it (a number read into a narrower variable).
    void ExpectSameSelection(std::vector<std::string> engine, std::vector<std::string> keys, const std::string& where,
                             size_t sortColumn, bool ascending, bool sorted, const std::vector<std::string>& shown = {}) {
        std::string list = AllColumns();
        std::string key = mColumns[sortColumn].name;
        if (!shown.empty()) {
            list.clear();
            for (size_t i = 0; i < shown.size(); ++i) list += (i > 0 ? ", " : "") + shown[i];
            key = shown[sortColumn];
        }
        // Ordered by the full column even when `shown` narrows it. For 127 and 128 read into a
        // signed byte the expected keys are 127 and -128 in ascending order, which sorting by the
        // shown value would reverse.
        const std::string order = " ORDER BY " + mColumns[sortColumn].name + (ascending ? " ASC" : " DESC");
        std::vector<std::string> lite = SqliteRows("SELECT " + list + " FROM t WHERE " + where + order);
        ASSERT_EQ(engine.size(), lite.size()) << where;
        if (sorted) {
            // Equal keys may come in another order: the key sequence must agree.
            std::vector<std::string> liteKeys = SqliteRows("SELECT " + key + " FROM t WHERE " + where + order);
            // Texts equal but for case are equal keys: compared folded.
            auto fold = [](std::string key) {
                for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                return key;
            };
            // SqliteRows ends the cell with a bar, while the engine's keys have none: "12|"
            // becomes "12".
            for (std::string& key : liteKeys) key = fold(key.substr(0, key.size() - 1));
            for (std::string& key : keys) key = fold(key);
            ASSERT_EQ(keys, liteKeys) << where << order;
        }
        // Whole rows are compared without folding, so here the case of each letter must agree.
        std::sort(engine.begin(), engine.end());
        std::sort(lite.begin(), lite.end());
        ASSERT_EQ(engine, lite) << where;
    }

    // A cursor declared over a filtered, ordered select and fetched row by
    // row, both through the command language.
    void CursorSelect() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        std::string condition;
        // Arguments are matched to placeholders by position: database, cursor, table, then the
        // filter's own, and last the sort column. The null cursor holds slot 1 until the cursor
        // exists.
        std::vector<CommandArg> args = {CommandArg::Number(kDb), CommandArg::Cursor(nullptr), CommandArg::Number(kTable)};
        Filter(&nodes, &texts, &where, &condition, &args);
        const size_t sortColumn = mRandom() % mColumns.size();
        const bool ascending = mRandom() % 2 == 0;
        args.push_back(CommandArg::Number(mColumns[sortColumn].ref));
        // Declared after the nodes and texts its filter points into, so that on an early return it
        // is destroyed before them.
        ExprCursor cursor;
        args[1] = CommandArg::Cursor(&cursor);
        const std::string declare = "use \x8D declare \x8A cursor for select * from \x8D where " + condition +
                                    " order by \x8D " + (ascending ? "asc" : "desc");
        KDbReturn ret;
        const KDbError declared = Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, declare.c_str(),
                                                             args.data(), unsigned(args.size()));
        if (declared == KDB_ERROR_NOROWRESOLVE) {
            // Nothing selected: the cursor is still open, and fetches end at once.
            EXPECT_TRUE(SqliteRows("SELECT 1 FROM t WHERE " + where).empty()) << where;
        } else {
            ASSERT_EQ(declared, KDB_ERROR_NONE) << where;
        }
        ASSERT_TRUE(cursor.IsOpen()) << where;
        // One fetch reads every column into a variable: texts into buffers,
        // floats into floats, integers into 8, 16 or 32 bits of either sign,
        // which receive the value's low bits.
        std::string fetch = "fetch from \x8A";
        std::vector<CommandArg> fetchArgs = {CommandArg::Cursor(&cursor)};
        // Sized once, because the fetch arguments keep the addresses of these elements and of the
        // buffers for the whole loop.
        std::vector<ColData> numbers(mColumns.size());
        std::vector<std::vector<char>> buffers(mColumns.size(), std::vector<char>(16, 0));
        std::vector<const FetchKind*> kinds(mColumns.size(), nullptr);
        std::vector<std::string> shown(mColumns.size());
        for (size_t i = 0; i < mColumns.size(); ++i) {
            const Column& c = mColumns[i];
            const char* placeholder = c.type == KDB_COLTYPE_STRING ? "\x88" : "\x86";
            shown[i] = c.name;
            uint32_t bytes = 4;
            if (c.type == KDB_COLTYPE_INT || c.type == KDB_COLTYPE_UINT) {
                kinds[i] = &kFetchKinds[mRandom() % 6];
                placeholder = kinds[i]->placeholder;
                bytes = kinds[i]->bytes;
                // Computed in 64 bits: four bytes need a shift by 32 and give a mask of 4294967295
                // and a half of 2147483648.
                const std::string mask = std::to_string((uint64_t(1) << (8 * bytes)) - 1);
                const std::string half = std::to_string(uint64_t(1) << (8 * bytes - 1));
                // A set sign bit counts negative: less twice its weight.
                shown[i] = kinds[i]->isSigned ? "((" + c.name + " & " + mask + ") - (" + c.name + " & " + half + ") * 2)"
                                              : "(" + c.name + " & " + mask + ")";
            }
            fetch += std::string(i > 0 ? " and" : "") + " \x8D into " + placeholder;
            fetchArgs.push_back(CommandArg::Number(c.ref));
            // The byte count tells the fetch how much it may write, and it must agree with the
            // width of the placeholder.
            fetchArgs.push_back(c.type == KDB_COLTYPE_STRING ? CommandArg::Buffer(buffers[i].data(), 16)
                                                            : CommandArg::Buffer(&numbers[i], bytes));
        }
        // What a variable of a kind holds, as text.
        auto narrow = [](const FetchKind& kind, const ColData& data) {
            // Only the variable's own bytes are copied, the rest staying zero. In little-endian
            // storage they are the low ones: a byte of 0x96 gives the word 150, which reads as
            // -106 when signed.
            uint32_t word = 0;
            std::memcpy(&word, &data, kind.bytes);
            if (kind.bytes == 1) return kind.isSigned ? std::to_string(int8_t(word)) : std::to_string(uint8_t(word));
            if (kind.bytes == 2) return kind.isSigned ? std::to_string(int16_t(word)) : std::to_string(uint16_t(word));
            return kind.isSigned ? std::to_string(int32_t(word)) : std::to_string(word);
        };
        std::vector<std::string> engine;
        std::vector<std::string> keys;
        for (;;) {
            // Buffers and numbers are reset before each fetch, so a column the fetch failed to
            // write would not pass with the previous row's value.
            for (auto& buffer : buffers) std::fill(buffer.begin(), buffer.end(), 0);
            for (ColData& number : numbers) number.mStringData = nullptr;
            const KDbError error = Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, fetch.c_str(),
                                                              fetchArgs.data(), unsigned(fetchArgs.size()));
            // Any error ends the loop, so a failing fetch cannot repeat forever, but only the end
            // of the selection is accepted.
            if (error != KDB_ERROR_NONE) {
                EXPECT_EQ(error, KDB_ERROR_SEEKEOF) << where;
                break;
            }
            std::string line;
            for (size_t i = 0; i < mColumns.size(); ++i) {
                ColLiteral value{};
                value.mData = numbers[i];
                if (mColumns[i].type == KDB_COLTYPE_STRING) value.mData.mStringData = buffers[i].data();
                // Integer columns are shown as their variable holds them; texts and floats have no
                // kind and are printed by Cell.
                const std::string cell = kinds[i] != nullptr ? narrow(*kinds[i], numbers[i]) : Cell(mColumns[i], value);
                line += cell + "|";
                if (i == sortColumn) keys.push_back(cell);
            }
            engine.push_back(line);
        }
        EXPECT_EQ(cursor.Destroy(), KDB_ERROR_NONE);
        // A cursor select has an order in each case, so the key sequence is checked too, with the
        // narrowed expressions in `shown` standing for the columns.
        ExpectSameSelection(engine, keys, where, sortColumn, ascending, true, shown);
    }

    // t joined with u, inner or left outer, on a number column of t compared
    // with u.k (any ordering when both are unsigned: the engine compares by
    // the left side's type), AND-ed in some order with a constant bound on
    // u.k and a comparison of u's own columns, which SQLite reads in the same
    // ON clause. The filter tests t (a filter on the outer-joined table would
    // narrow its join condition here, and the result in SQL).
    void JoinSelect() {
        // The first integer column of t makes the link. A schema of only texts and floats has
        // none, and the statement is then skipped on both sides.
        const Column* on = nullptr;
        for (const Column& c : mColumns)
            if ((c.type == KDB_COLTYPE_INT || c.type == KDB_COLTYPE_UINT) && on == nullptr) on = &c;
        if (on == nullptr) return;
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = Filter(&nodes, &texts, &where);
        const bool outer = mRandom() % 2 == 0;
        // The condition and the AND nodes further down are referred to by the query, so they are
        // locals that outlive its Destroy.
        ExprNode parts[3];
        std::vector<std::pair<ExprNode*, std::string>> terms;
        // A signed column is linked by equality alone. As u.k is unsigned and stands on the left,
        // a value of -1 would be compared as 4294967295: u.k < -1 would hold in the engine and not
        // in SQL. For equality this does no harm, as no key is that large. The draw below five
        // leaves out "<>".
        const int link = on->type == KDB_COLTYPE_UINT ? int(mRandom() % 5) : 2;
        parts[0].FillTableColRefOpTableColRef(kOps[link], kJoined, kKey, kTable, on->ref);
        terms.push_back({&parts[0], std::string("u.k ") + kSql[link] + " t." + on->name});
        if (mRandom() % 2 == 0) {
            const int op = int(mRandom() % 6);
            const uint32_t bound = mRandom() % 12;
            parts[1].FillTableColRefOpUint32(kOps[op], kJoined, kKey, KDB_COLTYPE_UINT, bound);
            terms.push_back({&parts[1], std::string("u.k ") + kSql[op] + " " + std::to_string(bound)});
        }
        if (mRandom() % 3 == 0) {
            const int op = int(mRandom() % 6);
            // Here the signed weight is on the left, so the comparison is signed; keys of 0 to 11
            // mean the same either way.
            parts[2].FillTableColRefOpTableColRef(kOps[op], kJoined, kWeight, kJoined, kKey);
            terms.push_back({&parts[2], std::string("u.w ") + kSql[op] + " u.k"});
        }
        // The place of the link among the terms varies, so the engine has to find it in any
        // position. How std::shuffle uses the generator is up to the standard library, so one seed
        // may give different statements on different platforms.
        std::shuffle(terms.begin(), terms.end(), mRandom);
        // Up to three terms need at most two ANDs, nested to the left. AND alone joins them, so
        // the SQL does without parentheses.
        ExprNode ands[2];
        ExprNode* condition = terms[0].first;
        std::string onSql = terms[0].second;
        for (size_t k = 1; k < terms.size(); ++k) {
            ands[k - 1].FillExpressions(KDB_OP_AND, KDB_COLTYPE_UINTEXPR, condition, KDB_COLTYPE_UINTEXPR, terms[k].first);
            condition = &ands[k - 1];
            onSql += " AND " + terms[k].second;
        }
        JoinExpr joins[3] = {{kTable, 0, nullptr},
                             {kJoined, outer ? uint32_t(KDB_JOIN_LEFTOUTER) : uint32_t(KDB_JOIN_INNER), condition},
                             {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        Query* q = Query::Select(mDb, joins, filter, nullptr, false, &ret, __FILE__, __LINE__);
        ASSERT_NE(q, nullptr) << where;
        std::vector<std::string> engine;
        // One literal for each column of t, one for u.w and the terminator. They name their table,
        // because two tables are joined.
        std::vector<ColLiteral> literals(mColumns.size() + 2);
        std::vector<std::vector<char>> buffers(mColumns.size(), std::vector<char>(16, 0));
        for (size_t i = 0; i < mColumns.size(); ++i) literals[i] = {{}, kTable, mColumns[i].ref, 0};
        literals[mColumns.size()] = {{}, kJoined, kWeight, 0};
        literals.back().mColRef = 0xFFFFFFFFu;
        for (int step = 0;; ++step) {
            for (size_t i = 0; i < mColumns.size(); ++i) {
                std::fill(buffers[i].begin(), buffers[i].end(), 0);
                literals[i].mData.mStringData = buffers[i].data();
            }
            // Cleared for each row, so that the weight of the row before cannot appear where the
            // outer join found no partner.
            literals[mColumns.size()].mData.mIntData = 0;
            if (q->Retrieve(step == 0 ? KDB_SEEK_FIRST : KDB_SEEK_CURRENT, step == 0 ? 0 : 1, literals.data()) !=
                KDB_ERROR_NONE)
                break;
            std::string line;
            for (size_t i = 0; i < mColumns.size(); ++i) line += Cell(mColumns[i], literals[i]) + "|";
            engine.push_back(line + std::to_string(literals[mColumns.size()].mData.mIntData) + "|");
        }
        q->Destroy();
        std::string columns;
        for (const Column& c : mColumns) columns += "t." + c.name + ", ";
        // A missing outer row reads as 0 in the engine.
        const std::string sql = "SELECT " + columns + "COALESCE(u.w, 0) FROM t " + (outer ? "LEFT JOIN" : "JOIN") +
                                " u ON " + onSql + " WHERE " + where;
        std::vector<std::string> lite = SqliteRows(sql);
        // No order was asked for, so both sides are sorted before the comparison.
        std::sort(engine.begin(), engine.end());
        std::sort(lite.begin(), lite.end());
        ASSERT_EQ(engine, lite) << sql;
        EXPECT_EQ(ret.mRowsAffected, engine.size()) << sql;
    }

    // The database saved to memory and loaded again: in place of its tables
    // (which come back with their rows and their index definitions, the
    // indexes rebuilt), or over them, emptying each and appending the saved
    // rows. The row storage and its checksum come back the same.
    void SaveAndLoad() {
        unsigned before = 0;
        ASSERT_EQ(mDb->GetCRC(&before), KDB_ERROR_NONE);
        RtamIoCallback out(RtamIoCallback::OUTPUT);
        ASSERT_EQ(mDb->Save(&out), KDB_ERROR_NONE);
        // Copied out, because the output buffer is given back on the next line while the load
        // still has to read the bytes.
        const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
        RtamIoCallback::FreeBuffer(out.GetBuffer(), out.GetBufferSize());
        const bool replace = mRandom() % 2 == 0;
        if (replace) {
            // Both tables must be gone for the new-only load to bring them in again. From here
            // until the lookups below, mTable and mJoined must not be used.
            ASSERT_EQ(mDb->DestroyTable(int(kTable)), KDB_ERROR_NONE);
            ASSERT_EQ(mDb->DestroyTable(int(kJoined)), KDB_ERROR_NONE);
        }
        RtamIoCallback in(RtamIoCallback::INPUT, bytes.data(), unsigned(bytes.size()));
        ASSERT_EQ(mDb->Load(replace ? KDB_LOAD_NEWONLY : KDB_LOAD_CLEARAPPEND, &in), KDB_ERROR_NONE);
        mTable = mDb->FindTable(kTable);
        mJoined = mDb->FindTable(kJoined);
        ASSERT_NE(mTable, nullptr);
        ASSERT_NE(mJoined, nullptr);
        unsigned after = 0;
        ASSERT_EQ(mDb->GetCRC(&after), KDB_ERROR_NONE);
        EXPECT_EQ(after, before) << (replace ? "replaced" : "appended");
    }

    // Uses one filter in up to three ways: as an expression for the row count, as a command text
    // for the extremes of a text column, and as an expression again for the statistics of a number
    // column.
    void Aggregate() {
        // The smallest and largest text of a text column, through the command
        // language into buffers.
        const Column* text = nullptr;
        for (const Column& c : mColumns)
            if (c.type == KDB_COLTYPE_STRING) text = &c;
        char low[16] = {};
        char high[16] = {};
        // Without a text column the command is never run, but the arguments are still built
        // because Filter appends its own to them.
        const uint32_t textRef = text != nullptr ? text->ref : 0;
        std::vector<CommandArg> args = {CommandArg::Number(kDb),      CommandArg::Number(textRef), CommandArg::Buffer(low, 16),
                                        CommandArg::Number(textRef), CommandArg::Buffer(high, 16), CommandArg::Number(kTable)};
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        std::string condition;
        ExprNode* filter = Filter(&nodes, &texts, &where, &condition, &args);
        // A lone count is the table's filtered count.
        uint16_t counted = 0;
        // This count also decides below whether the command should report that no row was found;
        // it is itself checked against SQLite first.
        EXPECT_EQ(mDb->FindTable(kTable)->GetNumRows(filter, &counted), KDB_ERROR_NONE) << where;
        EXPECT_EQ(SqliteRows("SELECT count(*) FROM t WHERE " + where), std::vector<std::string>{std::to_string(counted) + "|"})
            << where;
        if (text != nullptr) {
            const std::string command =
                "use \x8D select minimum ( \x8D ) into \x88 and maximum ( \x8D ) into \x88 from \x8D where " + condition;
            KDbReturn ret;
            const KDbError error = Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, command.c_str(), args.data(),
                                                              unsigned(args.size()));
            const std::string sql = "SELECT min(" + text->name + "), max(" + text->name + ") FROM t WHERE " + where;
            const std::vector<std::string> lite = SqliteRows(sql);
            if (counted == 0) {
                EXPECT_EQ(error, KDB_ERROR_NOROWRESOLVE) << sql;
            } else {
                EXPECT_EQ(error, KDB_ERROR_NONE) << sql;
                // Texts equal but for case are equal: either may be the extreme.
                auto fold = [](std::string value) {
                    for (char& ch : value) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                    return value;
                };
                EXPECT_EQ(fold(std::string(low) + "|" + high + "|"), fold(lite.at(0))) << sql;
            }
        }
        const Column* number = nullptr;
        // Takes the last column that is not a text, floats included.
        for (const Column& c : mColumns)
            if (c.type != KDB_COLTYPE_STRING) number = &c;
        if (number == nullptr) return;
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        ColStats stats{};
        KDbReturn ret;
        const KDbError error = KDbQryColStats(mDb, joins, filter, KDbTableColRef(0, number->ref), &stats, &ret);
        const std::string sql = "SELECT count(*), min(" + number->name + "), max(" + number->name + "), sum(" +
                                number->name + ") FROM t WHERE " + where;
        const std::vector<std::string> lite = SqliteRows(sql);
        ASSERT_EQ(lite.size(), 1u);
        // A test for the prefix "0|", so a count of 10 does not match. With no rows the min, max
        // and sum are NULL in SQL, and only the count can be compared.
        if (lite[0].rfind("0|", 0) == 0) {
            EXPECT_EQ(stats.mCount, 0u) << sql;
            return;
        }
        ASSERT_EQ(error, KDB_ERROR_NONE) << sql;
        const bool isSigned = number->type == KDB_COLTYPE_INT;
        // min, max and sum are shown in the column's own type. The sum fits: 120 rows of at most
        // 199 add up to 23880, and float sums of quarters up to 6000 are exact.
        auto show = [&](const ColData& d) {
            if (number->type == KDB_COLTYPE_FLOAT) return FloatText(d.mFloatData);
            return isSigned ? std::to_string(d.mIntData) : std::to_string(d.mUintData);
        };
        EXPECT_EQ(std::to_string(stats.mCount) + "|" + show(stats.mMin) + "|" + show(stats.mMax) + "|" + show(stats.mSum) + "|",
                  lite[0])
            << sql;
    }

    void Update() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = Filter(&nodes, &texts, &where);
        // The engine computes updated values as 32-bit numbers: number columns only.
        const Column& c = mColumns[mRandom() % mColumns.size()];
        if (c.type == KDB_COLTYPE_STRING) return;
        std::string text;
        const auto [data, literal] = Value(c, &text);
        ExprNode value;
        value.FillNoOpData(c.type, data);
        // Values and columns run in parallel, the column list being ended by INVALIDTABLECOLREF.
        ExprNode* values[1] = {&value};
        const uint64_t columns[] = {KDbTableColRef(0, c.ref), INVALIDTABLECOLREF};
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        const KDbError error = KDbQryUpdateRows(mDb, joins, filter, columns, values, &ret);
        // The engine reports an update that matched nothing as an error, while SQLite succeeds
        // with zero changes. Both outcomes pass here, and the row counts below decide.
        ASSERT_TRUE(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE) << where;
        Exec("UPDATE t SET " + c.name + " = " + literal + " WHERE " + where);
        // sqlite3_changes speaks of the latest statement, so it must follow the UPDATE directly.
        // Like the engine's count it includes rows that already held the new value.
        EXPECT_EQ(int(ret.mRowsAffected), sqlite3_changes(mLite)) << where;
    }

    // Often the filter of a recent statement, so that reads, writes and
    // deletes meet the row cache another statement left.
    ExprNode* RecentFilter(std::vector<ExprNode>* nodes, std::vector<std::string>* texts, std::string* sql) {
        // Zero means that no seed has been drawn yet. Otherwise two calls in three repeat the last
        // filter.
        if (mRecentSeed == 0 || mRandom() % 3 == 0) mRecentSeed = mRandom();
        // The generator is put back after the filter is built, so the main sequence goes on from
        // the same point however many draws the filter took.
        const std::mt19937 saved = mRandom;
        mRandom.seed(mRecentSeed);
        ExprNode* filter = Filter(nodes, texts, sql);
        mRandom = saved;
        return filter;
    }

    // Writes one literal into every matching row, with or without the row
    // cache.
    void SetLiteral() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = RecentFilter(&nodes, &texts, &where);
        // Any column may be written, texts and the filter's own columns included, so a write can
        // change which rows the repeated filter selects and must not leave a stale cache entry
        // behind.
        const Column& c = mColumns[mRandom() % mColumns.size()];
        std::string text;
        const auto [data, literal] = Value(c, &text);
        ColLiteral literals[2] = {{data, 0, c.ref, 0}, {}};
        literals[1].mColRef = 0xFFFFFFFFu;
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        // The flag turns the row cache on for about half of the writes, so cached and uncached
        // writes mix between the cached reads.
        const KDbError error = KDbQrySetRow(mDb, joins, filter, literals, mRandom() % 2 == 0, &ret);
        ASSERT_TRUE(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE) << where;
        Exec("UPDATE t SET " + c.name + " = " + literal + " WHERE " + where);
        EXPECT_EQ(int(ret.mRowsAffected), sqlite3_changes(mLite)) << where;
    }

    // A single-row read through the row cache gives one of the rows SQLite
    // selects, or none when it selects none. Filters repeat, so that the
    // cache is met after the writes in between.
    void CachedRead() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = RecentFilter(&nodes, &texts, &where);
        std::vector<ColLiteral> literals;
        std::vector<std::vector<char>> buffers;
        RowLiterals(&literals, &buffers);
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        // The filter has no order, so whichever matching row comes first is a right answer; the
        // row is therefore looked up among SQLite's rows rather than compared with one of them.
        const KDbError error = KDbQryGetSingleRow(mDb, joins, filter, true, literals.data());
        const std::vector<std::string> lite = SqliteRows("SELECT " + AllColumns() + " FROM t WHERE " + where);
        if (lite.empty()) {
            EXPECT_EQ(error, KDB_ERROR_NOROWRESOLVE) << where;
            return;
        }
        ASSERT_EQ(error, KDB_ERROR_NONE) << where;
        const std::string line = Line(literals);
        EXPECT_NE(std::find(lite.begin(), lite.end(), line), lite.end()) << where << ": " << line;
    }

    // Deletes through the repeated filter, so the row cache may hold an entry that stands for a
    // single match while several rows must go.
    void Delete() {
        std::vector<ExprNode> nodes;
        std::vector<std::string> texts;
        std::string where;
        ExprNode* filter = RecentFilter(&nodes, &texts, &where);
        JoinExpr joins[2] = {{kTable, 0, nullptr}, {INVALIDTABLEREF, 0, nullptr}};
        KDbReturn ret;
        const KDbError error = KDbQryDeleteRows(mDb, joins, filter, mRandom() % 2 == 0, &ret);
        ASSERT_TRUE(error == KDB_ERROR_NONE || error == KDB_ERROR_NOROWRESOLVE) << where;
        Exec("DELETE FROM t WHERE " + where);
        EXPECT_EQ(int(ret.mRowsAffected), sqlite3_changes(mLite)) << where;
    }

    static constexpr uint32_t kJoined = KDbRef("JOIN");
    static constexpr uint32_t kKey = KDbRef("KEY_");
    static constexpr uint32_t kWeight = KDbRef("WGHT");

    // Reseeded by the test for each schema, and for a short while by RecentFilter.
    std::mt19937 mRandom;
    uint32_t mRecentSeed = 0;
    std::vector<Column> mColumns;
    // Must not grow or be cleared while t exists, because t's indexes were created with pointers
    // to these nodes.
    std::vector<IndexFilter> mIndexFilters;
    // The tables belong to mDb; SaveAndLoad may replace them, so these pointers are looked up
    // again there.
    Table* mTable = nullptr;
    Table* mJoined = nullptr;
    sqlite3* mLite = nullptr;
};

TEST_F(SqliteDiffTest, StatementsAgreeWithSqlite) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        mRandom.seed(seed);
        mColumns.clear();
        if (mLite != nullptr) sqlite3_close(mLite);
        // Nulled at once, so that TearDown cannot close the same handle twice if the test stops
        // before the next one is opened.
        mLite = nullptr;
        if (mTable != nullptr) {
            ASSERT_EQ(mDb->DestroyTable(int(kTable)), KDB_ERROR_NONE);
            ASSERT_EQ(mDb->DestroyTable(int(kJoined)), KDB_ERROR_NONE);
        }
        mTable = nullptr;
        MakeSchema();
        // A fatal failure inside MakeSchema only returns from it, so the test checks for itself
        // that there is a table to work on.
        ASSERT_NE(mTable, nullptr);
        for (int i = 0; i < 30; ++i) Insert();
        for (int i = 0; i < kStatements && !HasFatalFailure(); ++i) {
            // Of the sixteen values 0 to 2 insert, 3 to 5 select, 6 aggregates, 7 and 8 update, 9
            // deletes, 10 joins, 11 sets a literal, 12 and 13 read through the cache, 14 uses a
            // cursor and 15 saves and loads.
            const unsigned kind = mRandom() % 16;
            const char* name = "insert";
            if (kind < 3) {
                // Slots used less slots deleted gives the live rows: with 50 slots used and 8
                // deleted, 42 are live. A full table skips the insert on both sides.
                const uint16_t live = uint16_t(mTable->mNextRow - mTable->mDeletedCount);
                if (live < kCapacity) Insert();
            } else if (kind < 6) {
                name = "select";
                Select();
            } else if (kind == 10 || kind == 4) {
                name = "join";
                JoinSelect();
            } else if (kind < 7) {
                name = "aggregate";
                Aggregate();
            } else if (kind < 9) {
                name = "update";
                Update();
            } else if (kind == 11) {
                name = "set";
                SetLiteral();
            } else if (kind == 14) {
                name = "cursor";
                CursorSelect();
            } else if (kind == 15) {
                name = "save and load";
                SaveAndLoad();
            } else if (kind > 11) {
                name = "cached read";
                CachedRead();
            } else {
                name = "delete";
                Delete();
            }
            // Also run after statements that only read, so a read that disturbed the table is
            // caught at once, with the statement's name and number.
            ExpectSameTable(std::string(name) + " " + std::to_string(i));
        }
        // Once the two sides have parted, later seeds would only add noise.
        if (HasFatalFailure()) return;
    }
    // Agreeing results are not enough: no engine assertion may have fired during the run. The
    // message is built only on failure, when front() has an element to show.
    EXPECT_TRUE(Asserts().empty()) << Asserts().front();
}

}  // namespace
}  // namespace kodbtest
