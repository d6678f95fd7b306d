// The host's localization: game codes to database names, the rules for
// missing texts, tag display and letter case, and the texts before a
// database is loaded.
#include <string>
#include <vector>

#include "host/framework/localization.h"
#include "kodb/objects/localization/localization_interface.h"
#include "tests/kodb/objects/objects_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/needs_assertions.h"
#include "tests/support/quiet_zarn.h"

namespace dbotest {
namespace {

using Voro::Localization;

// Tests the localization singleton with a database built in memory instead of files.
// LoadFromMemory stands in as its loader: it notes the name asked for, then either fails or hands
// over a two-text image. A plain function has no fixture to reach, so the names, the buffers and
// the failure switch are globals, which SetUp resets where a test depends on them. Tests set the
// game's language code, start the singleton and read texts back through it.
std::vector<std::string> gLoadedNames;
std::string gXml;
std::vector<char> gImage;
bool gLoaderFails = false;

int LoadFromMemory(LocalizationInterface_c* loc, const char* name) {
  // Noted before the failure check, so a load that fails is counted as well.
  gLoadedNames.push_back(name);
  if (gLoaderFails) return 0;
  // The buffers are globals so that the bytes outlive this call; each successful load overwrites
  // those of the one before.
  gXml = LocalizationDescription();
  gImage = LocalizationImage({{"HELP", "Help"}, {"PLAY", "Play now"}});
  return loc->InitLocalization(gImage.data(), unsigned(gImage.size()), gXml.data(), unsigned(gXml.size()));
}

class LocalizationTest : public ObjectsTest {
 protected:
  // The singleton outlives each test, so the loader and the display settings are set again here:
  // tags and hashes off, upper case on.
  void SetUp() override {
    ObjectsTest::SetUp();
    gLoadedNames.clear();
    gLoaderFails = false;
    zqtest::RegisterGame(&mZarn);
    Loc().SetDatabaseLoader(LoadFromMemory);
    Loc().SetTagDisplay(false);
    Loc().SetHashDisplay(false);
    Loc().SetCaseMode(Localization::kCaseUpper);
  }
  void TearDown() override {
    if (Loc().IsStarted()) Loc().Shutdown();
    zqtest::RegisterGame(nullptr);
    ObjectsTest::TearDown();
  }
  static Localization& Loc() { return Localization::GetInstance(); }
  // Starts from an empty string, so a lookup that writes nothing reads as "".
  std::string Text(const char* id) {
    qv::core::String out;
    Loc().GetString(&out, id);
    return out.c_str();
  }
  // Startup picks the database from the game's language code, so the code has to be set first.
  void StartWith(const char* language) {
    mZarn.language = language;
    Loc().Startup();
  }

