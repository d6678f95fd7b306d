// The synchronous functions, directory listings and the synchronous stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/filesys/async_op.h"
#include "engine/filesys/directory_entry.h"
#include "engine/filesys/file_stream.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/queries.h"
#include "filesys_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace fs = qv::core::filesys;

// Adds nothing to the shared fixture but a suite name. The tests write files on the host under the
// drive's directory and then reach the same files through the drive as "T:/...", so each side can
// check the other.
class QueriesTest : public zqtest::FileSysTest {};

// Runs the entry to its end, so anything else a test wants from it, such as GetPath, has to be
// read before this call. A new entry already stands on its first match, which is why the loop
// starts from IsValid and calls Next only afterwards.
std::vector<std::string> List(fs::DirectoryEntry& entry) {
    std::vector<std::string> names;
    for (bool more = entry.IsValid(); more; more = entry.Next()) {
        const std::string name = entry.GetName();
        if (name != "." && name != "..") names.push_back(name);
    }
    // The host gives names in no fixed order. Sorting compares bytes, so capitals come first:
    // "B.TXT" stands before "a.txt".
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(QueriesTest, ExistsAndSizeFollowTheDeviceAndTheSearchPath) {
    WriteHostFile("a/one.txt", "12345");
    WriteHostFile("b/two.txt", "1234567");
    // Names without a drive are tried in these locations from left to right; two.txt exists only
    // in the second.
    ASSERT_TRUE(Manager()->SetSearchPath("T:/a;T:/b"));
    EXPECT_TRUE(fs::Exists("T:/a/one.txt"));
    EXPECT_TRUE(fs::Exists("two.txt")) << "second location";
    EXPECT_FALSE(fs::Exists("three.txt"));
    EXPECT_FALSE(fs::Exists("T:/a")) << "a directory is not a file";
    EXPECT_EQ(fs::GetSize("two.txt"), 7u);
    // A missing file reports zero, the same as an empty one, so the size alone can't tell them
    // apart.
    EXPECT_EQ(fs::GetSize("T:/missing"), 0u);
    // Starts at 1 so that the zero expected below shows that the call wrote it.
    uint64_t location = 1, size = 0;
    EXPECT_TRUE(fs::GetLocationAndSize("one.txt", &location, &size));
    EXPECT_EQ(location, 0u);
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(fs::GetLocationAndSize("none.txt", &location, &size));
}

TEST_F(QueriesTest, SaveCreatesAndReplacesAndSaysWhetherItWorked) {
    EXPECT_TRUE(fs::Save("T:/saved.txt", "first version", 13));
    EXPECT_EQ(ReadHostFile("saved.txt"), "first version");
    EXPECT_TRUE(fs::Save("T:/saved.txt", "second", 6));
    EXPECT_EQ(ReadHostFile("saved.txt"), "second");

    // Has to exist before the failing Save, since it records what is reported while it lives. The
    // message is expected exactly when debug checks are compiled in; the false result is expected
    // in every build.
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(fs::Save("T:/no/such/dir/x.txt", "x", 1));
    EXPECT_EQ(capture.ReportedMessage("Error Opening file for writing"), zqtest::kDebugChecksCompiled);
}

TEST_F(QueriesTest, ResizeChangesTheFileAndTheHandlesSize) {
    WriteHostFile("grow.bin", "abc");
    fs::AsyncOp op;
    op.Open("T:/grow.bin", fs::FOPEN_WRITE);
    // Nothing waits between Open and this call, so the test relies on GetResultHandle to deliver
    // the handle of the finished open.
    fs::Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    // Past 4 GiB: sparse on the host, so it costs nothing.
    const uint64_t large = (uint64_t(1) << 32) + 10;
    // Cut to 32 bits this size would be 10, so a narrow integer anywhere on the way would show up
    // in the GetSize that follows.
    EXPECT_TRUE(fs::Resize(handle, large));
    EXPECT_EQ(fs::GetSize(handle), large);
    EXPECT_TRUE(fs::Resize(handle, 2));
    EXPECT_EQ(fs::GetSize(handle), 2u);
    op.Close(handle);
    // The close is an operation too: it must be finished before the host file is read and before
    // op is used for the next open.
    op.WaitForCompletion();
    EXPECT_EQ(ReadHostFile("grow.bin"), "ab");

    // Read-only handles cannot be resized; the failure is returned.
    op.Open("T:/grow.bin", 0);
    handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(fs::Resize(handle, 100));
    EXPECT_EQ(fs::GetSize(handle), 2u);
    op.Close(handle);
    op.WaitForCompletion();
}

// The drive answers the size request that follows an open from what the open
// saw; every later request, and any after a write or resize, asks the system.
TEST_F(QueriesTest, TheDrivesSizeAfterAnOpenIsTheOpensAndLaterSizesAreTheFiles) {
    struct Case {
        const char* name;
        uint32_t openFlags;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They call the driver directly, so no handle or operation sits between the test and the
        // drive's remembered size.
        void (*between)(fs::DeviceDriver* driver, void* file);  // after the open, before the first size
        uint64_t firstSize;
    };
    const Case cases[] = {
        {"plain open", 0, [](fs::DeviceDriver*, void*) {}, 5},
        {"truncating open", fs::FOPEN_WRITE | fs::FOPEN_TRUNCATE, [](fs::DeviceDriver*, void*) {}, 0},
        {"write first", fs::FOPEN_WRITE,
         [](fs::DeviceDriver* driver, void* file) {
             // The file holds five bytes, so writing three at offset 5 makes eight. Without the
             // seek the write would land on the first bytes and the size would stay 5, hiding a
             // stale answer.
             driver->Seek(file, 5, fs::FSEEK_BEGIN, nullptr, nullptr);
             driver->Write(file, "123", 3, nullptr, nullptr);
         },
         8},
        {"resize first", fs::FOPEN_WRITE, [](fs::DeviceDriver* driver, void* file) { driver->Resize(file, 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the case before has truncated, resized or lengthened
        // it.
        WriteHostFile("sized.bin", "hello");
        void* parent = nullptr;
        void* file = mDriver->Open("T:/sized.bin", c.openFlags, &parent);
        ASSERT_NE(file, nullptr);
        c.between(mDriver, file);
        EXPECT_EQ(mDriver->GetSize(file), c.firstSize);
        // Grown by someone else: the next request sees it.
        std::ofstream(std::filesystem::path(mDriveRoot) / "sized.bin", std::ios::binary | std::ios::app) << "++++";
        // The first GetSize has used up the size seen by the open, so this one must count the four
        // new bytes: 5 becomes 9 for the plain open, and 0 becomes 4 for the truncating one.
        EXPECT_EQ(mDriver->GetSize(file), c.firstSize + 4);
        mDriver->Close(file);
    }
}

TEST_F(QueriesTest, DeleteRenameAndDirectoriesUseTheCurrentDirectory) {
    ASSERT_TRUE(fs::CreateDirectory("T:/work"));
    ASSERT_TRUE(Manager()->SetCWD("T:/work"));
    EXPECT_TRUE(fs::CreateDirectory("sub"));
    EXPECT_TRUE(HostExists("work/sub"));
    EXPECT_FALSE(fs::CreateDirectory("sub")) << "exists already";

    WriteHostFile("work/a.txt", "a");
    WriteHostFile("work/b.txt", "b");
    // The refusal must leave both files in place: the next rename still needs a.txt, and the one
    // to another drive needs b.txt.
    EXPECT_FALSE(fs::Rename("a.txt", "b.txt")) << "an existing target is kept";
    EXPECT_TRUE(fs::Rename("a.txt", "sub/c.txt"));
    EXPECT_TRUE(HostExists("work/sub/c.txt"));
    EXPECT_FALSE(fs::Rename("b.txt", "C:/tmp/elsewhere.txt")) << "across devices";

    // The order matters from here on. The directory still holds c.txt and is refused, deleting
    // that file empties it, and only then can RemoveDirectory succeed.
    EXPECT_FALSE(fs::RemoveDirectory("sub")) << "not empty";
    EXPECT_TRUE(fs::Delete("sub/c.txt"));
    EXPECT_FALSE(fs::Delete("sub/c.txt"));
    EXPECT_FALSE(fs::Delete("sub")) << "directories are not deleted as files";
    EXPECT_TRUE(fs::RemoveDirectory("sub"));
    EXPECT_FALSE(HostExists("work/sub"));
}

TEST_F(QueriesTest, NoPathLeavesTheDrivesDirectory) {
    // mRoot is the parent of the drive's own directory, so this file is exactly one ".." away from
    // the drive's root.
    std::ofstream(mRoot / "outside.txt") << "secret";
    std::filesystem::create_directories(mRoot / "outdir");
    // With the current directory at the drive's root, the relative "../outside.txt" also points
    // one level above it.
    ASSERT_TRUE(Manager()->SetCWD("T:/"));
    for (const char* path : {"T:/../outside.txt", "../outside.txt", "T:\\..\\outside.txt", "/../outside.txt"}) {
        EXPECT_FALSE(fs::Exists(path)) << path;
        EXPECT_FALSE(fs::Delete(path)) << path;
        EXPECT_FALSE(fs::Rename(path, "T:/stolen.txt")) << path;
    }
    EXPECT_FALSE(fs::Save("T:/../planted.txt", "x", 1));
    EXPECT_FALSE(fs::RemoveDirectory("T:/../outdir"));
    EXPECT_FALSE(fs::CreateDirectory("T:/../made"));
    fs::DirectoryEntry entry("T:/..", "*");
    EXPECT_FALSE(entry.IsValid());
    // Looks at the host directly, since a false result alone would not prove that nothing was
    // deleted, moved or created.
    EXPECT_TRUE(std::filesystem::exists(mRoot / "outside.txt"));
    EXPECT_TRUE(std::filesystem::exists(mRoot / "outdir"));
    EXPECT_FALSE(std::filesystem::exists(mRoot / "planted.txt"));
    EXPECT_FALSE(std::filesystem::exists(mRoot / "made"));
}

TEST_F(QueriesTest, ListsADirectoryWithAPattern) {
    WriteHostFile("dir/a.txt", "aa");
    WriteHostFile("dir/B.TXT", "b");
    WriteHostFile("dir/c.dat", "c");
    std::filesystem::create_directories(mRoot / "drive" / "dir" / "sub");

    // A null pattern matches everything, the subdirectory included.
    fs::DirectoryEntry all("T:/dir", nullptr);
    ASSERT_TRUE(all.IsValid());
    EXPECT_EQ(List(all), (std::vector<std::string>{"B.TXT", "a.txt", "c.dat", "sub"}));

    // Covers two things at once: a trailing slash on the directory is accepted, and the pattern
    // ignores case, so "*.txt" also finds B.TXT.
    fs::DirectoryEntry texts("T:/dir/", "*.txt");
    ASSERT_TRUE(texts.IsValid());
    EXPECT_EQ(List(texts), (std::vector<std::string>{"B.TXT", "a.txt"}));

    fs::DirectoryEntry one("T:/dir", "a.txt");
    ASSERT_TRUE(one.IsValid());
    char path[256];
    EXPECT_STREQ(one.GetPath(path), "T:/dir/a.txt");
    EXPECT_EQ(one.GetSize(), 2u);
    EXPECT_EQ(one.GetAttributes() & fs::DeviceDriver::FindData::kAttributeDirectory, 0u);
    EXPECT_NE(one.GetLastWriteTime(), 0u);
    // The pattern matches a single file, so Next ends the listing. From then on the entry has no
    // name or path and returns null for both.
    EXPECT_FALSE(one.Next());
    EXPECT_EQ(one.GetName(), nullptr);
    EXPECT_EQ(one.GetPath(path), nullptr);

    fs::DirectoryEntry sub("T:/dir", "sub");
    ASSERT_TRUE(sub.IsValid());
    EXPECT_NE(sub.GetAttributes() & fs::DeviceDriver::FindData::kAttributeDirectory, 0u);

    fs::DirectoryEntry none("T:/dir", "*.none");
    EXPECT_FALSE(none.IsValid());
}

TEST_F(QueriesTest, ListsARelativeDirectoryFromTheFirstLocationThatHasIt) {
    WriteHostFile("first/other/x.txt", "x");
    WriteHostFile("second/maps/m1.map", "1");
    WriteHostFile("second/maps/m2.map", "2");
    // The first location exists but has no maps directory, so the search has to go on to the
    // second.
    ASSERT_TRUE(Manager()->SetSearchPath("T:/first;T:/second"));
    fs::DirectoryEntry entry("maps", "*");
    ASSERT_TRUE(entry.IsValid());
    char path[256];
    // The path names the location where the directory was found, not the relative name that was
    // passed in. Which map comes first is up to the host, so the expected text is built from
    // GetName; List comes afterwards because it uses up the entry.
    EXPECT_STREQ(entry.GetPath(path), (std::string("T:/second/maps/") + entry.GetName()).c_str());
    EXPECT_EQ(List(entry), (std::vector<std::string>{"m1.map", "m2.map"}));

    // The directory entry itself may live in the file-system allocator.
    fs::DirectoryEntry* owned = new fs::DirectoryEntry("other", "*.txt");
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->IsValid());
    EXPECT_STREQ(owned->GetName(), "x.txt");
    delete owned;
}

// Runs without the fixture and its test drive, using the C: drive over the host's temporary
// directory. The process id in the name keeps test processes running side by side off each other's
// file.
TEST(DefaultFileStream, ReadsWritesSeeksAndRefusesUnknownOrigins) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zq_stream_" + std::to_string(getpid()) + ".bin");
    const std::string drivePath = "C:" + path.string();
    fs::DefaultFileStream stream;
    EXPECT_EQ(stream.Open((drivePath + ".missing").c_str(), 0), -1);
    ASSERT_EQ(stream.Open(drivePath.c_str(), fs::FOPEN_WRITE | fs::FOPEN_CREATE_ALWAYS), 0);
    EXPECT_EQ(stream.Write("0123456789", 10), 10u);
    EXPECT_EQ(stream.Size(), 10u);
    EXPECT_EQ(stream.Seek(0, fs::IFileStream::kSeekEnd), 0);
    EXPECT_EQ(stream.Tell(), 10u);
    // Four back from the end at 10 is offset 6. The read asks for eight bytes, but only four are
    // left, and it returns that count instead of failing.
    EXPECT_EQ(stream.Seek(-4, fs::IFileStream::kSeekCurrent), 0);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream.Seek(2, fs::IFileStream::kSeekBegin), 0);
    EXPECT_EQ(stream.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    // The cast produces an origin that is none of those used above. It must be refused with -1,
    // not treated as one of them.
    EXPECT_EQ(stream.Seek(0, static_cast<fs::IFileStream::SeekOrigin>(3)), -1);
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    // A host path works as well.
    ASSERT_EQ(stream.Open(path.c_str(), 0), 0);
    EXPECT_EQ(stream.Size(), 10u);
    stream.Close();
    std::filesystem::remove(path);
}

}  // namespace
