// Drive paths onto host paths: separators, dots, the drive's own prefix, and
// the refusals that keep a path inside its drive and its buffer.
#include <gtest/gtest.h>

#include <string>

#include "engine/filesys/path_text.h"

namespace {

using qv::core::filesys::MapDrivePath;
using qv::core::filesys::QualifyPath;

// One call of MapDrivePath and what it must give. drive and root describe the mounted drive, path
// is what a caller asks for. A null expected means the call must return false, so the loop below
// tests for null before it looks at the output.
struct MapCase {
    const char* drive;
    const char* root;
    const char* path;
    const char* expected;  // null: refused
};

TEST(MapDrivePath, MapsOrRefusesEachPath) {
    // Mapped, this path would be a slash and 300 characters, which fits the 512-byte out below.
    // The refusal therefore has to come from a limit inside MapDrivePath and not from the caller's
    // size. The string must outlive the table, which holds its c_str pointer.
    const std::string longName(300, 'a');
    const std::string longPath = "C:/" + longName;
    const MapCase cases[] = {
        {"C:", "/", "C:/dir/file", "/dir/file"},
        {"C:", "/", "C:\\dir\\file", "/dir/file"},
        {"C:", "/", "c:/dir/file", "/dir/file"},  // drive names ignore case
        {"C:", "/", "C:", "/"},
        {"C:", "/", "C:dir", "/dir"},
        {"D:", "/d", "/data/a.dat", "/d/data/a.dat"},  // no prefix: the driver's own drive
        {"C:", "/", "C:/a/./b//c/", "/a/b/c"},
        {"C:", "/", "C:/a/../b", "/b"},
        {"T:", "/tmp/t/", "T:/x/..", "/tmp/t"},
        {"C:", "/", "C:/..", nullptr},  // above the root
        {"T:", "/tmp/t", "T:/a/../../x", nullptr},
        {"T:", "/tmp/t", "T:\\..\\t2\\x", nullptr},
        {"C:", "/", "D:/x", nullptr},  // another drive's path
        {"C:", "/", "big:x", nullptr},
        {"C:", "/", "\\\\server\\share\\x", nullptr},  // network paths have no host here
        {"C:", "/", "C://dir", "/dir"},
        {"C:", "/", longPath.c_str(), nullptr},
    };
    for (const MapCase& c : cases) {
        char out[512];
        const bool mapped = MapDrivePath(c.drive, c.root, c.path, out, sizeof(out));
        if (c.expected == nullptr) {
            EXPECT_FALSE(mapped) << c.path;
        } else {
            // An assertion, not an expectation: out is never initialised here, so comparing it
            // makes sense only after a success.
            ASSERT_TRUE(mapped) << c.path;
            EXPECT_STREQ(out, c.expected) << c.path;
        }
    }
}

TEST(MapDrivePath, RefusesAnOutputThatDoesNotFit) {
    // Eight bytes hold seven characters and the terminator. "/abcdef" fills them exactly, while
    // "/abcdefgh" would need ten.
    char out[8];
    EXPECT_FALSE(MapDrivePath("C:", "/", "C:/abcdefgh", out, sizeof(out)));
    EXPECT_TRUE(MapDrivePath("C:", "/", "C:/abcdef", out, sizeof(out)));
    EXPECT_STREQ(out, "/abcdef");
}

TEST(QualifyPath, BuildsAgainstTheCurrentDirectory) {
    // Unlike MapDrivePath, QualifyPath leaves separators as they are: a leading backslash gives
    // "c:\x.dat". A rooted path takes just the drive from the current directory, and a path with
    // its own drive comes back unchanged.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"x.dat", "c:/game/x.dat"},
        {"./x.dat", "c:/game/x.dat"},
        {".\\x.dat", "c:/game/x.dat"},
        {"/x.dat", "c:/x.dat"},
        {"\\x.dat", "c:\\x.dat"},
        {"D:/other/x.dat", "D:/other/x.dat"},
    };
    for (const auto& c : cases) {
        char out[256];
        ASSERT_TRUE(QualifyPath(c.path, "c:/game", out, sizeof(out))) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    // A current directory that already ends in a slash must not get a second one.
    char root[256];
    ASSERT_TRUE(QualifyPath("x.dat", "C:/", root, sizeof(root)));
    EXPECT_STREQ(root, "C:/x.dat");
    // "c:/game/x.dat" has 13 characters and needs 14 bytes, so ten are refused.
    char small[10];
    EXPECT_FALSE(QualifyPath("x.dat", "c:/game", small, sizeof(small)));
}

}  // namespace
