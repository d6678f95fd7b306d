/*
 * Drives arena loading, lookup by type, writing and the low-level writers against real files. The
 * fixture's tests build an arena image in memory, put it in a temporary file named after the
 * process and load it from there. A successful full load yields an arena, the resource under it
 * and the allocator it came from, and these go back together when the arena is destroyed. The
 * remaining tests need no file on a known path: they check the size sum, the one-shot allocator
 * and the exact bytes that the two writers put out.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/resource/resource_allocator.h"
#include "engine/skeleton/skeleton_arena.h"
#include "platform/file/faults/native_file_faults.h"
#include "tests/engine/arena/core/arena_test_env.h"
#include "tests/engine/arena/support/arena_image_builder.h"
#include "tests/support/dispatch_capture.h"

namespace {

using zqtest::kTypeLight;
using zqtest::kTypeMesh;

// Runs during static initialisation, before the tests start, so that the arena module is up for
// each of them. GoogleTest takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const kArenaModule =
    ::testing::AddGlobalTestEnvironment(new zqtest::ArenaModuleEnvironment);

class SkeletonArenaTest : public ::testing::Test {
 protected:
  // Removes only path_ itself. A test that writes a file beside it, such as the .copy and .c
  // files, has to remove that file on its own.
  void TearDown() override { std::remove(path_.c_str()); }
  void WriteFile(const std::vector<uint8_t>& bytes) {
    // The stream closes when the function returns, which flushes the bytes to disk before the test
    // loads the file.
    std::ofstream f(path_, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The mesh stands between the first light and the other two, so a lookup by type has to skip an
  // object. The lights begin with the bytes 0xA1, 0xA2 and 0xA3 in that order, which lets a test
  // tell which light it got back.
  static zqtest::ImageSpec ThreeLightsAndAMesh(uint32_t id) {
    zqtest::ImageSpec spec;
    spec.arenaId = id;
    spec.ownTypes = {kTypeMesh, kTypeLight};
    spec.objects = {{kTypeLight, 20, 4, 0xA1}, {kTypeMesh, 32, 16, 0xB2, 40, 8}, {kTypeLight, 8, 4, 0xA2},
                    {kTypeLight, 8, 4, 0xA3}};
    return spec;
  }
  // The process id keeps test processes that run side by side from writing over each other's file.
  std::string path_ = "/tmp/zq-skeleton-arena-" + std::to_string(::getpid()) + ".arena";
};

TEST_F(SkeletonArenaTest, AFileLoadsFixedUpAndListsItsObjectsByType) {
  zqtest::BuiltImage image = zqtest::BuildArenaImage(ThreeLightsAndAMesh(0x710));
  WriteFile(image.bytes);
  bool success = false;
  sk::SKLoadedArena loaded = sk::SKArenaLoad(path_.c_str(), success, *qv::GetDefaultAllocator());
  ASSERT_TRUE(success);
  ASSERT_NE(loaded.arena, nullptr);
  EXPECT_EQ(loaded.arena->GetArenaId(), 0x710u);

  // The lookup takes the size of the array in bytes, not in slots. The image has three lights, so
  // a result of 2 shows that it stops at the end of the array.
  void* two[2] = {};
  EXPECT_EQ(sk::SKArenaGetObjectsByType(loaded.arena, two, sizeof two, kTypeLight), 2u) << "the array holds two";
  EXPECT_EQ(*static_cast<uint8_t*>(two[0]), 0xA1);

  void** all = nullptr;
  // This form finds all matches and takes its memory from the callback. The caller owns the array,
  // and since it came from malloc it goes back with free.
  auto allocate = [](size_t size, size_t) -> void* { return std::malloc(size); };
  EXPECT_EQ(sk::SKArenaGetObjectsByType(loaded.arena, &all, allocate, kTypeLight), 3);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(all[2]), 0xA3);
  std::free(all);
  // No object has this type, and that gives 0. A callback that returns null gives -1 instead, so a
  // caller can tell an empty result from a failed allocation.
  void** none = nullptr;
  EXPECT_EQ(sk::SKArenaGetObjectsByType(loaded.arena, &none, allocate, 0x2FFFF), 0);
  EXPECT_EQ(sk::SKArenaGetObjectsByType(loaded.arena, &none, [](size_t, size_t) -> void* { return nullptr; },
                                        kTypeLight),
            -1);

  sk::SKArenaDestroy(loaded.arena, loaded.resource, *loaded.allocator);
}

TEST_F(SkeletonArenaTest, LoadingWithoutFixUpGivesTheBytesAndTheDescriptor) {
  zqtest::BuiltImage image = zqtest::BuildArenaImage(ThreeLightsAndAMesh(0x711));
  WriteFile(image.bytes);
  bool success = false;
  qv::Resource resource;
  qv::ResourceDescriptor descriptor;
  sk::SKArenaLoadResourceNoFixup(path_.c_str(), success, resource, descriptor, *qv::GetDefaultAllocator());
  ASSERT_TRUE(success);
  // The first part has the size of the image's main part, and its bytes equal the file's. The
  // comparison would break if the load patched anything in place.
  EXPECT_EQ(descriptor.GetBaseResourceDescriptor(0).GetSize(), image.mainSize);
  EXPECT_EQ(std::memcmp(resource.GetBaseResource(0), image.bytes.data(), image.mainSize), 0);
  // No arena object was made here, so the resource goes straight back to the allocator it was
  // loaded with.
  qv::GetDefaultAllocator()->Free(resource);
}

TEST_F(SkeletonArenaTest, AFileOfTheWrongSizeIsRefusedAfterAReport) {
  zqtest::BuiltImage image = zqtest::BuildArenaImage(ThreeLightsAndAMesh(0x712));
  // One byte too many is enough to make the file size disagree with the total that the image
  // describes.
  image.bytes.push_back(0);
  WriteFile(image.bytes);
  zqtest::DispatchCapture capture;
  // Starts as true, so that a load which forgot to set the flag on failure would be noticed.
  bool success = true;
  sk::SKLoadedArena loaded = sk::SKArenaLoad(path_.c_str(), success, *qv::GetDefaultAllocator());
  EXPECT_FALSE(success);
  EXPECT_EQ(loaded.arena, nullptr);
  ASSERT_FALSE(capture.asserts.empty());
  EXPECT_NE(capture.asserts[0].message.find("does not match total size"), std::string::npos);

  // The flag is false after the first load and must be raised again, or this check of a missing
  // file would pass by itself.
  success = true;
  sk::SKArenaLoad("/tmp/zq-no-such-arena-file", success, *qv::GetDefaultAllocator());
  EXPECT_FALSE(success);
}

TEST_F(SkeletonArenaTest, ALoadedArenaWrittenOutLoadsAgainAndAsTextNamesEachObject) {
  zqtest::BuiltImage image = zqtest::BuildArenaImage(ThreeLightsAndAMesh(0x713));
  WriteFile(image.bytes);
  bool success = false;
  sk::SKLoadedArena loaded = sk::SKArenaLoad(path_.c_str(), success, *qv::GetDefaultAllocator());
  ASSERT_TRUE(success);
  std::string copy = path_ + ".copy";
  uint64_t written = sk::SKArenaWriteBinary(loaded.arena, copy.c_str());
  EXPECT_GT(written, 0u);
  // Opening at the end makes tellg return the size of the file.
  std::ifstream written_file(copy, std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<uint64_t>(written_file.tellg()), written) << "the total counts every byte in the file";
  std::string text = path_ + ".c";
  // The text form returns the number of arena bytes it describes, not the number of characters
  // written, so both totals agree.
  EXPECT_EQ(sk::SKArenaWriteCArray(loaded.arena, text.c_str()), written) << "both forms hold the same bytes";
  sk::SKArenaDestroy(loaded.arena, loaded.resource, *loaded.allocator);

  sk::SKLoadedArena again = sk::SKArenaLoad(copy.c_str(), success, *qv::GetDefaultAllocator());
  ASSERT_TRUE(success);
  // Four slots for three lights: the result counts the objects found, not the room given.
  void* lights[4] = {};
  EXPECT_EQ(sk::SKArenaGetObjectsByType(again.arena, lights, sizeof lights, kTypeLight), 3u);
  EXPECT_EQ(*static_cast<uint8_t*>(lights[1]), 0xA2);
  sk::SKArenaDestroy(again.arena, again.resource, *again.allocator);

  std::ifstream in(text);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(source.find("/* Object: "), std::string::npos);
  EXPECT_EQ(sk::SKArenaWriteBinary(nullptr, copy.c_str()), 0u);
  std::remove(copy.c_str());
  std::remove(text.c_str());
}

TEST_F(SkeletonArenaTest, AFailedWriteKeepsTheOldFileAndReturnsNothing) {
  zqtest::BuiltImage image = zqtest::BuildArenaImage(ThreeLightsAndAMesh(0x714));
  WriteFile(image.bytes);
  bool success = false;
  sk::SKLoadedArena loaded = sk::SKArenaLoad(path_.c_str(), success, *qv::GetDefaultAllocator());
  ASSERT_TRUE(success);
  const std::string copy = path_ + ".copy";
  const std::string old = "an arena saved before";
  // Opens the file anew on each call, so it sees what is on disk at that moment.
  auto bytes = [&] {
    std::ifstream in(copy, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  using platform::NativeFileFault;
  for (NativeFileFault fault : {NativeFileFault::kShortWrite, NativeFileFault::kNoSpace, NativeFileFault::kWriteError,
                                NativeFileFault::kFlushError, NativeFileFault::kRenameError}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // The unnamed stream closes at the end of the statement, so the old content is on disk before
    // the first writer runs. It is written once per fault, so the second writer also depends on
    // the first having left it alone.
    std::ofstream(copy, std::ios::binary) << old;
    for (auto write : {&sk::SKArenaWriteBinary, &sk::SKArenaWriteCArray}) {
      // The fault lasts for one pass of the loop. The plain write after the loops therefore runs
      // without one.
      platform::ScopedNativeFileFault planted(fault);
      EXPECT_EQ(write(loaded.arena, copy.c_str()), 0u);
      // One hit shows that the planted fault was reached, so the 0 above did not come from some
      // other failure.
      EXPECT_EQ(platform::NativeFileFaultHits(), 1u);
      EXPECT_EQ(bytes(), old);
      EXPECT_FALSE(std::ifstream(copy + ".tmp").good());
    }
  }
  // The arena is whole after the failed writes: a plain write replaces the old file.
  const uint64_t written = sk::SKArenaWriteBinary(loaded.arena, copy.c_str());
  EXPECT_GT(written, 0u);
  EXPECT_EQ(bytes().size(), written);
  sk::SKArenaDestroy(loaded.arena, loaded.resource, *loaded.allocator);
  std::remove(copy.c_str());
}

TEST(SkeletonArenaSizes, TheTotalCountsStoredPartsAndChecksTheirAlignment) {
  qv::ResourceDescriptor d;
  d.GetBaseResourceDescriptor(0) = {100, 4};
  d.GetBaseResourceDescriptor(1) = {64, 16};
  d.GetBaseResourceDescriptor(2) = {1000, 4};  // never stored
  zqtest::DispatchCapture capture;
  // Parts 0 and 1 count, 100 + 64 = 164, and part 2 adds nothing. The sum is returned even though
  // the alignment check has reported.
  EXPECT_EQ(sk::CalculateTotalArenaSize(d), 164u);
  ASSERT_EQ(capture.asserts.size(), 1u) << "100 is not a multiple of 16";
  d.GetBaseResourceDescriptor(0) = {96, 4};
  EXPECT_EQ(sk::CalculateTotalArenaSize(d), 160u);
  // The capture covers both calls, so a count that stays at 1 means that 96, a multiple of 16,
  // raised no report.
  EXPECT_EQ(capture.asserts.size(), 1u);
}

TEST(SkeletonArenaAllocator, OnlyOneAllocationPasses) {
  sk::skArenaResourceAllocator once(*qv::GetDefaultAllocator());
  qv::Resource first = once.Allocate(qv::ResourceDescriptor(64, 16), "first");
  EXPECT_NE(first.GetBaseResource(0), nullptr);
  // Created after the first allocation, so the single report it holds belongs to the second.
  zqtest::DispatchCapture capture;
  qv::Resource second = once.Allocate(qv::ResourceDescriptor(64, 16), "second");
  EXPECT_EQ(second.GetBaseResource(0), nullptr);
  ASSERT_EQ(capture.asserts.size(), 1u);
  EXPECT_EQ(capture.asserts[0].message, "An skArenaResourceAllocator object may only be used for a single allocation.");
  once.Free(first);
}

// Writes one object through the chosen writer and returns what landed in the file. The writer's
// own total comes back through the pointer, so a test can compare it with the real output.
std::string WriteWith(bool binary, const std::vector<uint8_t>& object, uint32_t padding, uint64_t* total) {
  FILE* f = std::tmpfile();
  sk::ArenaBinaryWriter bin(f);
  sk::ArenaCArrayWriter text(f);
  // The two writers have no common type for the conditional operator to pick, so one side is cast
  // to the base class.
  sk::ArenaFileWriter& writer = binary ? static_cast<sk::ArenaFileWriter&>(bin) : text;
  writer.Write(object.data(), static_cast<uint32_t>(object.size()), padding);
  *total = writer.GetTotal();
  // The writer started at the beginning of an empty file, so the position is the length of the
  // output. The rewind that follows is also needed because C demands repositioning between writing
  // and reading one stream.
  std::string out(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  size_t n = std::fread(out.data(), 1, out.size(), f);
  out.resize(n);
  std::fclose(f);
  return out;
}

TEST(SkeletonArenaWriters, BinaryPaddingIsZerosBeforeTheObject) {
  uint64_t total = 0;
  // 33 bytes of padding and 3 of object make 36, and the object starts at offset 33.
  std::string out = WriteWith(true, {1, 2, 3}, 33, &total);
  EXPECT_EQ(total, 36u);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out.substr(0, 33), std::string(33, '\0'));
  EXPECT_EQ(out.substr(33), std::string("\x01\x02\x03"));
}

TEST(SkeletonArenaWriters, CArrayTextBreaksLinesEverySixteenItemsAndAtTheEnd) {
  uint64_t total = 0;
  // 17 is one more than fits on a line: 0x00 to 0x0f fill the first and 0x10 stands alone on the
  // second. The total is 2 + 17 = 19 bytes, whatever the length of the text.
  std::vector<uint8_t> object(17);
  for (size_t i = 0; i < object.size(); ++i) object[i] = static_cast<uint8_t>(i);
  std::string out = WriteWith(false, object, 2, &total);
  EXPECT_EQ(total, 19u);
  std::string expected = "\n   /* Padding: 2 bytes */\n0x00, 0x00, \n\n   /* Object: 17 bytes */\n";
  for (int i = 0; i < 16; ++i) {
    // An item such as "0x0f, " takes six characters and the terminating zero, so it fits.
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x, ", i);
    expected += item;
  }
  expected += "\n0x10, \n";
  EXPECT_EQ(out, expected);
}

}  // namespace
