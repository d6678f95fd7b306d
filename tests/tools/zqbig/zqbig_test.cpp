// The zqbig command line: a folder packed in each layout unpacks to the same
// files, Qpak files round-trip, and archive names that would leave the
// target folder are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bigpack/big_writer.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The link names the running test binary, so zqbig has to be built into the same folder; the
// working directory does not matter.
fs::path Tool() { return fs::read_symlink("/proc/self/exe").parent_path() / "zqbig"; }

// The arguments go to the shell as one string, so paths in them must not contain spaces. Gives the
// exit code, or -1 when the shell did not end normally; neither kind of failure equals 0.
int RunTool(const std::string& args) {
    const std::string command = Tool().string() + " " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stream does not create folders, hence the first step. The temporary stream closes at the end
// of its statement, so the bytes are written out before a tool is run on the file.
void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as no bytes.
Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Zqbig : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zqbig_test_" + std::to_string(getpid()));
        // Removes what an earlier run with the same process number may have left.
        fs::remove_all(root);
        Write(root / "in/ui/main.swf", tools::MakeSampleRecords(30000));
        Write(root / "in/loc/strings.txt", tools::MakeSampleText(20000));
        Write(root / "in/noise.bin", tools::MakeSampleNoise(2000));
        Write(root / "in/empty", {});
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Twelve rounds, four layouts at three levels. VIV4 is not among them because its table holds name
// hashes instead of names, which leaves nothing to name the unpacked files by.
TEST_F(Zqbig, PackedFoldersUnpackToTheSameFiles) {
    for (const char* layout : {"BIGF", "BIG4", "BIG3", "C0FB"}) {
        for (const char* level : {"", "-z 1", "-z 9"}) {
            const fs::path archive = root / "out.big";
            const fs::path out = root / "out";
            // Without this, files unpacked in the previous round could satisfy the comparison
            // below.
            fs::remove_all(out);
            ASSERT_EQ(RunTool(std::string("pack -f ") + layout + " " + level + " -v L231 " + archive.string() + " " +
                          (root / "in").string()),
                      0);
            ASSERT_EQ(RunTool("list " + archive.string()), 0);
            ASSERT_EQ(RunTool("unpack " + archive.string() + " " + out.string()), 0);
            for (const char* name : {"ui/main.swf", "loc/strings.txt", "noise.bin", "empty"})
                EXPECT_TRUE(Read(out / name) == Read(root / "in" / name)) << layout << " " << level << " " << name;
        }
    }
}

TEST_F(Zqbig, QpakFilesRoundTrip) {
    for (const char* level : {"-1", "-9"}) {
        ASSERT_EQ(RunTool(std::string("qpak ") + level + " " + (root / "in/loc/strings.txt").string() + " " +
                      (root / "s.qp").string()),
                  0);
        ASSERT_EQ(RunTool("unqpak " + (root / "s.qp").string() + " " + (root / "s.txt").string()), 0);
        EXPECT_TRUE(Read(root / "s.txt") == Read(root / "in/loc/strings.txt"));
        EXPECT_LT(fs::file_size(root / "s.qp"), fs::file_size(root / "s.txt"));
    }
    // Noise carries no Qpak header, so the tool must report failure through its exit code.
    EXPECT_NE(RunTool("unqpak " + (root / "in/noise.bin").string() + " " + (root / "x").string()), 0);
}

TEST_F(Zqbig, NamesThatLeaveTheTargetAreRefused) {
    Bytes image;
    std::string error;
    const std::vector<tools::BigEntrySource> entries = {
        {"../escaped", {'x'}}, {"/abs", {'x'}}, {"a/../../up", {'x'}}, {"c:drive", {'x'}}, {"ok/fine", {'y'}}};
    // The writer refuses just empty names and names with a zero byte, so it accepts these paths;
    // refusing them is the unpacker's task.
    ASSERT_TRUE(tools::WriteBigImage(entries, {}, &image, &error));
    Write(root / "evil.big", image);
    // The target lies two levels below root, so "../escaped" would land in root/deep, where the
    // test can look for it and TearDown removes it.
    const fs::path out = root / "deep/out";
    EXPECT_NE(RunTool("unpack " + (root / "evil.big").string() + " " + out.string()), 0);
    // The good entry comes last and must still be unpacked: a refused name makes the exit code
    // non-zero but does not stop the rest.
    EXPECT_EQ(Read(out / "ok/fine"), Bytes{'y'});
    EXPECT_FALSE(fs::exists(root / "deep/escaped"));
    EXPECT_FALSE(fs::exists(root / "up"));
    EXPECT_FALSE(fs::exists("/abs"));
    // On this platform a colon is an ordinary character in a file name, so the file would appear
    // here if the name were accepted.
    EXPECT_FALSE(fs::exists(out / "c:drive"));
}

TEST_F(Zqbig, DamagedArchivesAreReportedNotUnpacked) {
    Write(root / "junk.big", tools::MakeSampleNoise(100));
    EXPECT_NE(RunTool("list " + (root / "junk.big").string()), 0);
    EXPECT_NE(RunTool("unpack " + (root / "junk.big").string() + " " + (root / "o").string()), 0);
    // An unknown command must fail as well, not end quietly with 0.
    EXPECT_NE(RunTool("frobnicate"), 0);
}

}  // namespace
