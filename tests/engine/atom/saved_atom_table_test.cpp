// Atom tables inside arenas: flattening, the saved byte form, the checks of
// a loaded table, matching saved ids, and the registered callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/atom/atom_callback_adaptors.h"
#include "engine/atom/dynamic_atom_table.h"
#include "engine/atom/process_atom_table.h"
#include "engine/atom/saved_atom_fixup.h"
#include "engine/atom/static_atom_table.h"
#include "engine/core/resource/resource_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::atom::DynamicAtomTable;
using qv::core::atom::qvINVALID_ATOM_ID;
using qv::core::atom::StaticAtomTable;

// Copying the bytes allows a read at any offset. The tests need that: with three atoms the string
// index array starts at 49, which is not a multiple of 4.
uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t U16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A flattened table in its own resource, freed at the end.
struct Flattened {
    qv::Resource resource;
    qv::ResourceDescriptor descriptor;
    // An EXPECT is used because gtest's ASSERT macros return from the function and cannot be used
    // in a constructor. After a failed Create the test therefore runs on, and the destructor
    // checks for null before it frees.
    explicit Flattened(DynamicAtomTable& dynamic) {
        EXPECT_TRUE(StaticAtomTable::Create(resource, dynamic, qv::GetDefaultAllocator(), descriptor));
    }
    ~Flattened() {
        if (resource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(resource);
    }
    StaticAtomTable* Table() const { return static_cast<StaticAtomTable*>(resource.GetMainMemory()); }
    uint8_t* Bytes() const { return static_cast<uint8_t*>(resource.GetMainMemory()); }
    uint32_t Size() const { return descriptor.GetSize(); }
};

TEST(SavedAtomTable, CreateMakesAnExactlyFullTable) {
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    for (const char* s : {"red", "green", "blue"}) dynamic.Register(s);
    Flattened flat(dynamic);
    // 4 (object) + 24 + 15 string bytes + 6 * 3.
    EXPECT_EQ(flat.Size(), 4u + 24 + 15 + 18);
    EXPECT_EQ(flat.descriptor.GetAlignment(), 1u);
    EXPECT_EQ(flat.Table()->NumAtoms(), 3);
    EXPECT_EQ(flat.Table()->BytesAvailable(), 0u);
    EXPECT_EQ(flat.Table()->At("blue"), 2);
}

TEST(SavedAtomTable, UnfixWritesTheSavedByteTableAndFixupUndoesIt) {
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    for (const char* s : {"kick", "pass", "shot"}) dynamic.Register(s);
    Flattened flat(dynamic);
    // This snapshot is taken before Unfix changes the table in place, so the fix-up can be
    // compared with it byte for byte.
    const std::vector<uint8_t> live(flat.Bytes(), flat.Bytes() + flat.Size());

    flat.Table()->Unfix(nullptr);
    const uint8_t* b = flat.Bytes();
    // Each of the three strings has four characters and a terminator, so t = 3 * 5. The strings
    // then start at 28, the hash ids at 43 and the string indices at 49, and the table ends at 61.
    const uint32_t n = 3, t = 15;
    EXPECT_EQ(U32(b + 0), 4u);
    EXPECT_EQ(U32(b + 4), 28u);
    // No string byte is spare, so the next free one is already the start of the hash ids.
    EXPECT_EQ(U32(b + 8), 28 + t);                  // nextFreeByte ...
    EXPECT_EQ(U32(b + 16), 28 + t);                 // ... equals hashIDArray
    EXPECT_EQ(U32(b + 12), 28 + t + 2 * n);         // atomStringIndices
    EXPECT_EQ(U16(b + 20), n);                      // numAtomIDs
    EXPECT_EQ(U16(b + 22), 0);                      // freeAtomIDs
    EXPECT_EQ(U16(b + 24), n);                      // nextAtomID
    // The length is passed on both sides because a string built from a plain pointer would stop at
    // the first terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 28), t), std::string("kick\0pass\0shot\0", t));
    // String indices count from the start of the string area, not of the table: "pass" follows the
    // five bytes of "kick".
    EXPECT_EQ(U32(b + 28 + t + 2 * n + 4), 5u);      // "pass" at offset 5
    EXPECT_EQ(flat.Size(), 28 + t + 6 * n);
    EXPECT_TRUE(StaticAtomTable::IsValidSavedForm(b, flat.Size()));

    EXPECT_TRUE(flat.Table()->FixupChecked(flat.Size()));
    EXPECT_EQ(std::vector<uint8_t>(flat.Bytes(), flat.Bytes() + flat.Size()), live);
    EXPECT_EQ(flat.Table()->At("shot"), 2);
}

TEST(SavedAtomTable, AnEmptyStringAloneStillFlattens) {
    // One empty atom takes one string byte, less than the 2 per id that
    // Initialize asks of callers' buffers.
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    EXPECT_EQ(dynamic.Register(""), 0);
    Flattened flat(dynamic);
    // This stops the test before a null table is used, since a failed Create does not end it.
    ASSERT_NE(flat.Table(), nullptr);
    EXPECT_EQ(flat.Size(), 4u + 24 + 1 + 6);
    EXPECT_EQ(flat.Table()->At(""), 0);
}

TEST(SavedAtomTable, SavedIdsNameTheirStringsWhenATableRanOutOfBytes) {
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    const std::string big(700, 'x');
    // With its terminator each long string takes 702 bytes, so two fit in a table of 2,000. The
    // third opens the next table at id 50, and ids 2 to 49 are never given out.
    const std::vector<std::string> strings = {big + "1", big + "2", big + "3", "after"};
    std::vector<uint16_t> savedIds;
    for (const std::string& s : strings) savedIds.push_back(dynamic.Register(s.c_str()));
    ASSERT_EQ(savedIds, (std::vector<uint16_t>{0, 1, 50, 51}));

    Flattened flat(dynamic);
    // Going through the saved form and back shows that what AtSavedID needs survives in the
    // table's bytes.
    flat.Table()->Unfix(nullptr);
    ASSERT_TRUE(flat.Table()->FixupChecked(flat.Size()));
    // The flattened table numbers them 0..3; the saved ids still find them.
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(flat.Table()->At(strings[i].c_str()), i);
        EXPECT_EQ(flat.Table()->AtSavedID(savedIds[i]), strings[i]) << savedIds[i];
    }
    zqtest::DispatchCapture capture;
    // The flattened table does have an atom numbered 2, the third long string. As a saved id,
    // though, 2 falls in the gap and must give null instead of that string. Saved id 52 is one
    // past the last atom.
    EXPECT_EQ(flat.Table()->AtSavedID(2), nullptr);
    EXPECT_EQ(flat.Table()->AtSavedID(52), nullptr);
}

