// Every saver of stored files under one rule: the file holds the old
// version or the new one at every moment of a save, never a cut or empty
// one; the save answers failure exactly when a step of it failed; and a
// failed save leaves no temporary file behind. Each saver is tried with a
// crash at each of its file steps in turn, with every planted fault at each
// call it makes of the faulted kind, and on a full file system, and each
// trial ends in the load that the next start would make.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "engine/filesys/queries.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/shaders/shader_text.h"
#include "kodb/engine/io/ext_io_callback.h"
#include "platform/d3d9/d3d9_format.h"
#include "platform/file/faults/native_file_crash.h"
#include "platform/file/faults/native_file_faults.h"
#include "platform/file/native_file.h"
#include "platform/file/replacing_file_stream.h"
#include "platform/registry/registry.h"
#include "tests/kodb/engine/engine_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

namespace stdfs = std::filesystem;
namespace fs = qv::core::filesys;
using platform::NativeFileFault;
using Version = std::optional<std::string>;  // nothing: no file

// The two versions a trial saves, the second over the first: sizes that
// take several writes of the streaming savers, contents told apart at
// every byte.
std::string Content(char seed, size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = char(seed + (i * 7) % 23);
    return text;
}
const std::string kOld = Content('a', 3000);
const std::string kNew = Content('A', 20000);
constexpr uint32_t kPeople = Vy::Kodb::KDbRef("PEOP");

class SaversTest;

struct Saver {
    const char* name;
    // Saves `content`; the saver's own answer.
    std::function<bool(SaversTest&, const std::string& content)> save;
    // What the next start loads: the content, nothing for no file, or a
    // text that is neither version for a file the loader refuses.
    std::function<Version(SaversTest&)> load;
    // A saver that only ever creates its file has no old version.
    bool replaces = true;
};

class SaversTest : public kodbtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!MakeRoot()) return;
        drive_ = (root_ / "drive").string();
        ASSERT_TRUE(Reset());
        setenv("ZQ_REGISTRY_ROOT", (root_ / "registry").c_str(), 1);
        fs::Options options(&heap_);
        ASSERT_NE(fs::Manager::CreateInstance(options), nullptr);
        driver_ = new fs::PCFileDeviceDriver("T:", drive_.c_str());
        ASSERT_NE(fs::Manager::PeekInstance()->RegisterDevice(driver_), nullptr);
        ready_ = true;
    }
    void TearDown() override {
        platform::DisarmNativeFileFault();
        if (fs::Manager::PeekInstance() != nullptr) fs::Manager::DestroyInstance();
        delete driver_;
        unsetenv("ZQ_REGISTRY_ROOT");
        DropRoot();
        EngineTest::TearDown();
    }
    // The folder every saver writes below; false when the test is skipped.
    virtual bool MakeRoot() {
        root_ = stdfs::temp_directory_path() / ("zq_savers_" + std::to_string(getpid()));
        stdfs::remove_all(root_);
        return stdfs::create_directories(root_);
    }
    virtual void DropRoot() { stdfs::remove_all(root_); }

  public:
    // An empty tree: the drive and the registry root, nothing in them.
    bool Reset() {
        std::error_code error;
        for (const stdfs::directory_entry& child : stdfs::directory_iterator(root_, error))
            stdfs::remove_all(child.path(), error);
        return !error && stdfs::create_directories(root_ / "drive") && stdfs::create_directories(root_ / "registry");
    }
    Version ReadHost(const stdfs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Files left below the root whose name ends in ".tmp".
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const stdfs::directory_entry& entry : stdfs::recursive_directory_iterator(root_))
            if (entry.path().extension() == ".tmp") names.push_back(entry.path().string());
        return names;
    }
    stdfs::path HostFile() const { return root_ / "drive" / "saved.bin"; }
    Vy::Kodb::Database* Db() { return mDb; }
    Vy::Kodb::Table* People() { return MakePeople(); }
    static bool AddRow(Vy::Kodb::Table* table) { return AddPerson(table, 1, 2, "saved") == Vy::Kodb::KDB_ERROR_NONE; }

    stdfs::path root_;
    std::string drive_;
    kodbtest::HeapAllocator heap_;
    fs::PCFileDeviceDriver* driver_ = nullptr;
    bool ready_ = false;  // the tree and the file system are set up
};

