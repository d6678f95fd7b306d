// Saving arenas with the unfix and refix passes and loading the images at
// another address with the fix-up pass: every kind of reference, atoms, a
// bit table and a disposable part come back; the stored layouts are checked
// byte for byte; and the save's own failures are reported.
#include <gtest/gtest.h>

#include <string>

#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_native.h"
#include "engine/arena/core/arena_sections.h"
#include "engine/arena/format/arena_format.h"
#include "engine/atom/process_atom_table.h"
#include "engine/bittable/bit_table.h"
#include "tests/engine/arena/passes/arena_pass_fixture.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;
using zqtest::kTypeBlob;
using zqtest::kTypeNode;
using zqtest::LiveArena;
using zqtest::Node;
using zqtest::Ref32;
using zqtest::Word;

// Runs at static initialisation, so the environment is registered before RUN_ALL_TESTS starts, and
// gtest owns and deletes it. The tests then share a path: LiveArena builds an arena, SaveArena
// runs the unfix and refix passes into a byte vector, and AlignedImage gives that image a new
// address, where InitializeFromMemoryDump fixes it up in place. Word reads the stored layout from
// the vector, which keeps the bytes as they were before the load.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new zqtest::PassEnvironment);

uint16_t ProcessAtom(const char* text) { return qv::core::atom::GetProcessAtomTable()->Register(text); }

// Matches only at the beginning of a message: rfind with position 0 cannot look further in.
// Callers pass the fixed text before an address or id that changes between runs.
bool Printed(const zqtest::DispatchCapture& capture, const std::string& start) {
    for (const std::string& m : capture.messages)
        if (m.rfind(start, 0) == 0) return true;
    return false;
}

