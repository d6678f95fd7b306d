// The archive device inside the file system: registering archives, opening
// entries by every form of path, reading stored and Qpak entries (whole, in
// pieces, in place), seeking, listing, and the hash collision check.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/bigfile/handler/big_handler.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/directory_entry.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/queries.h"
#include "tests/engine/filesys/filesys_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/big_writer.h"

namespace {

namespace fs = qv::core::filesys;
using qv::core::BigHandler;

// Drives BigHandler through the public file system calls, with real archive files on the host
// behind the T: drive. The fixture registers the handler as a virtual device. A test writes
// archives with WriteArchive, registers them with Add and reads entries back through paths that
// start with big:, comparing them with the bytes it packed. Pattern supplies those bytes: values
// from 0 to 83 that repeat every 251 bytes, so they are reproducible and can be compressed. Add
// notes each archive it registers, and TearDown removes them before the device and the handler go.
std::vector<uint8_t> Pattern(size_t size, int seed) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i * 7 + seed) % 251 / 3);
    return data;
}

class BigHandlerTest : public zqtest::FileSysTest {
  protected:
    // The base class goes first because the device is registered with the manager it provides.
    void SetUp() override {
        FileSysTest::SetUp();
        mHandler = new BigHandler(&mHeap);
        mBigDevice = Manager()->RegisterDevice(mHandler, fs::Manager::kDeviceFlagVirtual);
    }
    void TearDown() override {
        // The order matters: archives are removed while the handler is still a registered device,
        // and the handler is deleted only after the manager has let go of it.
        for (void* archive : mArchives) mHandler->RemoveArchive(archive);
        Manager()->UnregisterDevice(mBigDevice);
        delete mHandler;
        // Only the handler was given this heap, so a count other than zero means that archive or
        // entry records outlived it.
        EXPECT_EQ(mHeap.Live(), 0);
        FileSysTest::TearDown();
    }

    // The ASSERT inside leaves only this helper, so after a failed write the test goes on and
    // fails at the next step, usually at Add.
    void WriteArchive(const std::string& name, const std::vector<tools::BigEntrySource>& entries,
                      tools::BigLayout layout = tools::BigLayout::kBigF, int level = 0) {
        tools::BigWriteOptions options;
        options.layout = layout;
        options.qpakLevel = level;
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(tools::WriteBigImage(entries, options, &image, &error)) << error;
        WriteHostFile(name, std::string(image.begin(), image.end()));
    }
    void* Add(const std::string& path, uint32_t flags = 0) {
        void* archive = mHandler->AddArchiveFromFile(path.c_str(), flags);
        // A refused archive gives null, which is not kept, so TearDown calls RemoveArchive only
        // with archives that were really added.
        if (archive != nullptr) mArchives.push_back(archive);
        return archive;
    }
    // The whole entry through one read, or pieces of `piece` bytes.
    std::string ReadEntry(const char* path, uint32_t piece = 0, uint32_t flags = 0) {
        fs::AsyncOp op;
        op.Open(path, flags);
        fs::Handle* handle = op.GetResultHandle();
        if (handle == nullptr) return "<none>";
        const uint64_t size = fs::GetSize(handle);
        // The 64 extra bytes make the single read ask for more than the entry holds, so the test
        // also sees whether delivery stops at the end of the entry.
        std::string out(size + 64, '\0');
        uint64_t done = 0;
        if (piece == 0) {
            op.Read(handle, out.data(), 0, out.size());
            if (op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE) done = op.GetResultSize();
        } else {
            while (done < size) {
                // Each piece starts where the last one ended, which compressed entries depend on.
                // A failed or empty read leaves the loop, as it would otherwise never end.
                op.Read(handle, out.data() + done, done, piece);
                if (op.WaitForCompletion() != fs::AsyncOp::OPSTATUS_COMPLETE || op.GetResultSize() == 0) break;
                done += op.GetResultSize();
            }
        }
        op.Close(handle);
        op.WaitForCompletion();
        out.resize(done);
        return out;
    }

    zqtest::CountingAllocator mHeap;  // atomic: records come and go on worker threads
    BigHandler* mHandler = nullptr;
    fs::Device* mBigDevice = nullptr;
    std::vector<void*> mArchives;
};

