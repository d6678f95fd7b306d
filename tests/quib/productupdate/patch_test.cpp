// The binary patch format: headers, the hash, the command pass and the
// rule that outside paths stay below their directory.
#include <gtest/gtest.h>

#include <string>

#include "quib/productupdate/patch_file.h"
#include "quib/productupdate/product_update_info.h"
#include "tests/quib/productupdate/memory_stream.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Checks the patch format on bytes built in memory, without touching a disk. PatchHeader and
// Commands make the input, Apply runs a command string over three memory streams and returns the
// target, and tables of cases hold the expected outcomes. The path tests at the end work on plain
// strings.
TEST(PatchHeader, ValidAndInvalidHeaders) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // 27 bytes: the tag and version take 3, the paths with their length bytes 6 and 10, the hashes
    // 8. Cutting it to 6 bytes therefore leaves only two of the five source path bytes.
    const std::string good = PatchHeader("a.dat", "dir/b.dat", 1, 2);
    const Case cases[] = {
        {"a whole header", good, true},
        {"version 01", PatchHeader("a.dat", "b.dat", 0, 0, "01"), false},
        {"another tag", "Q" + good.substr(1), false},
        {"an empty source path", PatchHeader("", "b.dat", 0, 0), false},
        {"an empty target path", PatchHeader("a.dat", "", 0, 0), false},
        {"cut in the hashes", good.substr(0, good.size() - 1), false},
        {"cut in the source path", good.substr(0, 6), false},
        {"a zero byte inside a path", PatchHeader(std::string("a\0b", 3), "b.dat", 0, 0), false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        PatchFileInfo info;
        EXPECT_EQ(info.Parse(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size())), c.valid)
            << c.what;
        // The flag must agree with the return value, also after a failed parse.
        EXPECT_EQ(info.valid, c.valid) << c.what;
    }
    PatchFileInfo info;
    ASSERT_TRUE(info.Parse(reinterpret_cast<const uint8_t*>(good.data()), uint32_t(good.size())));
    EXPECT_STREQ(info.sourcePath, "a.dat");
    EXPECT_STREQ(info.targetPath, "dir/b.dat");
    EXPECT_EQ(info.sourceHash, 1u);
    EXPECT_EQ(info.targetHash, 2u);
    EXPECT_EQ(info.headerLength, good.size());
}

TEST(PatchHash, AZeroByteCountsAsTwo) {
    const char zero[1] = {0};
    const char two[1] = {2};
    EXPECT_EQ(PatchHash(zero, 1), PatchHash(two, 1));
    // No bytes leave the starting value unchanged, which is what lets a later piece continue from
    // an earlier hash.
    EXPECT_EQ(PatchHash("", 0), kPatchHashBasis);
    // Hashing in pieces equals hashing at once.
    EXPECT_EQ(PatchHash("def", 3, PatchHash("abc", 3)), PatchHash("abcdef", 6));
}

// Builds a command string; each method appends one command and returns the object, so calls chain
// in the order the pass runs them.
struct Commands {
    std::string bytes;
    // The length goes high byte first, unlike the header's hashes: CopySource(6, 5) appends 4C 06
    // 00 00 00 05.
    Commands& CopySource(uint8_t position, uint32_t length) {
        bytes += char(0x4C);
        bytes += char(position);
        for (int i = 3; i >= 0; --i) bytes += char((length >> (8 * i)) & 0xFF);
        return *this;
    }
    // The position counts from the start of the target written so far: CopyTarget(1, 3) appends 11
    // 00 01 03.
    Commands& CopyTarget(uint16_t position, uint8_t length) {
        bytes += char(0x11);
        bytes += char(position >> 8);
        bytes += char(position & 0xFF);
        bytes += char(length);
        return *this;
    }
    // The length is a single byte, so one call can carry at most 255 bytes.
    Commands& Add(const std::string& data) {
        bytes += char(0x81);
        bytes += char(data.size());
        bytes += data;
        return *this;
    }
};