TEST(ArenaSaveLoad, EveryReferenceKindAtomsBitTableAndDisposablePartComeBack) {
    // These two take process ids ahead of "alpha". The arena's first atom gets local id 0, so if
    // alpha's process id were 0 as well, a save that forgot to convert atoms would still pass.
    ProcessAtom("zero");
    ProcessAtom("one");
    const uint16_t alpha = ProcessAtom("alpha");
    ASSERT_NE(alpha, 0) << "the atom's process id must differ from its arena-local id";

    // This arena must outlive the load below: the image stores only a reference into arena 0x3002,
    // and the loaded node is expected to resolve it to this same target address.
    LiveArena external(0x3002, 4, {kTypeBlob}, {}, 64);
    ASSERT_NE(external.arena, nullptr);
    auto* target = external.Add(kTypeBlob, qv::ResourceDescriptor(16, 4));
    target[0] = 0x77;

    LiveArena live(0x3001, 16, {kTypeNode, kTypeBlob, QVOBJECTTYPE_BITTABLE}, {0x3002}, 512, 64);
    ASSERT_NE(live.arena, nullptr);
    Arena* arena = live.arena;
    uint32_t firstIndex = 0, secondIndex = 0, blobIndex = 0;
    Node* first = live.Add<Node>(kTypeNode, qv::ResourceDescriptor(sizeof(Node), 4), &firstIndex);
    Node* second = live.Add<Node>(kTypeNode, qv::ResourceDescriptor(sizeof(Node), 4), &secondIndex);
    // A blob with a disposable part.
    qv::ResourceDescriptor blobDescriptor(32, 8);
    // Base descriptor 1 describes the disposable part, 24 bytes aligned to 8, next to the 32 main
    // bytes. The blob takes two dictionary entries because of it, which is why the bit table added
    // afterwards is found at index 4.
    blobDescriptor.GetBaseResourceDescriptor(1) = {24, 8};
    const qv::Resource blobMemory = arena->Allocate(blobDescriptor);
    ASSERT_NE(blobMemory.GetBaseResource(1), nullptr);
    // Different fill bytes for the two parts, so a load that swapped them or copied one over the
    // other would show.
    std::memset(blobMemory.GetMainMemory(), 0xB1, 32);
    std::memset(blobMemory.GetBaseResource(1), 0xD5, 24);
    blobIndex = arena->AddObject(blobMemory, kTypeBlob, blobDescriptor);
    ASSERT_NE(blobIndex, kInvalidEntryIndex);
    // 5 rows of 9 columns make 45 bits, so the table needs a second 32-bit word, of which 13 bits
    // are in use. The value 0x1F written there fits in them.
    qv::BitTable* bits = qv::BitTable::Initialize(arena->Allocate(qv::ResourceDescriptor(qv::BitTable::SizeInBytes(5, 9), 4)), 5, 9);
    ASSERT_NE(bits, nullptr);
    bits->GetArray()[0] = 0x12345;
    bits->GetArray()[1] = 0x1F;
    arena->AddObject(qv::Resource(bits), QVOBJECTTYPE_BITTABLE, qv::ResourceDescriptor(qv::BitTable::SizeInBytes(5, 9), 4));

    // A reference to byte 8 of the blob, made outside any arena's handles.
    const qv::core::ref::RefHandle midHandle = qv::core::ref::RefTable::AcquireBlock(1, &live);
    // The handle points into the middle of an object and not at an entry's start, so no entry id
    // can express it. The save has to make a subreference, a place inside an entry, instead.
    ASSERT_TRUE(qv::core::ref::RefTable::Set(midHandle, static_cast<uint8_t*>(blobMemory.GetMainMemory()) + 8));

    first->value = 11;
    first->next = Ref32<Node>::FromHandle(arena->GetEntryRef(secondIndex));
    first->other = Ref32<uint8_t>::FromHandle(external.arena->GetEntryRef(0));
    first->inside = Ref32<uint8_t>::FromHandle(midHandle);
    first->atom = alpha;
    second->value = 22;
    second->inside = Ref32<uint8_t>::FromHandle(midHandle);  // the same subreference again
    second->atom = alpha;
    // Taken after all fields are set and before the save, which puts ids where the references are
    // and must put the references back. The copy is compared byte by byte afterwards.
    const Node firstBefore = *first;

    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(arena, image));
    EXPECT_EQ(std::memcmp(first, &firstBefore, sizeof(Node)), 0) << "the refix pass restores each object";
    EXPECT_EQ(arena->GetNumEntries(), 5u) << "the atom table built for the save is not left in the arena";

    // The stored node: ids in place of references.
    const uint32_t numUsed = Word(image, kRecNumUsed);
    ASSERT_EQ(numUsed, 6u) << "five entries (one a disposable part) and the atom table";
    const uint32_t dictStart = Word(image, kRecDictStart);
    // A dictionary record is 24 bytes. Its first word is the object's offset in the image and its
    // word at byte 20 the type id, so record 5, the atom table, has its type at dictStart + 24 * 5
    // + 20.
    const uint32_t firstAt = Word(image, dictStart + 24 * firstIndex);
    // The words checked from here follow the node's fields: next at 4, other at 8, inside at 12,
    // none at 16 and atom at 20. Slot 0 in an id means the arena itself, and external arenas begin
    // at slot 3.
    EXPECT_EQ(Word(image, firstAt + 4), MakeObjectId(0, secondIndex));
    EXPECT_EQ(Word(image, firstAt + 8), MakeObjectId(3, 0)) << "external arena slot 3";
    EXPECT_EQ(Word(image, firstAt + 12), 0x800000u) << "first subreference";
    EXPECT_EQ(Word(image, firstAt + 16), 0x400000u) << "null";
    // Only the low 16 bits belong to the atom, so the mask keeps whatever fills the rest of the
    // word out of the check.
    EXPECT_EQ(Word(image, firstAt + 20) & 0xFFFF, 0u) << "arena-local atom id";
    const uint32_t secondAt = Word(image, dictStart + 24 * secondIndex);
    EXPECT_EQ(Word(image, secondAt + 12), 0x800000u) << "the same place gives the same subreference";
    EXPECT_EQ(Word(image, dictStart + 24 * 5 + 20), QVOBJECTTYPE_ARENALOCALATOMTABLE);

    // Load it elsewhere, with the original gone.
    live.Release();
    // The handle goes before the load, so the loaded nodes cannot lean on it. Their pointer to
    // byte 8 must be rebuilt from the stored subreference.
    qv::core::ref::RefTable::ReleaseBlock(midHandle);
    // The loaded arena lives inside this block, as the address checks below show, so the block has
    // to stay until the arena is released.
    zqtest::AlignedImage block(image);
    Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup());
    ASSERT_NE(loaded, nullptr);
    auto* loadedFirst = static_cast<Node*>(loaded->GetEntryObject(firstIndex));
    auto* loadedSecond = static_cast<Node*>(loaded->GetEntryObject(secondIndex));
    auto* loadedBlob = static_cast<uint8_t*>(loaded->GetEntryObject(blobIndex));
    ASSERT_NE(loadedFirst, nullptr);
    EXPECT_EQ(loadedFirst->value, 11u);
    EXPECT_EQ(loadedFirst->next.Get(), loadedSecond);
    // The target was never part of the image. This passes only if slot 3 was resolved through
    // arena id 0x3002 to the arena that is still live.
    EXPECT_EQ(loadedFirst->other.Get(), target);
    EXPECT_EQ(loadedFirst->inside.Get(), loadedBlob + 8);
    EXPECT_EQ(loadedSecond->inside.Get(), loadedBlob + 8);
    EXPECT_TRUE(loadedFirst->none.IsNull());
    EXPECT_EQ(loadedFirst->atom, alpha);
    EXPECT_EQ(loadedSecond->atom, alpha);

    ExportedObject blob;
    ASSERT_TRUE(loaded->GetExportedObjectByIndex(blobIndex, &blob));
    auto* disposable = static_cast<uint8_t*>(blob.resource.GetBaseResource(1));
    ASSERT_NE(disposable, nullptr);
    // The first word of the stored resource descriptor is the size of the main part. The
    // disposable block follows it, so a disposable address cannot lie below this offset.
    EXPECT_GE(disposable, block.data + Word(image, kRecResourceDescriptor)) << "in the disposable block";
    // First and last of the 24 disposable bytes; the line after them checks the last of the 32
    // main bytes, so a part cut short would be noticed.
    EXPECT_EQ(disposable[0], 0xD5);
    EXPECT_EQ(disposable[23], 0xD5);
    EXPECT_EQ(loadedBlob[31], 0xB1);

    auto* loadedBits = static_cast<qv::BitTable*>(loaded->GetEntryObject(4));
    EXPECT_EQ(loadedBits->GetRows(), 5u);
    EXPECT_EQ(loadedBits->GetColumns(), 9u);
    EXPECT_EQ(loadedBits->GetArray()[0], 0x12345u);
    EXPECT_EQ(loadedBits->GetArray()[1], 0x1Fu);
    loaded->Release();
}