TEST(SavedAtomTable, FixupTurnsSavedIdsIntoProcessAtoms) {
    // This must come before the null callback is used below, since null selects the process-wide
    // table.
    ASSERT_TRUE(qv::core::atom::InitializeProcessAtomTable());
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    const std::string big(990, 'z');
    const uint16_t first = dynamic.Register((big + "a").c_str());
    const uint16_t second = dynamic.Register((big + "b").c_str());
    const uint16_t third = dynamic.Register("saved atom three");
    ASSERT_EQ(third, 50);  // 2,000 - 2 * 992 = 16 bytes left: too few for 16 characters
    Flattened flat(dynamic);

    // Null selects the process-wide table, which learns the string.
    const uint16_t processId = qv::core::atom::FixupSavedAtom(flat.Table(), third, nullptr);
    ASSERT_NE(processId, qvINVALID_ATOM_ID);
    EXPECT_STREQ(qv::core::atom::GetProcessAtomTable()->At(processId), "saved atom three");

    DynamicAtomTable target(qv::GetDefaultAllocator());
    qv::core::atom::DynamicAtomTableFixupAtomCallback callback(&target);
    // The target table is empty and numbers strings as they arrive, so asking for second before
    // first gives 0 and then 1. The results are therefore the target's ids and not the saved ones.
    EXPECT_EQ(qv::core::atom::FixupSavedAtom(flat.Table(), second, &callback), 0);
    EXPECT_EQ(qv::core::atom::FixupSavedAtom(flat.Table(), first, &callback), 1);

    zqtest::DispatchCapture capture;
    EXPECT_EQ(qv::core::atom::FixupSavedAtom(nullptr, 0, &callback), qvINVALID_ATOM_ID);
    EXPECT_EQ(capture.ReportedMessage(
        "There wasn't an atom table in the arena being fixed up. This means that UnfixAtom was not called during Unfix."), zqtest::kDebugChecksCompiled);
    // Saved id 2 lies in the gap before 50 and names no string, so there is nothing to register.
    EXPECT_EQ(qv::core::atom::FixupSavedAtom(flat.Table(), 2, &callback), qvINVALID_ATOM_ID);
}

TEST(SavedAtomTable, SavedIdsOfFullTablesAreTheFlattenedIds) {
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    for (int i = 0; i < 120; ++i) {
        std::string name = "n";
        dynamic.Register((name += std::to_string(i)).c_str());
    }
    Flattened flat(dynamic);
    // The first two tables are filled completely, which leaves no gap, so saved and flattened
    // numbers agree. The ids picked are the first and last of all and those on both sides of a
    // table boundary.
    for (uint16_t id : {0, 49, 50, 99, 119}) EXPECT_STREQ(flat.Table()->AtSavedID(id), flat.Table()->At(id)) << id;
}

