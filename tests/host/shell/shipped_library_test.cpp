// The shared library as the build ships it, loaded and read from its file:
// its test tools' entry, that the release revision carries no test tool
// (the automation runner, the dialogs' text form, planted file faults) and
// that no build names the folders of the machine that made it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/shell/testtools/voro_test_tools.h"
#include "host/shell/voro_interfaces.h"

namespace {

#if ZQ_ZARN_RELEASE_REVISION
static_assert(!ZQ_TEST_TOOLS, "the release revision never carries the test tools");
#endif

std::string ShippedImage() {
  std::ifstream in(ZQ_SHIPPED_LIBRARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Holds(const std::string& image, const char* text) { return image.find(text) != std::string::npos; }

// What it exports is listed by tests/host/exports; here a program asks for
// both entries as the sample host does.
TEST(ShippedLibrary, OffersTheTestToolsEntryOnlyWhenBuiltWithThem) {
  void* library = dlopen(ZQ_SHIPPED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto game = reinterpret_cast<VoroGetInterfaceFunction>(dlsym(library, "VORO_GetInterface"));
  auto tools = reinterpret_cast<VoroGetTestToolsFunction>(dlsym(library, "VORO_GetTestTools"));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game()->GetZarnInterface(), nullptr) << "the game's contract is the same with the tools";
  EXPECT_EQ(tools != nullptr, ZQ_TEST_TOOLS);
  if (tools != nullptr) {
    EXPECT_EQ(tools(), tools());
    EXPECT_FALSE(tools()->RunScript("/nonexistent/script.zqs")) << "a script that cannot be read is refused";
  }
  dlclose(library);
}

// Texts and names that only each tool's code holds. The dialogs' text form
// and the automation runner are in the library exactly when it was built
// with the test tools, never in the release revision; the planted file
// faults are in no library, and no environment variable asks for a tool.
TEST(ShippedLibrary, CarriesTheTestToolsOnlyWhenBuiltWithThem) {
  const std::string image = ShippedImage();
  ASSERT_GT(image.size(), 1000000u);
  struct Marker {
    const char* text;
    bool inToolsBuild;
  } markers[] = {
      {"automation: ", true},             // every line the runner prints
      {"ParseAutomationScript", true},    // the runner's script reader
      {"RunAutomationFrame", true},
      {"TextDialogPresenter", true},      // the dialogs' text form
      {"\"<id> <item>\" selects", true},  // its prompt
      {"ArmNativeFileFault", false},      // the planted file faults
      {"NativeFileFault", false},
      {"ZQ_SCRIPT", false},
      {"ZQ_DIALOGS", false},
  };
  for (const Marker& m : markers) EXPECT_EQ(Holds(image, m.text), m.inToolsBuild && ZQ_TEST_TOOLS) << m.text;
}

// Source paths in __FILE__ texts and in debug information are relative to
// the top of the tree, and the library finds its neighbours relative to its
// own folder: nothing in it names the checkout it was built in.
TEST(ShippedLibrary, NamesNoFolderOfTheMachineThatBuiltIt) {
  const std::string image = ShippedImage();
  ASSERT_FALSE(image.empty());
  const std::string top = std::string(ZQ_BUILD_SOURCE_DIR) + "/";
  const size_t at = image.find(top);
  EXPECT_EQ(at, std::string::npos) << "the library names " << top << ": "
                                   << (at == std::string::npos ? "" : image.substr(at, 120).c_str());
}

}  // namespace