// A loaded arena has no free entry; saving it again with atoms keeps its atom
// table (no "Dictionary full") and leaves its dictionary as it was.
TEST(ArenaSaveLoad, ResavingALoadedArenaWithAtomsKeepsTheAtomTable) {
    const uint16_t beta = ProcessAtom("beta");
    LiveArena live(0x3201, 2, {kTypeNode}, {}, 128);
    Node* node = live.Add<Node>(kTypeNode, qv::ResourceDescriptor(sizeof(Node), 4));
    node->atom = beta;
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    live.Release();

    zqtest::AlignedImage block(image);
    Arena* loaded = Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup());
    ASSERT_NE(loaded, nullptr);
    // The image keeps only used entries, so capacity equals count after a load. This is the state
    // the test needs: a second save finds no free entry for an atom table.
    ASSERT_EQ(loaded->GetDictCapacity(), loaded->GetNumEntries());
    const uint32_t entries = loaded->GetNumEntries();

    zqtest::DispatchCapture capture;
    std::vector<uint8_t> again;
    ASSERT_TRUE(zqtest::SaveArena(loaded, again));
    EXPECT_FALSE(capture.ReportedMessage("Dictionary full"));
    // The streamed text is evaluated only when the expectation fails, and then the list is not
    // empty, so front() has an element to return.
    EXPECT_TRUE(capture.asserts.empty()) << capture.asserts.front().message;
    EXPECT_EQ(loaded->GetNumEntries(), entries);
    // The sections start at byte 152, and byte 24 of the manifest holds the atoms record's offset
    // from there. With one own type and no externals that offset is 128, so the record is at 280
    // and its table id, at byte 8, is at 288. An arena without atoms stores 0 there.
    const uint32_t atomsRecord = 152 + Word(again, 152 + 24);
    const uint32_t tableId = Word(again, atomsRecord + 8);
    EXPECT_NE(tableId, 0u);
    EXPECT_EQ(static_cast<Node*>(loaded->GetEntryObject(0))->atom, beta) << "restored after the save";
    // The first loaded copy goes before the second image is loaded, so two arenas with id 0x3201
    // are never live together.
    loaded->Release();

    zqtest::AlignedImage block2(again);
    Arena* reloaded = Arena::InitializeFromMemoryDump(block2.data, block2.size, nullptr, GetDefaultArenaGroup());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(static_cast<Node*>(reloaded->GetEntryObject(0))->atom, beta);
    reloaded->Release();
}

