// Feeds arbitrary command texts to the compiler over a small database. The
// arguments come in the counted form: a few names, numbers and buffers, so
// that placeholders in the text have something to read, and missing ones are
// refused rather than read beyond the list.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/debug/assert.h"
#include "kodb/engine/command/compiler.h"
#include "kodb/engine/command/cursor.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"

namespace {

using namespace Vy::Kodb;

class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override { return std::malloc(size); }
    void* Alloc(size_t size, const char*, unsigned int) override { return std::malloc(size); }
    void Free(void* block, size_t) override { std::free(block); }
};

bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }
int NoPrint(const char*, ...) { return 0; }

// One reference serves for creating the database, making it the default and naming it in the first
// argument, so the three always agree.
constexpr uint32_t kDb = KDbRef("db__");

// Creates both tables with six rows each. They share the ID__ column, so a command text can join
// them. It runs at setup and again for each refill, when the old tables have to be destroyed
// first.
void Fill(Database* db) {
    // A column list ends with an entry whose reference is 0xFFFFFFFF, and so do the rows inserted
    // below.
    const ColDef people[] = {{KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32}, {KDB_COLTYPE_UINT, -1, KDbRef("SCOR"), 16},
                             {KDB_COLTYPE_STRING, -1, KDbRef("NAME"), 64}, {KDB_COLTYPE_FLOAT, -1, KDbRef("RATE"), 32},
                             {0, -1, 0xFFFFFFFFu, 0}};
    const ColDef bonus[] = {{KDB_COLTYPE_INT, -1, KDbRef("ID__"), 32}, {KDB_COLTYPE_UINT, -1, KDbRef("BONS"), 32},
                            {0, -1, 0xFFFFFFFFu, 0}};
    Table* p = nullptr;
    Table* b = nullptr;
    db->CreateTable(int(KDbRef("PEOP")), people, 32, &p);
    db->CreateTable(int(KDbRef("BONU")), bonus, 32, &b);
    for (int i = 0; i < 6; ++i) {
        // The initialiser zeroes the rest of the array, so the name stays terminated once its
        // second letter is set: i = 4 gives "pe".
        char name[8] = "p";
        name[1] = char('a' + i);
        // The last two entries start out zeroed and are completed by hand: the name needs the
        // string member of the union, and the final one becomes the end mark. RATE gets no value.
        ColLiteral row[4] = {{{.mIntData = i}, 0, KDbRef("ID__"), 0}, {{.mUintData = uint32_t(i * 7)}, 0, KDbRef("SCOR"), 0}, {}, {}};
        row[2].mColRef = KDbRef("NAME");
        row[2].mData.mStringData = name;
        row[3].mColRef = 0xFFFFFFFFu;
        p->InsertRow(row, nullptr);
        // Bonus ids repeat and leave gaps: i = 4 gives ID__ 1 with BONS 400. Ids 0 to 2 thus match
        // two bonus rows each, and people 3 to 5 match none, so joins meet both cases.
        ColLiteral bonusRow[3] = {{{.mIntData = i % 3}, 0, KDbRef("ID__"), 0}, {{.mUintData = 100u * uint32_t(i)}, 0, KDbRef("BONS"), 0}, {}};
        bonusRow[2].mColRef = 0xFFFFFFFFu;
        b->InsertRow(bonusRow, nullptr);
    }
}

// Builds the database on the first call and returns the same one afterwards. The heap, manager,
// callbacks and parameters are static because they refer to each other by address and must outlive
// this call. DbManager is set up before the compiler stack and the database are created.
Database* SetUpOnce() {
    static Database* db = nullptr;
    if (db != nullptr) return db;
    Vy::SetAssertFailureHandler(Quiet);
    static Heap heap;
    static MemoryManager manager(8, 2, &heap);
    static MemCallbacks callbacks{NoPrint};
    static InitParms parms;
    parms.mMemCallbacks = &callbacks;
    parms.mMemoryManager = &manager;
    DbManager::Setup(&parms);
    Compiler::InitStack(3, 255, 255, 4, 16);
    KDbError error;
    db = Database::Create(kDb, &error);
    DbManager::PushAsDefaultDb(kDb, nullptr, nullptr);
    Fill(db);
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Database* db = SetUpOnce();
    // The copy adds a terminator. The compiler receives only a character pointer, so a zero byte
    // inside the input ends the command there.
    std::string text(reinterpret_cast<const char*>(data), size);
    // The buffers, numbers and cursor are static, so the addresses handed out in the argument list
    // stay valid after this input, while the cursor is kept for later ones.
    static char buffers[4][256];
    static uint32_t numbers[4];
    static ExprCursor cursor;
    // The order matters, since the list is passed by position along with its length of 13. Each
    // buffer carries its own size: the first offers 256 bytes, the numbers 16, and the second only
    // 4 of its 256, so small destinations are tried too.
    const CommandArg args[] = {
        CommandArg::Number(kDb),
        CommandArg::Number(KDbRef("PEOP")),
        CommandArg::Number(KDbRef("NAME")),
        CommandArg::Buffer(buffers[0], sizeof buffers[0]),
        CommandArg::Number(KDbRef("ID__")),
        CommandArg::Number(3),
        CommandArg::Buffer(numbers, sizeof numbers),
        CommandArg::Text("text"),
        CommandArg::Number(KDbRef("SCOR")),
        CommandArg::Buffer(buffers[1], 4),
        CommandArg::Real(2.5),
        CommandArg::Cursor(&cursor),
        CommandArg::Number(KDbRef("SCOR")),
    };
    KDbReturn ret;
    Compiler::PerformQueryList(&ret, false, __FILE__, __LINE__, text.c_str(), args, sizeof args / sizeof args[0]);
    // One cursor serves many inputs; it is closed now and then so that
    // declares can open it again.
    static unsigned runs = 0;
    if (++runs % 4 == 0) cursor.Destroy();
    // Keep the data set from draining away: refill when a table ran empty.
    Table* people = db->FindTable(KDbRef("PEOP"));
    Table* bonus = db->FindTable(KDbRef("BONU"));
    uint16_t rows = 0;
    if (people != nullptr && rows < 3) cursor.Destroy();
    // The null tests come first because GetNumRows is called on people and fills in rows for the
    // next test. A mNextRow above 24 forces a refill even when three or more rows remain.
    if (people == nullptr || bonus == nullptr || people->GetNumRows(nullptr, &rows) != KDB_ERROR_NONE || rows < 3 ||
        people->mNextRow > 24) {
        // Whichever table is left is destroyed before Fill, which creates both again under the
        // same references.
        if (people != nullptr) people->Destroy();
        if (bonus != nullptr) bonus->Destroy();
        Fill(db);
    }
    // Every input, refused texts included, must leave the parse stack empty; an entry still in use
    // would carry over into the next input, so it aborts.
    if (Compiler::sStack.mParseInfoStack.InUse() != 0) std::abort();
    return 0;
}