// The caps record carries the content in its adapter description, cut to
// the field; the rest of the record is fixed.
std::string CapsText(const std::string& content) {
    return content.substr(0, sizeof(qv::graphics::DeviceInfo::adapterDescription) - 1);
}

const Saver kSavers[] = {
    {"replacing save",
     [](SaversTest& t, const std::string& content) {
         return platform::SaveNativeFileReplacing(t.HostFile().c_str(), content.data(), content.size());
     },
     [](SaversTest& t) { return t.ReadHost(t.HostFile()); }},
    {"replacing stream",
     [](SaversTest& t, const std::string& content) {
         platform::ReplacingFileStream stream;
         if (!stream.Open(t.HostFile().c_str())) return false;
         for (size_t at = 0; at < content.size(); at += 1000) {
             const size_t piece = std::min<size_t>(1000, content.size() - at);
             if (std::fwrite(content.data() + at, 1, piece, stream.Get()) != piece) {
                 stream.Abandon();
                 return false;
             }
         }
         return stream.Commit();
     },
     [](SaversTest& t) { return t.ReadHost(t.HostFile()); }},
    {"file system save",
     [](SaversTest&, const std::string& content) { return fs::Save("T:/saved.bin", content.data(), content.size()); },
     [](SaversTest& t) { return t.ReadHost(t.HostFile()); }},
    {"registry key",
     [](SaversTest&, const std::string& content) {
         platform::RegistryKey key;
         return key.Create("Software\\Maker\\Saved") && key.WriteDword("Size", uint32_t(content.size())) &&
                key.WriteBinary("Value", content.data(), content.size()) && key.Close();
     },
     [](SaversTest&) -> Version {
         platform::RegistryKey key;
         uint32_t size = 0;
         if (!key.Open("Software\\Maker\\Saved")) return std::nullopt;
         if (!key.ReadDword("Size", &size)) return "no size";
         std::string content(size, '\0');
         if (!key.ReadBinary("Value", content.data(), size)) return "no value";
         return content;
     }},
    {"caps file",
     [](SaversTest& t, const std::string& content) {
         qv::graphics::DeviceInfo& info = qv::graphics::DevCapsManager::GetDeviceInfo();
         info = {};
         info.devCaps.DeviceType = d3d9::D3DDEVTYPE_HAL;
         const std::string text = CapsText(content);
         std::memcpy(info.adapterDescription, text.c_str(), text.size() + 1);
         return qv::graphics::DevCapsManager::SaveDevCaps(t.HostFile().c_str());
     },
     [](SaversTest& t) -> Version {
         if (!stdfs::exists(t.HostFile())) return std::nullopt;
         qv::graphics::DeviceInfo& info = qv::graphics::DevCapsManager::GetDeviceInfo();
         info = {};
         if (!qv::graphics::DevCapsManager::LoadDevCaps(t.HostFile().c_str())) return "refused";
         return std::string(info.adapterDescription);
     }},
    {"shader dump",
     [](SaversTest& t, const std::string& content) {
         // The dump indents lines by their braces: the content as lines.
         std::string text;
         for (size_t at = 0; at < content.size(); at += 60) text += content.substr(at, 60) + "\n";
         return qv::graphics::D3D9DumpShaderToFile(text.c_str(), t.HostFile().c_str());
     },
     [](SaversTest& t) { return t.ReadHost(t.HostFile()); }},
    {"database file",
     [](SaversTest& t, const std::string& content) {
         Vy::Kodb::Table* people = t.Db()->FindTable(kPeople);
         if (people == nullptr) people = t.People();
         if (people == nullptr || !SaversTest::AddRow(people))
             return false;
         Vy::Kodb::ExtIoCallback file;
         file.SetFileName("T:/saved.bin");
         const bool saved = t.Db()->Save(&file) == Vy::Kodb::KDB_ERROR_NONE;
         t.Db()->DestroyTable(int(kPeople));
         return saved;
     },
     [](SaversTest& t) -> Version {
         if (!stdfs::exists(t.HostFile())) return std::nullopt;
         Vy::Kodb::KDbError error;
         Vy::Kodb::Database* copy = Vy::Kodb::Database::Create(0xC0DE, &error);
         Vy::Kodb::ExtIoCallback file;
         file.SetFileName("T:/saved.bin");
         const bool loaded = copy != nullptr && copy->Load(Vy::Kodb::KDB_LOAD_NEWONLY, &file) == Vy::Kodb::KDB_ERROR_NONE;
         Vy::Kodb::Table* people = loaded ? copy->FindTable(kPeople) : nullptr;
         const bool whole = people != nullptr && people->mNextRow == 1;
         if (copy != nullptr) copy->Destroy();
         return whole ? "the database" : "refused";
     },
     false},
};