// Four own types, no external arenas, no subreferences, no atoms.
TEST(ArenaSaveLoad, SectionsOfFourTypesAndNoExternalsAreStoredAsLaidDown) {
    LiveArena live(0x3301, 4, {kTypeBlob, kTypeNode, QVOBJECTTYPE_BITTABLE, zqtest::kTypeSkipping + 100}, {}, 64);
    ASSERT_NE(live.arena, nullptr);
    auto* blob = live.Add(kTypeBlob, qv::ResourceDescriptor(12, 4));
    blob[0] = 0x5A;
    zqtest::DispatchCapture capture;  // the fourth type is not registered
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));

    // Record type, number of sections, offset of the entry list, then the four section offsets.
    // Each follows from the record before it: types at 28 takes 12 + 4 * 9 = 48, externals at 76
    // takes 12 + 8 * 3 = 36, subreferences at 112 takes 28, and atoms at 140 takes 12, for a block
    // of 152 bytes.
    const std::vector<uint32_t> manifest = {0x10004, 4, 12, 28, 76, 112, 140};
    for (uint32_t i = 0; i < manifest.size(); ++i) EXPECT_EQ(Word(image, 152 + 4 * i), manifest[i]) << i;
    // The count 9 is five fixed entries, beginning with the null type 0, plus the four own types.
    // The unregistered fourth type is stored as 0 and still takes its place, so the numbering of
    // types does not shift.
    const std::vector<uint32_t> types = {0x10005, 9, 12, 0, 0x10030, 0x10031, 0x10032, 0x10010,
                                         kTypeBlob, kTypeNode, QVOBJECTTYPE_BITTABLE, 0};
    for (uint32_t i = 0; i < types.size(); ++i) EXPECT_EQ(Word(image, 180 + 4 * i), types[i]) << i;
    // Three slots with no externals: the arena's own id, the null arena id and the own id again.
    // The 24 is the offset of a second array of three words, 12 + 4 * 3, which is stored as zeros.
    const std::vector<uint32_t> externals = {0x10006, 3, 24, 0x3301, 0xFFB00000, 0x3301, 0, 0, 0};
    for (uint32_t i = 0; i < externals.size(); ++i) EXPECT_EQ(Word(image, 228 + 4 * i), externals[i]) << i;
    EXPECT_EQ(Word(image, kRecSections), 152u);
    // The 152 bytes before the sections plus the 152-byte sections block put the first object at
    // 304.
    EXPECT_EQ(Word(image, Word(image, kRecDictStart)), 304u) << "the first object";
    EXPECT_EQ(image[304], 0x5A);
    // The end of the dictionary: its start plus 24 bytes for each used entry. With no
    // subreferences, both offsets in the subreferences record point here, just past the last
    // dictionary record.
    const uint32_t end = Word(image, kRecDictStart) + 24 * Word(image, kRecNumUsed);
    const std::vector<uint32_t> subrefs = {0x10007, 0, 0, 0, end, end, 0};
    for (uint32_t i = 0; i < subrefs.size(); ++i) EXPECT_EQ(Word(image, 264 + 4 * i), subrefs[i]) << i;
    const std::vector<uint32_t> atoms = {0x10008, 0, 0};
    for (uint32_t i = 0; i < atoms.size(); ++i) EXPECT_EQ(Word(image, 292 + 4 * i), atoms[i]) << i;
    EXPECT_EQ(image.size(), end) << "no disposable block, no padding past the dictionary";
    EXPECT_EQ(Word(image, kRecResourceDescriptor), end);
    // The arena was made with room for 4 entries and holds one. The image stores no free entries,
    // so a loaded copy is full from the start.
    EXPECT_EQ(Word(image, kRecNumEntries), Word(image, kRecNumUsed));
    EXPECT_EQ(Word(image, kRecBase), 0u);
    EXPECT_EQ(Word(image, kRecReserved1), 0u) << "no native word is stored";
}

