/*
 * Loads fonts through the font factory from a small directory tree and checks which ones it keeps,
 * the extents they get and what a lookup returns without a match. The fixture starts the font
 * library and copies in a real font before each test; list files are written under mRoot before
 * the factory, which sees them as T:/ paths, is created.
 */
#include <filesystem>

#include "engine/core/resource/resource_allocator.h"
#include "engine/font/font_globals.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/qv_font.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;

// Must exist on the test machine: copy_file throws when it does not, and SetUp fails.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFactoryTest : public zqtest::PackageFilesTest {
  protected:
    void SetUp() override {
        PackageFilesTest::SetUp();
        qv::graphics::font::SetAllocator(nullptr);
        // The allocator has to be in place before Init() and is withdrawn only after Shutdown().
        qv::graphics::font::SetAllocator(qv::GetDefaultAllocator());
        qv::graphics::font::Init();
        std::filesystem::create_directories(mRoot / "ui");
        std::filesystem::copy_file(kDejaVuSans, mRoot / "ui" / "main.ttf");
    }
    void TearDown() override {
        qv::graphics::font::Shutdown();
        qv::graphics::font::SetAllocator(nullptr);
        PackageFilesTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps line breaks as written, and the temporary stream closes the file at
        // the end of the statement, ready to be read.
        std::ofstream(mRoot / name, std::ios::binary) << text;
    }
};

TEST_F(FontFactoryTest, FontsComeFromTheListsDirectoryAndGetTheirExtents) {
    Write("ui/fonts.txt", "main.ttf\nmissing.ttf\nmain.ttf");  // the last line has no break
    // Keyed by the font's own name, not its file name: size 12 has ascent 10.
    Write("font_extents.txt", "{\"DejaVu Sans\"[12 10 3]}");
    auto* factory = CoreNew<QvFontFactory>("Font Factory", "T:/ui/fonts.txt", "T:/font_extents.txt");
    KivTextFieldRecord record{};
    record.fontName = "Nothing like it";
    // An unknown name falls back to a loaded font instead of returning null.
    auto* first = static_cast<QvFont*>(factory->GetFont(&record));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "DejaVu Sans");
    EXPECT_EQ(first->GetNext(), nullptr);  // missing.ttf left out, the unterminated line not read
    ASSERT_NE(first->GetFontExtents(12), nullptr);
    EXPECT_FLOAT_EQ(first->GetFontExtents(12)->ascent, 10);
    EXPECT_NE(first->GetRasterizer(), nullptr);
    record.fontName = "DejaVu Sans";
    EXPECT_EQ(factory->GetFont(&record), first);
    CoreDelete(factory);
}

TEST_F(FontFactoryTest, WithoutAListThereAreNoFonts) {
    zqtest::DispatchCapture capture;
    auto* factory = CoreNew<QvFontFactory>("Font Factory", "T:/nothing/fonts.txt");
    EXPECT_EQ(factory->GetFont(nullptr), nullptr);
    EXPECT_EQ(capture.ReportedMessage("No fonts are loaded, is there a fonts.txt file?"), zqtest::kDebugChecksCompiled);
    CoreDelete(factory);
}

}  // namespace