// The commands start at the patch stream's first byte, with no header before them. Whatever was
// written comes back even when the pass fails, so callers must look at the result too.
std::string Apply(const std::string& commands, const std::string& source, PatchResult* result) {
    MemoryStream patch(commands), from(source), to;
    *result = ApplyPatchCommands(patch, from, to, nullptr, nullptr, nullptr);
    return to.bytes;
}

TEST(PatchCommands, ProduceTheirTargets) {
    const std::string big(20000, 'x');  // longer than one chunk
    struct Case {
        const char* what;
        std::string commands;
        std::string source;
        std::string target;
    };
    // In the second case the target grows from "ab" to "abab", then takes the three bytes from
    // position 1, "bab", to become "ababbab".
    const Case cases[] = {
        {"one copy of the whole source", Commands().CopySource(0, uint32_t(big.size())).bytes, big, big},
        {"add then repeat from the target", Commands().Add("ab").CopyTarget(0, 2).CopyTarget(1, 3).bytes, "",
         "ababbab"},
        {"source pieces and added bytes", Commands().CopySource(6, 5).Add(", ").CopySource(0, 5).bytes, "hello world",
         "world, hello"},
        {"no commands", "", "abc", ""},
    };
    for (const Case& c : cases) {
        PatchResult result;
        EXPECT_EQ(Apply(c.commands, c.source, &result), c.target) << c.what;
        EXPECT_EQ(result, PATCH_OK) << c.what;
    }
}

TEST(PatchCommands, HostileCommandsFailInsteadOfReadingOrWritingWrongBytes) {
    struct Case {
        const char* what;
        std::string commands;
        PatchResult result;
    };
    // Strings holding zero bytes are given their length, as a plain literal would end at the first
    // zero. The cut add keeps 81 03 and "a": three bytes announced, one present.
    const Case cases[] = {
        {"a length field of three bytes", std::string("\x83\0\0\0", 4), PATCH_BAD_LENGTH_SIZE},
        {"an add past the patch's end", Commands().Add("abc").bytes.substr(0, 3), PATCH_READ_DATA},
        {"a copy past the source's end", Commands().CopySource(0, 100).bytes, PATCH_READ_DATA},
        {"a copy from target bytes not yet written", Commands().Add("a").CopyTarget(0, 5).bytes, PATCH_READ_DATA},
        {"fields cut off", std::string("\x4C\x00", 2), PATCH_READ_COMMAND},
    };
    for (const Case& c : cases) {
        PatchResult result;
        Apply(c.commands, "0123456789", &result);
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(PatchCommands, AClearedContinueFlagStopsThePass) {
    // Cleared before the call, so the pass has to look at the flag before its first write for the
    // target to stay empty.
    std::atomic<bool> keepGoing{false};
    MemoryStream patch(Commands().Add("abc").bytes), from, to;
    EXPECT_EQ(ApplyPatchCommands(patch, from, to, &keepGoing, nullptr, nullptr), PATCH_STOPPED);
    EXPECT_TRUE(to.bytes.empty());
}

TEST(PatchPaths, OnlyPathsBelowTheirDirectoryAreTaken) {
    for (const char* good : {"a.dat", "dir/b.dat", "dir\\sub\\c"}) EXPECT_TRUE(IsContainedRelativePath(good)) << good;
    // Empty parts are refused wherever they stand, as in "dir//x" and "dir/", and so is a leading
    // dot, even in a plain name such as ".hidden".
    for (const char* bad : {"", "/etc/passwd", "\\x", "../x", "dir/../../x", "C:/x", "c:x", "dir//x", ".hidden", "dir/"})
        EXPECT_FALSE(IsContainedRelativePath(bad)) << bad;
}

TEST(ProductUpdatePaths, DirectoryAndNameParts) {
    char buffer[16];
    // Either slash separates, and the last one stays on the directory, so a file name can be
    // appended directly.
    ProductUpdateInfo::GetPath("a/b\\c.txt", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "a/b\\");
    ProductUpdateInfo::GetPath("c.txt", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    // The whole address with its ending zero needs 17 bytes, one more than the buffer; only the
    // name part has to fit.
    ProductUpdateInfo::GetFileName("http://h/x/y.bin", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "y.bin");
}

}  // namespace
}  // namespace QuibTest