// The offsets follow the sums used for four types: 12 + 4 * 8 = 44 bytes of types end at 72, 12 +
// 8 * 5 = 52 bytes of externals end at 124, then 28 and 12 bytes more end the block at 164.
TEST(ArenaSaveLoad, SectionsOfThreeTypesAndTwoExternalsAreStoredAsLaidDown) {
    LiveArena a(0x3401, 1, {kTypeBlob}, {}, 16);
    LiveArena b(0x3402, 1, {kTypeBlob}, {}, 16);
    LiveArena live(0x3403, 2, {kTypeBlob, kTypeNode, QVOBJECTTYPE_BITTABLE}, {0x3401, 0x3402}, 64);
    ASSERT_NE(live.arena, nullptr);
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    const std::vector<uint32_t> manifest = {0x10004, 4, 12, 28, 72, 124, 152};
    for (uint32_t i = 0; i < manifest.size(); ++i) EXPECT_EQ(Word(image, 152 + 4 * i), manifest[i]) << i;
    // Five slots now: the three fixed ones and the two externals in the order they were passed,
    // from slot 3. The second array moves to 12 + 4 * 5 = 32 and has five zero words.
    const std::vector<uint32_t> externals = {0x10006, 5, 32, 0x3403, 0xFFB00000, 0x3403, 0x3401, 0x3402, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < externals.size(); ++i) EXPECT_EQ(Word(image, 152 + 72 + 4 * i), externals[i]) << i;
    EXPECT_EQ(Word(image, kRecDictStart), 152u + 164) << "sections block of 164 bytes, no objects";

    // The same block built from the arenas themselves.
    alignas(4) uint8_t block[256];
    // The order of this array decides the slots: a gets slot 3 and b slot 4, the same as the ids
    // given to the live arena, so both blocks can be held to the same manifest.
    Arena* const others[] = {a.arena, b.arena};
    const uint32_t types[] = {kTypeBlob, kTypeNode, QVOBJECTTYPE_BITTABLE};
    EXPECT_EQ(ArenaSectionsGetResourceDescriptor(3, types, 2, others).GetSize(), 164u);
    ASSERT_EQ(ArenaSectionsInitialize(qv::Resource(block), 3, types, 2, others), block);
    EXPECT_EQ(ArenaSectionsGetSize(block), 164u);
    const std::vector<uint8_t> bytes(block, block + 164);
    // Starts at word 3 to compare the four section offsets, which depend on the counts of types
    // and arenas.
    for (uint32_t i = 3; i < manifest.size(); ++i) EXPECT_EQ(Word(bytes, 4 * i), manifest[i]) << i;
    // The ids begin 12 bytes into the externals record, so slot 3 is at 72 + 12 + 12 = 96 and slot
    // 4 at 100.
    EXPECT_EQ(Word(bytes, 72 + 12 + 4 * 3), 0x3401u);
    EXPECT_EQ(Word(bytes, 72 + 12 + 4 * 4), 0x3402u);
}