std::string Text(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

TEST_F(BigHandlerTest, EveryFormOfPathNamesTheSameEntry) {
    const std::vector<uint8_t> a = Pattern(300, 1);
    WriteArchive("pack.big", {{"data/a.tga", a}, {"b.txt", Pattern(10, 2)}});
    ASSERT_NE(Add("T:/pack.big"), nullptr);
    // With big: first in the search path, the bare name data/a.tga is looked up in the archives as
    // well. In the other forms one separator after the colon, of either kind, is skipped.
    ASSERT_TRUE(Manager()->SetSearchPath("big:;T:/"));
    for (const char* path : {"big:/data/a.tga", "big:data/a.tga", "big:\\data/a.tga", "data/a.tga"})
        EXPECT_EQ(ReadEntry(path), Text(a)) << path;
    EXPECT_TRUE(fs::Exists("big:data/a.tga"));
    EXPECT_FALSE(fs::Exists("big:data/none.tga"));
    uint64_t location = 0, size = 0;
    EXPECT_TRUE(fs::GetLocationAndSize("big:data/a.tga", &location, &size));
    EXPECT_EQ(size, 300u);
    EXPECT_GT(location, 0u) << "the entry's offset in the archive file";
}

TEST_F(BigHandlerTest, TheFirstRegisteredArchiveWinsAndANamedArchiveLimitsTheSearch) {
    WriteArchive("first.big", {{"same.txt", {'o', 'n', 'e'}}});
    WriteArchive("second.big", {{"same.txt", {'t', 'w', 'o'}}, {"only2.txt", {'2'}}});
    ASSERT_NE(Add("T:first.big"), nullptr);
    ASSERT_NE(Add("T:/second.big"), nullptr);
    // Both archives hold same.txt and the one added first answers. A name missing there is still
    // searched for in the next archive, as only2.txt shows.
    EXPECT_EQ(ReadEntry("big:same.txt"), "one");
    EXPECT_EQ(ReadEntry("big:only2.txt"), "2");
    // Registered as "T:first.big": the name after the device is "first.big".
    EXPECT_EQ(ReadEntry("big:first.big|same.txt"), "one");
    // "T:/second.big" is registered under "/second.big", not "second.big".
    EXPECT_EQ(ReadEntry("big:second.big|same.txt"), "<none>");
    // Skipping the separator leaves second.big as the archive name, which still differs from the
    // registered /second.big.
    EXPECT_EQ(ReadEntry("big:/second.big|only2.txt"), "<none>") << "one separator is skipped first";
    // The entry exists in the second archive, but naming an archive confines the search to it,
    // with no fallback to the others.
    EXPECT_EQ(ReadEntry("big:first.big|only2.txt"), "<none>");
}

TEST_F(BigHandlerTest, QpakEntriesReadTheSameWholeInPiecesAndInPlace) {
    const std::vector<uint8_t> big = Pattern(20000, 3);
    WriteArchive("packed.big", {{"packed.bin", big}}, tools::BigLayout::kBigF, 9);
    ASSERT_NE(Add("T:/packed.big"), nullptr);
    EXPECT_EQ(ReadEntry("big:packed.bin"), Text(big));
    // 20000 bytes in pieces of 1000 take 20 reads, so the unpacking state has to carry over from
    // one read to the next.
    EXPECT_EQ(ReadEntry("big:packed.bin", 1000), Text(big));
    // This single read offers 20064 bytes, room for the whole entry, while the 1000-byte pieces
    // below do not.
    EXPECT_EQ(ReadEntry("big:packed.bin", 0, fs::FOPEN_DECOMPRESS_IN_PLACE), Text(big));
    // Too small for in place: streamed instead.
    EXPECT_EQ(ReadEntry("big:packed.bin", 1000, fs::FOPEN_DECOMPRESS_IN_PLACE), Text(big));
}

TEST_F(BigHandlerTest, CompressedEntriesSeekOnlyToTheStartOrOnward) {
    const std::vector<uint8_t> big = Pattern(8000, 4);
    WriteArchive("packed.big", {{"p.bin", big}}, tools::BigLayout::kBigF, 9);
    ASSERT_NE(Add("T:/packed.big"), nullptr);
    fs::AsyncOp op;
    // One handle stays open for the whole test, because the position it has reached decides which
    // offsets the next read may use.
    op.Open("big:p.bin", 0);
    fs::Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    char buffer[1000];
    op.Read(handle, buffer, 0, 1000);
    EXPECT_EQ(op.WaitForCompletion(), fs::AsyncOp::OPSTATUS_COMPLETE);
    op.Read(handle, buffer, 1000, 1000);  // onward from what was delivered
    EXPECT_EQ(op.WaitForCompletion(), fs::AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(std::string(buffer, 1000), Text(big).substr(1000, 1000));
    // 2000 bytes have been delivered, so offset 500 would need data that the stream has already
    // passed. Offset 0 is the one way back, and the refusal does not spoil the handle for it.
    op.Read(handle, buffer, 500, 100);  // backwards: refused
    EXPECT_EQ(op.WaitForCompletion(), fs::AsyncOp::OPSTATUS_FAILED);
    op.Read(handle, buffer, 0, 100);  // the start restarts the stream
    EXPECT_EQ(op.WaitForCompletion(), fs::AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(std::string(buffer, 100), Text(big).substr(0, 100));
    op.Close(handle);
    op.WaitForCompletion();
}

TEST_F(BigHandlerTest, RefusesFilesThatAreNoArchives) {
    WriteHostFile("plain.txt", "this is not an archive at all");
    EXPECT_EQ(Add("T:/plain.txt"), nullptr);
    EXPECT_EQ(Add("T:/missing.big"), nullptr);
    EXPECT_EQ(Add("T:/../escape.big"), nullptr);
}

TEST_F(BigHandlerTest, ReadsTheTableFromASeparateHeaderFile) {
    const std::vector<uint8_t> data = Pattern(100, 5);
    WriteArchive("split.big", {{"x.bin", data}});
    // The header file holds the table; the archive keeps the data.
    const std::string image = ReadHostFile("split.big");
    // The archive has one entry with a short name, so its table fits in these 64 bytes. The header
    // file has the same name as the archive with the extension bh.
    WriteHostFile("split.bh", image.substr(0, 64));
    ASSERT_NE(Add("T:/split.big", BigHandler::kArchiveSeparateHeader), nullptr);
    EXPECT_EQ(ReadEntry("big:x.bin"), Text(data));
    // A header whose archive is missing refuses the archive.
    WriteHostFile("lonely.bh", image);
    // Only lonely.bh was written, so the table can be read but there is no archive to take data
    // from.
    EXPECT_EQ(Add("T:/lonely.big", BigHandler::kArchiveSeparateHeader), nullptr);
}

TEST_F(BigHandlerTest, ListsEntriesByPattern) {
    // The entry data/a is there for the pattern data/a*: it would match if the star could stand
    // for nothing at the end.
    WriteArchive("list.big", {{"data/a.tga", {'1'}}, {"data/sub/b.tga", {'2'}}, {"c.txt", {'3'}}, {"data/a", {'4'}}});
    ASSERT_NE(Add("T:/list.big"), nullptr);
    auto list = [](const char* directory, const char* pattern) {
        std::vector<std::string> names;
        fs::DirectoryEntry entry(directory, pattern);
        // The entry already stands on its first match when it is valid, so the name is taken
        // before Next moves on. Sorting afterwards keeps the test independent of the order in the
        // archive.
        for (bool more = entry.IsValid(); more; more = entry.Next()) {
            names.push_back(entry.GetName());
            EXPECT_EQ(entry.GetAttributes(), 1u);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // The pattern is matched against the whole entry path, but GetName returns the last part:
    // data/sub/b.tga is listed as b.tga.
    EXPECT_EQ(list("big:", "*.tga"), (std::vector<std::string>{"a.tga", "b.tga"})) << "'*' crosses '/'";
    EXPECT_EQ(list("big:", "data/a*"), (std::vector<std::string>{"a.tga"})) << "no empty match at the end";
    EXPECT_EQ(list("big:", "?.txt"), (std::vector<std::string>{"c.txt"}));
    EXPECT_TRUE(list("big:", "*.none").empty());
}

TEST_F(BigHandlerTest, ReportsHashCollisionsBetweenHashArchives) {
    ZQ_NEEDS_ASSERTIONS();
    WriteArchive("h1.big", {{"one.bin", {'1'}}, {"two.bin", {'2'}}}, tools::BigLayout::kHash16);
    WriteArchive("h2.big", {{"three.bin", {'3'}}}, tools::BigLayout::kHash16);
    ASSERT_NE(Add("T:/h1.big"), nullptr);
    ASSERT_NE(Add("T:/h2.big"), nullptr);
    EXPECT_TRUE(mHandler->Hash16CollisionCheck(BigHandler::kReportCollision));
    EXPECT_EQ(ReadEntry("big:three.bin"), "3");

    // two.bin is also in h1.big, and equal names have equal hashes, so h1 and h3 now collide while
    // h2 stays out of it.
    WriteArchive("h3.big", {{"two.bin", {'X'}}}, tools::BigLayout::kHash16);
    ASSERT_NE(Add("T:/h3.big"), nullptr);
    zqtest::DispatchCapture capture;
    // Without the flag the collision shows only in the return value and no assert is raised.
    EXPECT_FALSE(mHandler->Hash16CollisionCheck(0));
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_FALSE(mHandler->Hash16CollisionCheck(BigHandler::kReportCollision));
    // The capture has run since before both checks, so exactly one assert means that the silent
    // check added none and the reporting one named the pair once.
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_NE(capture.asserts[0].message.find("T:/h1.big and T:/h3.big"), std::string::npos)
        << capture.asserts[0].message;
}

}  // namespace
