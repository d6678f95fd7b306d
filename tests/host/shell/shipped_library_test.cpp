// The shared library as the build ships it, read from its file: no build
// names the folders of the machine that made it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ShippedImage() {
  std::ifstream in(ZQ_SHIPPED_LIBRARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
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
