// The sample string database that tools/locsample writes: it loads as the
// library's localization loads it, and every text identifier the code hands
// to a screen (the literals "QUIB_..." and "VORO_..." of the SDK, the binding
// layer and the host that are not configuration keys) has a text in it, so
// that no screen of the sample run shows a raw identifier.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/resource/system_allocator.h"
#include "engine/core/string/string.h"
#include "kodb/objects/localization/localization_interface.h"
#include "tools/kivsample/online_screens.h"

namespace {

namespace fs = std::filesystem;

fs::path Tool() { return fs::read_symlink("/proc/self/exe").parent_path() / "locsample"; }

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keys of the servers' configuration dictionaries and of stored settings
// that share the prefix: values, never shown.
const std::set<std::string> kConfigurationKeys = {
    "QUIB_DISTBUFFERSIZE_IN", "QUIB_DISTBUFFERSIZE_OUT", "QUIB_GAMEPORT",          "QUIB_GCAST_CUSTOM_FLAGS",
    "QUIB_GCAST_CUSTOM_MASK", "QUIB_GCAST_FRIEND_SEARCH", "QUIB_GCAST_MIN_INTERVAL", "QUIB_GCAST_RANK_SEARCH",
    "QUIB_KEEPALIVEINTERVAL", "QUIB_LOBBYIMGROOT",      "QUIB_MATCHUP_TIMEOUT",   "QUIB_MAXGAMES",
    "QUIB_MAXPLAYERS",        "QUIB_MAXROOMS",          "QUIB_MINPLAYERS",        "QUIB_PASS",
    "QUIB_PEERBUFFERSIZE",    "QUIB_PRODUCTUPDATE_VERSION", "QUIB_STATS_EMPTY_CELL", "QUIB_USERROOM_PREFIX",
    "QUIB_VY_SPAM",           "QUIB_WEBOFFER_DEFAULT_IMAGE_", "QUIB_TICKER_COUNT",  "QUIB_TICKER_OPTIONS_IGNORE"};

// Every "QUIB_..." and "VORO_..." literal of the code, with a file it is
// in; names in CamelCase ("QUIB_LoginAdaptor") name script objects, not texts.
std::map<std::string, std::string> TextIdentifiersOfTheCode(const fs::path& top) {
    const std::regex literal("\"((QUIB|VORO)_[A-Za-z0-9_]+)\"");
    const std::regex camelCase("[A-Z][a-z]");
    std::map<std::string, std::string> found;
    for (const char* folder : {"quib", "quibinterface", "host"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            const std::string text = ReadWhole(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
                if (!std::regex_search((*it)[1].str(), camelCase))
                    found.emplace((*it)[1].str(), fs::relative(entry.path(), top).string());
        }
    }
    return found;
}

class SampleStrings : public ::testing::Test {
  protected:
    void SetUp() override {
        static qv::SystemAllocatorGeneric system;
        static qv::core::BasicStringCoreAllocator<char> strings(&system);
        static const bool allocators = [] {
            qv::core::String::SetDefaultAllocator(&strings);
            Vy::Kodb::DBoManager_c::SetAllocator(&system);
            return true;
        }();
        ASSERT_TRUE(allocators);
        dir = fs::temp_directory_path() / ("zq_locsample_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string command = Tool().string() + " " + dir.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        image = ReadWhole(dir / "eng_us.db");
        description = ReadWhole(dir / "eng_us-meta.xml");
        loc = std::make_unique<Vy::Kodb::LocalizationInterface_c>();
        ASSERT_EQ(loc->InitLocalization(image.data(), unsigned(image.size()), description.data(),
                                       unsigned(description.size())),
                  1);
    }
    void TearDown() override {
        if (loc != nullptr) loc->ReleaseLocalization();
        loc.reset();
        fs::remove_all(dir);
    }
    // The text of `id`, "" when the database has none.
    std::string Text(const std::string& id) {
        qv::core::String text;
        if (loc->GetString(&text, id.c_str(), Vy::Kodb::LOCALIZATION_CASE_NONE) != 1) return "";
        return text.c_str();
    }

    fs::path dir;
    std::string image, description;
    std::unique_ptr<Vy::Kodb::LocalizationInterface_c> loc;
};

TEST_F(SampleStrings, TheAlertOfAWrongPasswordReadsAsWords) {
    EXPECT_EQ(Text("QUIB_WARNING"), "Warning");
    EXPECT_EQ(Text("QUIB_EMAIL_PSWD_MISMATCH"), "The account name and the password do not match.");
    EXPECT_EQ(Text("QUIB_OK"), "OK");
    EXPECT_EQ(Text("NOT_A_TEXT_OF_THE_SAMPLE"), "");
}

TEST_F(SampleStrings, EveryTextIdentifierOfTheCodeHasAText) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr) GTEST_SKIP() << "ZQ_SOURCE_DIR is not set (ctest sets it)";
    const std::map<std::string, std::string> identifiers = TextIdentifiersOfTheCode(top);
    ASSERT_GT(identifiers.size(), 100u) << "the scan found the code";
    std::vector<std::string> missing;
    for (const auto& [id, file] : identifiers) {
        if (kConfigurationKeys.count(id) != 0) continue;
        const std::string text = Text(id);
        if (text.empty() || text == id) missing.push_back(id + " (" + file + ")");
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Every text the sample movie's screens look up by its name (the main
// menu's "$" field among them) is in the sample strings.
TEST_F(SampleStrings, EveryTextTheSampleMovieNamesHasAText) {
    const std::vector<std::string> names = OnlineTextNames();
    ASSERT_GT(names.size(), 40u) << "the scripts were made";
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (const std::string text = Text(name); text.empty() || text == name) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_EQ(Text(std::string(kSampleKeyText).substr(1)), "Down: the second screen. Right: play. Return: online.");
}

}  // namespace
