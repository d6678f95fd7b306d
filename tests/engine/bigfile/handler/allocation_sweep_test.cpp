// Allocation failures swept over opening archives and reading their
// entries: the file system, the archive device and the entry readers share
// one plan, so the refused request may be any of theirs (on the caller's or
// a device's thread). Each run ends with the entry read whole or a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/bigfile/handler/big_handler.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "engine/filesys/queries.h"
#include "tests/support/allocation_sweep.h"
#include "tools/bigpack/big_writer.h"

namespace {

namespace fs = qv::core::filesys;

// Repeats one archive scenario while a shared plan makes allocations fail, and accepts either the
// right bytes or a reported failure. Two archives are written to a temporary directory once, one
// stored and one packed, from patterns that repeat every 61 bytes. Each run then builds a file
// system, registers a host drive and the archive device on the failing heap, adds both archives
// and reads one entry from each. Teardown goes backwards over whatever was set up, and the heap
// must be empty afterwards.
std::vector<uint8_t> SweepPattern(size_t size, int seed) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((i * 13 + seed) % 61);
    return data;
}

void WriteArchiveFile(const std::filesystem::path& path, const std::vector<tools::BigEntrySource>& entries,
                      int level) {
    tools::BigWriteOptions options;
    options.qpakLevel = level;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(tools::WriteBigImage(entries, options, &image, &error)) << error;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before an archive is opened from it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
}

// The entry's bytes, or "<none>" when it did not open or read whole.
std::string ReadWhole(const char* path) {
    fs::AsyncOp op;
    op.Open(path, 0);
    fs::Handle* handle = op.GetResultHandle();
    if (handle == nullptr) return "<none>";
    const uint64_t size = fs::GetSize(handle);
    std::string out(size, '\0');
    op.Read(handle, out.data(), 0, size);
    // Status and size are both taken before Close reuses the operation. A read that completes but
    // delivers fewer bytes than the entry has counts as a failure.
    const bool read = op.WaitForCompletion() == fs::AsyncOp::OPSTATUS_COMPLETE && op.GetResultSize() == size;
    // The handle is closed after a failed read too; otherwise its memory would still be live at
    // the end of the run.
    op.Close(handle);
    op.WaitForCompletion();
    return read ? out : "<none>";
}

TEST(BigHandlerAllocationSweep, OpeningArchivesAndReadingEntriesEndInFailuresOrWholeData) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zq_big_sweep_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::vector<uint8_t> stored = SweepPattern(700, 1);
    const std::vector<uint8_t> packed = SweepPattern(40000, 2);
    WriteArchiveFile(root / "stored.big", {{"a/stored.bin", stored}, {"b.txt", {'b'}}}, 0);
    WriteArchiveFile(root / "packed.big", {{"packed.bin", packed}}, 9);
    const std::string rootText = root.string();

    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures("archives", plan, [&](zqtest::FailurePlan& p) {
        zqtest::FailingCoreAllocator heap(&p);
        bool ok = false;
        fs::Options options(&heap);
        // With no manager there is nothing to register or tear down, and PeekInstance must not be
        // used, so the run just ends as failed.
        if (fs::Manager::CreateInstance(options) != nullptr) {
            fs::PCFileDeviceDriver drive("T:", rootText.c_str());
            fs::Device* driveDevice = fs::Manager::PeekInstance()->RegisterDevice(&drive);
            qv::core::BigHandler handler(&heap);
            fs::Device* bigDevice =
                fs::Manager::PeekInstance()->RegisterDevice(&handler, fs::Manager::kDeviceFlagVirtual);
            // Both archives lie on the T: drive, so they are tried only if that device was
            // registered.
            void* first = driveDevice != nullptr ? handler.AddArchiveFromFile("T:/stored.big", 0) : nullptr;
            void* second = driveDevice != nullptr ? handler.AddArchiveFromFile("T:/packed.big", 0) : nullptr;
            if (bigDevice != nullptr && first != nullptr && second != nullptr) {
                const std::string a = ReadWhole("big:a/stored.bin");
                const std::string b = ReadWhole("big:packed.bin");
                ok = a != "<none>" && b != "<none>";
                // A refused request may lose the entry but must not change it: once a read claims
                // success, its bytes have to match.
                if (a != "<none>") {
                    EXPECT_EQ(a, std::string(stored.begin(), stored.end()));
                }
                if (b != "<none>") {
                    EXPECT_EQ(b, std::string(packed.begin(), packed.end()));
                }
            }
            // Each step is undone only if it succeeded, since any of them may have been refused.
            // Archives go first, then their device, then the manager; the handler itself lives
            // until the end of this block.
            if (first != nullptr) handler.RemoveArchive(first);
            if (second != nullptr) handler.RemoveArchive(second);
            if (bigDevice != nullptr) fs::Manager::PeekInstance()->UnregisterDevice(bigDevice);
            fs::Manager::DestroyInstance();
        }
        // Checked outside the block, when the handler is already destroyed, so memory it frees in
        // its destructor is not counted as a leak.
        EXPECT_EQ(heap.Live(), 0) << "file-system or archive memory left behind";
        return ok;
    });
    // Without a single failure the sweep would have refused nothing that matters and proved
    // nothing.
    EXPECT_GT(counts.failed, 0);
    std::filesystem::remove_all(root);
}

}  // namespace