TEST(ArenaSaveLoad, AWiderObjectWidensTheImageAlignmentOnce) {
    LiveArena live(0x3501, 4, {kTypeBlob}, {}, 128);
    live.Add(kTypeBlob, qv::ResourceDescriptor(8, 4));
    // This object raises the arena's alignment from 4 to 16. The next one asks for the same 16 and
    // finds it met, so one trace is expected and not two.
    live.Add(kTypeBlob, qv::ResourceDescriptor(16, 16));
    live.Add(kTypeBlob, qv::ResourceDescriptor(16, 16));
    zqtest::DispatchCapture capture;
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    // A note of the save's layout, for the log: a trace, never a message,
    // which the host's terminal shows.
    uint32_t widened = 0;
    // The last condition is an ends-with test, as "alignment to 16" has 15 characters. The two
    // searches before it also guard the subtraction: in a 14-character trace, size() - 15 would
    // wrap to npos and equal a failed rfind.
    for (const std::string& t : capture.traces)
        if (t.find(": Obj 0x") != std::string::npos && t.find("widened arena 0x") != std::string::npos &&
            t.rfind("alignment to 16") == t.size() - 15)
            ++widened;
    EXPECT_EQ(widened, 1u);
    for (const std::string& m : capture.messages) EXPECT_EQ(m.find("widened"), std::string::npos) << m;
    // The alignment is stored twice, in its own field and in the second word of the resource
    // descriptor, and the two must agree.
    EXPECT_EQ(Word(image, kRecAlignment), 16u);
    EXPECT_EQ(Word(image, kRecResourceDescriptor + 4), 16u);
}

TEST(ArenaSaveLoad, ARefixCallbackThatMovesTheOffsetWithoutWritingIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    LiveArena live(0x3601, 2, {zqtest::kTypeSkipping}, {}, 64);
    live.Add(zqtest::kTypeSkipping, qv::ResourceDescriptor(8, 4));
    zqtest::DispatchCapture capture;
    std::vector<uint8_t> image;
    // The result is not looked at: what counts here is the report, not whether an image comes out.
    zqtest::SaveArena(live.arena, image);
    EXPECT_TRUE(capture.ReportedMessage("Data written / data offset mismatch"));
}

TEST(ArenaSaveLoad, AnAddressNoArenaHoldsIsReportedAndStoredAsNull) {
    ZQ_NEEDS_ASSERTIONS();
    LiveArena live(0x3701, 2, {kTypeNode}, {}, 64);
    Node* node = live.Add<Node>(kTypeNode, qv::ResourceDescriptor(sizeof(Node), 4));
    // Static storage lies outside every arena, so the address cannot be turned into an entry id or
    // a subreference.
    static uint8_t stray[8];
    const qv::core::ref::RefHandle handle = qv::core::ref::RefTable::AcquireBlock(1, &stray);
    ASSERT_TRUE(qv::core::ref::RefTable::Set(handle, stray));
    node->other = Ref32<uint8_t>::FromHandle(handle);
    zqtest::DispatchCapture capture;
    std::vector<uint8_t> image;
    // The save still succeeds. An address it cannot convert costs that one reference and not the
    // image.
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    EXPECT_TRUE(Printed(capture, "Object at address 0x"));
    bool reported = false;
    for (const auto& a : capture.asserts) reported |= a.message.find("Could not convert object at address") == 0;
    EXPECT_TRUE(reported);
    // The inner read gives the start of the dictionary and the outer one the first word of record
    // 0, the node's offset. Byte 8 of the node is the field that held the stray reference.
    const uint32_t at = Word(image, Word(image, kRecDictStart));
    EXPECT_EQ(Word(image, at + 8), 0x400000u);
    qv::core::ref::RefTable::ReleaseBlock(handle);
}