TEST(SavedAtomTable, DamagedSavedTablesAreRefused) {
    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    for (const char* s : {"kick", "pass", "shot"}) dynamic.Register(s);
    Flattened flat(dynamic);
    flat.Table()->Unfix(nullptr);
    const std::vector<uint8_t> saved(flat.Bytes(), flat.Bytes() + flat.Size());
    const uint32_t size = flat.Size();  // 61: strings 28..42, hash ids 43..48, indices 49..60

    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t value;
    };
    // Each row changes a single byte and leaves the rest valid. Byte 42 is the last string's
    // terminator. Byte 53 begins the second string index, where 15 is one past the last string
    // byte, 14. The hash slot value 7 is refused because only ids 0 to 2 exist.
    const Case cases[] = {
        {"header offset", 0, 8},
        {"string area start", 4, 27},
        {"next free byte past the arrays", 8, 60},
        {"index array elsewhere", 12, 50},
        {"no ids", 20, 0},
        {"more free ids than ids", 22, 4},
        {"unterminated last string", 42, 'x'},
        {"string index outside the strings", 49 + 4, 15},
        {"hash slot naming an id past the table", 43, 7},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy keeps the damage of one case out of the next.
        std::vector<uint8_t> bytes = saved;
        bytes[c.offset] = c.value;
        EXPECT_FALSE(StaticAtomTable::IsValidSavedForm(bytes.data(), size)) << c.name;
    }
    // One byte less cuts into the last string index, and 27 bytes cannot even hold the 28 that
    // come before the strings.
    EXPECT_FALSE(StaticAtomTable::IsValidSavedForm(saved.data(), size - 1));
    EXPECT_FALSE(StaticAtomTable::IsValidSavedForm(saved.data(), 27));

    zqtest::DispatchCapture capture;
    flat.Bytes()[49 + 4] = 15;
    EXPECT_FALSE(flat.Table()->FixupChecked(size));
    // The damaged table must be refused before anything in it is converted, so the string area's
    // start still reads as the offset 28.
    EXPECT_EQ(U32(flat.Bytes() + 4), 28u);  // left in saved form
}

TEST(SavedAtomTable, ArenaCallbacksUnfixAndRefixTheTable) {
    // The registry is opened inside this buffer, so the buffer has to outlast each use of
    // registry.
    alignas(8) static uint8_t registryBuffer[4096];
    auto* registry = qv::core::arena::qv_ArenaTypeRegistry::Open(registryBuffer, sizeof registryBuffer);
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(StaticAtomTable::RegisterUnfixCallbacks(registry));
    ASSERT_TRUE(StaticAtomTable::RegisterFixupCallbacks(registry));
    const qv::core::arena::ArenaTypeReg* reg = registry->Find(qv::core::arena::QVOBJECTTYPE_ARENALOCALATOMTABLE);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->destruct, nullptr);

    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    dynamic.Register("goal");
    Flattened flat(dynamic);
    const std::vector<uint8_t> live(flat.Bytes(), flat.Bytes() + flat.Size());
    // Only the address matters: the callback is expected to return the same pointer. Flat is no
    // UnfixContextImpl, so the callback must not read through it.
    auto* context = reinterpret_cast<qv::core::arena::UnfixContextImpl*>(&flat);
    EXPECT_EQ(reg->unfix(flat.Table(), context), context);
    EXPECT_EQ(U32(flat.Bytes() + 4), 28u);
    // Refix must bring back the exact bytes from before the unfix, as FixupChecked does in the
    // round-trip test above.
    reg->refix(flat.Table(), 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(flat.Bytes(), flat.Bytes() + flat.Size()), live);
    // At this point the table is already back in its live form, and the callback is expected to
    // return true for it as well.
    EXPECT_TRUE(reg->fixup(flat.Table(), nullptr));
}

TEST(SavedAtomTable, CallbackAdaptorsResolveThroughTheirTables) {
    // Another test in this file makes the same call. Each makes its own so that it can run alone,
    // and a repeated call in one process must also return true.
    ASSERT_TRUE(qv::core::atom::InitializeProcessAtomTable());
    qv::core::arena::FixupAtomCallback* fixup = qv::core::atom::GetProcessAtomTableFixupCallback();
    qv::core::arena::UnfixAtomCallback* unfix = qv::core::atom::GetProcessAtomTableUnfixCallback();
    // The fix-up adaptor adds a string its table does not know. The id is compared with later
    // answers rather than with a number, because other tests may already have put atoms in the
    // process-wide table.
    const uint16_t id = fixup->GetAtomID("adaptor atom");
    ASSERT_NE(id, qvINVALID_ATOM_ID);
    EXPECT_EQ(unfix->GetAtomID(nullptr, "adaptor atom"), id);
    EXPECT_STREQ(unfix->GetAtomString(nullptr, id), "adaptor atom");

    DynamicAtomTable dynamic(qv::GetDefaultAllocator());
    // Both adaptors work on the same table, so the ids the fix-up side creates for "a" and "b" are
    // the ones the unfix side must find.
    qv::core::atom::DynamicAtomTableFixupAtomCallback dynamicFixup(&dynamic);
    qv::core::atom::DynamicAtomTableUnfixAtomCallback dynamicUnfix(&dynamic);
    EXPECT_EQ(dynamicFixup.GetAtomID("a"), 0);
    EXPECT_EQ(dynamicFixup.GetAtomID("b"), 1);
    EXPECT_EQ(dynamicUnfix.GetAtomID(nullptr, "b"), 1);
    EXPECT_STREQ(dynamicUnfix.GetAtomString(nullptr, 0), "a");
}

}  // namespace