std::string NameOf(const testing::TestParamInfo<size_t>& info) {
    std::string name = kSavers[info.param].name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

class SaverTrials : public SaversTest, public testing::WithParamInterface<size_t> {
  protected:
    void SetUp() override {
        SaversTest::SetUp();
        if (!ready_) return;
        // What the loader makes of each version saved without trouble.
        ASSERT_TRUE(Reset());
        ASSERT_TRUE(S().save(*this, kNew));
        newVersion_ = S().load(*this);
        ASSERT_TRUE(Reset());
        if (S().replaces) {
            ASSERT_TRUE(S().save(*this, kOld));
            oldVersion_ = S().load(*this);
        }
        ASSERT_NE(oldVersion_, newVersion_);
    }
    const Saver& S() const { return kSavers[GetParam()]; }
    const Version& Old() const { return oldVersion_; }
    const Version& New() const { return newVersion_; }
    // The tree with the old version saved, nothing else.
    void StartFromOld() {
        ASSERT_TRUE(Reset());
        if (S().replaces) {
            ASSERT_TRUE(S().save(*this, kOld));
        }
        ASSERT_EQ(S().load(*this), Old());
    }
    std::string Describe(const Version& version) const {
        if (version == oldVersion_) return "the old version";
        if (version == newVersion_) return "the new version";
        if (!version) return "no file";
        return "something else (" + std::to_string(version->size()) + " bytes)";
    }

    Version oldVersion_;  // nothing: the saver only creates its file
    Version newVersion_;
};

TEST_P(SaverTrials, ACrashAtAnyFileStepLeavesTheOldOrTheNewVersion) {
    zqtest::DispatchCapture capture;
    uint32_t steps = 0;
    StartFromOld();
    {
        platform::NativeFileCrash counter(root_.c_str(), 0);
        ASSERT_TRUE(S().save(*this, kNew));
        steps = counter.Steps();
    }
    ASSERT_GE(steps, 6u) << "an open, a write, a flush, a close, a rename and a directory sync at least";
    bool sawOld = false, sawNew = false;
    for (uint32_t step = 1; step <= steps; ++step) {
        SCOPED_TRACE("crash at step " + std::to_string(step) + " of " + std::to_string(steps));
        StartFromOld();
        {
            platform::NativeFileCrash crash(root_.c_str(), step);
            S().save(*this, kNew);
            ASSERT_TRUE(crash.Crashed());
            ASSERT_TRUE(crash.Restore());
        }
        const Version loaded = S().load(*this);
        EXPECT_TRUE(loaded == Old() || loaded == New()) << Describe(loaded);
        sawOld = sawOld || loaded == Old();
        sawNew = sawNew || loaded == New();
    }
    EXPECT_TRUE(sawOld && sawNew) << "the crashes fell before and after the save took effect";
}

// Each fault at each call of its kind, once: the save fails exactly when it
// met the fault, and leaves the old version (a failed directory sync comes
// after the new file took the name, so it may leave the new one) and no
// temporary file.
TEST_P(SaverTrials, EveryPlantedFaultIsReportedAndLeavesTheOldVersion) {
    zqtest::DispatchCapture capture;
    const NativeFileFault faults[] = {NativeFileFault::kShortWrite, NativeFileFault::kNoSpace,
                                      NativeFileFault::kWriteError, NativeFileFault::kFlushError,
                                      NativeFileFault::kCloseError, NativeFileFault::kRenameError,
                                      NativeFileFault::kDirectorySyncError};
    for (NativeFileFault fault : faults) {
        uint32_t call = 1;
        for (;; ++call) {
            SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at call " + std::to_string(call));
            ASSERT_LE(call, 64u);
            StartFromOld();
            bool saved;
            uint32_t hits;
            {
                platform::ScopedNativeFileFault planted(fault, call, 1);
                saved = S().save(*this, kNew);
                hits = platform::NativeFileFaultHits();
            }
            EXPECT_EQ(saved, hits == 0);
            const Version loaded = S().load(*this);
            EXPECT_TRUE(Temporaries().empty()) << Temporaries().front();
            if (hits == 0) {
                EXPECT_EQ(Describe(loaded), Describe(New()));
                break;
            }
            if (fault == NativeFileFault::kDirectorySyncError && loaded == New()) continue;
            EXPECT_EQ(Describe(loaded), Describe(Old()));
        }
        EXPECT_GT(call, 1u) << "the saver never reached fault " << int(fault);
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, SaverTrials, testing::Range(size_t(0), std::size(kSavers)), NameOf);

// A small file system of its own (tmpfs, mounted by the test), filled to
// all but a few blocks once the old version is saved: the new version does
// not fit, the save says so, and the old version stays whole. Mounting
// needs root, as CI runs; elsewhere the test is skipped with that reason.
class FullFileSystemTrials : public SaverTrials {
  protected:
    bool MakeRoot() override {
        if (geteuid() != 0) {
            skipReason_ = "mounting a small file system needs root";
            return false;
        }
        char pattern[] = "/tmp/zq_savers_fs_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            skipReason_ = std::string("no mount point: ") + std::strerror(errno);
            return false;
        }
        root_ = pattern;
        if (mount("tmpfs", pattern, "tmpfs", 0, "size=256k") != 0) {
            skipReason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            rmdir(pattern);
            return false;
        }
        mounted_ = true;
        return true;
    }
    void DropRoot() override {
        if (!mounted_) return;
        umount2(root_.c_str(), MNT_DETACH);
        rmdir(root_.c_str());
        mounted_ = false;
    }
    // Fills the file system, then frees `room` bytes of it.
    void FillLeaving(size_t room) {
        const stdfs::path filler = root_ / "filler";
        const int file = platform::OpenNativeFile(filler.c_str(), {true, platform::NativeCreateMode::kCreateAlways});
        ASSERT_GE(file, 0);
        const std::string block(4096, 'f');
        while (platform::WriteNativeFile(file, block.data(), block.size()) == int64_t(block.size())) {
        }
        uint64_t size = 0;
        ASSERT_TRUE(platform::GetNativeFileSize(file, &size));
        ASSERT_TRUE(platform::ResizeNativeFile(file, size > room ? size - room : 0));
        platform::CloseNativeFile(file);
    }
    std::string skipReason_;
    bool mounted_ = false;
};

TEST_P(FullFileSystemTrials, ASaveThatDoesNotFitFailsAndTheOldVersionStaysWhole) {
    if (!mounted_) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(ready_);
    zqtest::DispatchCapture capture;
    for (size_t room : {size_t(0), size_t(8192)}) {
        SCOPED_TRACE("room " + std::to_string(room));
        StartFromOld();
        FillLeaving(room);
        const bool saved = S().save(*this, kNew);
        // The database saved here is a few hundred bytes: with room left it
        // fits, and then it must load whole.
        if (room == 0 || S().replaces) {
            EXPECT_FALSE(saved) << "the new version does not fit";
        }
        EXPECT_EQ(Describe(S().load(*this)), Describe(saved ? New() : Old()));
        EXPECT_TRUE(Temporaries().empty()) << Temporaries().front();
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, FullFileSystemTrials, testing::Range(size_t(0), std::size(kSavers)), NameOf);

}  // namespace