TEST(ArenaSaveLoad, RefixStartRefusesAWriterAtABaseBelowTheArenaAlignment) {
    LiveArena live(0x3801, 2, {kTypeBlob}, {}, 64);
    // The 16-byte alignment of this object is what makes the base alignment of 4 given to
    // UnfixStart too small.
    live.Add(kTypeBlob, qv::ResourceDescriptor(16, 16));
    zqtest::DispatchCapture capture;
    ArenaIterator iterator;
    ASSERT_TRUE(Arena::UnfixStart(live.arena, &iterator, 4));
    // The unfix pass has to run to its end before the refix pass starts, so the refusal below
    // comes from the alignment and not from an unfinished pass.
    while (Arena::UnfixNext(&iterator)) {
    }
    zqtest::ImageWriter writer;
    EXPECT_FALSE(Arena::RefixStart(&iterator, zqtest::ImageWriter::Write, &writer));
    EXPECT_TRUE(Printed(capture, "Arena id 0x"));
}

// A fix-up callback that fails refuses the load and destructs what it fixed.
bool FailingFixup(void*, ArenaIterator*) { return false; }
// Keeps the order of the destruct calls as well as their number. Only the pointers are stored; the
// objects are not read.
std::vector<void*> gDestructed;
void RecordDestruct(void* object) { gDestructed.push_back(object); }

TEST(ArenaSaveLoad, AFailingFixupDestructsTheObjectsFixedUpSoFar) {
    constexpr uint32_t kGood = 0x20120, kBad = 0x20121;
    RegisterArenaType(GetArenaTypeRegistry(), kGood, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                      qv_PassThroughFixupCB, RecordDestruct);
    RegisterArenaType(GetArenaTypeRegistry(), kBad, qv_PassThroughUnfixCB, qv_PassThroughRefixCB, FailingFixup,
                      RecordDestruct);
    LiveArena live(0x3901, 4, {kGood, kBad}, {}, 64);
    // Good, bad, good: objects are fixed up in this order, so the load stops at the second. The
    // third was never fixed up and must not be destructed.
    live.Add(kGood, qv::ResourceDescriptor(8, 4));
    live.Add(kBad, qv::ResourceDescriptor(8, 4));
    live.Add(kGood, qv::ResourceDescriptor(8, 4));
    std::vector<uint8_t> image;
    ASSERT_TRUE(zqtest::SaveArena(live.arena, image));
    live.Release();
    // Cleared after the source arena is released, so destruct calls on the original objects cannot
    // be counted as calls of the failed load.
    gDestructed.clear();
    zqtest::AlignedImage block(image);
    EXPECT_EQ(Arena::InitializeFromMemoryDump(block.data, block.size, nullptr, GetDefaultArenaGroup()), nullptr);
    const uint32_t dictStart = Word(image, kRecDictStart);
    // An ASSERT, because the two lines after it index the vector. Record 1 of the dictionary, at
    // dictStart + 24, is the failing object and comes first.
    ASSERT_EQ(gDestructed.size(), 2u) << "the failing object and the one before it, last first";
    EXPECT_EQ(gDestructed[0], block.data + Word(image, dictStart + 24));
    EXPECT_EQ(gDestructed[1], block.data + Word(image, dictStart));
    // A refused load must not leave its id in the group, where a lookup would return an arena
    // whose objects have been destructed.
    EXPECT_EQ(GetDefaultArenaGroup()->FindArena(0x3901), nullptr);
}

}  // namespace