  zqtest::QuietZarn mZarn;
};

TEST_F(LocalizationTest, GameCodesPickTheDatabase) {
  const struct {
    const char* game;
    int32_t language, country;
    const char* database;
  } cases[] = {{"eng", 22, 23, "eng_us"}, {"mex", 19, 22, "spa_mx"}, {"brp", 1, 1, "por_br"},
               {"chi", 2, 2, "chs_cn"},   {"GER", 9, 8, "ger_de"},  {"xyz", 22, 23, "eng_us"},
               {"", 22, 23, "eng_us"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(Localization::TranslateGameLanguageCode(c.game), c.language);
    EXPECT_EQ(Localization::TranslateGameCountryCode(c.game), c.country);
    gLoadedNames.clear();
    StartWith(c.game);
    ASSERT_EQ(gLoadedNames.size(), 1u);
    EXPECT_EQ(gLoadedNames[0], c.database);
    EXPECT_TRUE(Loc().IsLoaded());
    EXPECT_EQ(Loc().GetCurrentLanguage(), c.language);
    // Shut down so that the next case's Startup loads again; the cleared name list then holds
    // exactly one entry.
    Loc().Shutdown();
  }
}

TEST_F(LocalizationTest, FoundTextsFollowTheCaseMode) {
  StartWith("eng");
  EXPECT_EQ(Text("HELP"), "HELP");
  // In upper case the found text "Help" looks just like its identifier; only mixed case proves
  // that it came from the database.
  Loc().SetCaseMode(Localization::kCaseMixed);
  EXPECT_EQ(Text("HELP"), "Help");
  EXPECT_EQ(Text("PLAY"), "Play now");
}

TEST_F(LocalizationTest, MissingTextsShowTheirIdentifier) {
  StartWith("eng");
  EXPECT_EQ(Text("quit_game"), "QUIT_GAME");
  Loc().SetHashDisplay(true);
  EXPECT_EQ(Text("quit_game"), "#QUIT_GAME");
  // An identifier that already starts with a hash gets no second one, and "12345" and "x" get none
  // at all. The case mode applies to identifiers too.
  EXPECT_EQ(Text("#tagged"), "#TAGGED");
  EXPECT_EQ(Text("12345"), "12345");
  EXPECT_EQ(Text("x"), "X");
  Loc().SetCaseMode(Localization::kCaseLower);
  EXPECT_EQ(Text("quit_game"), "#quit_game");
}

TEST_F(LocalizationTest, TagDisplayAndEmptyIdentifiers) {
  StartWith("eng");
  Loc().SetTagDisplay(true);
  EXPECT_EQ(Text("HELP"), "[HELP]");
  // An empty identifier leaves the output alone, which a prefilled string can show and Text,
  // starting from "", could not.
  qv::core::String out("kept");
  Loc().GetString(&out, "");
  EXPECT_STREQ(out.c_str(), "kept");
}

TEST_F(LocalizationTest, WithoutADatabaseTextsAreMarked) {
  zqtest::DispatchCapture capture;
  EXPECT_EQ(Text("HELP"), "NOLOCB:HELP");
  gLoaderFails = true;
  StartWith("eng");
  EXPECT_FALSE(Loc().IsLoaded());
  // The report exists only in builds with debug checks, so its presence is compared with that flag
  // and the test holds in both kinds.
  EXPECT_EQ(capture.ReportedMessage("Error initializing loc database - missing files or directory?"), zqtest::kDebugChecksCompiled);
  EXPECT_EQ(Text("HELP"), "NOLOCB:HELP");
}

TEST_F(LocalizationTest, LanguageByTextIsExactAndReleasesTheOldDatabase) {
  zqtest::DispatchCapture capture;
  StartWith("eng");
  Loc().SetLanguage("FRE", "FR");
  EXPECT_EQ(gLoadedNames.back(), "fre_fr");
  EXPECT_STREQ(Loc().GetLanguageText(), "FRE");
  EXPECT_STREQ(Loc().GetCountryText(), "FR");
  EXPECT_EQ(Text("HELP"), "HELP");
  // Unlike the game codes, language texts must match in case: "fre" is reported and loads nothing,
  // so the count stays at two, eng_us and fre_fr.
  Loc().SetLanguage("fre", "FR");
  EXPECT_EQ(capture.ReportedMessage("Could not find language"), zqtest::kDebugChecksCompiled);
  EXPECT_EQ(gLoadedNames.size(), 2u);
  Loc().SetLanguage(25, 25);
  EXPECT_EQ(capture.ReportedMessage("Could not find country"), zqtest::kDebugChecksCompiled);
}

TEST_F(LocalizationTest, CaseStringUpperCasesByMode) {
  StartWith("eng");
  qv::core::String out;
  // Argument 1 follows the case mode, 0 leaves the text as it is, and 2 gives upper case even in
  // mixed mode.
  Loc().CaseString(&out, "Mixed", 1);
  EXPECT_STREQ(out.c_str(), "MIXED");
  Loc().CaseString(&out, "Mixed", 0);
  EXPECT_STREQ(out.c_str(), "Mixed");
  Loc().SetCaseMode(Localization::kCaseMixed);
  Loc().CaseString(&out, "Mixed", 1);
  EXPECT_STREQ(out.c_str(), "Mixed");
  Loc().CaseString(&out, "Mixed", 2);
  EXPECT_STREQ(out.c_str(), "MIXED");
}

}  // namespace
}  // namespace dbotest
