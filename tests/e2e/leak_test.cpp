// What the library holds after Deinitialize: a headless host that signs in
// and quits on the frame it reaches the lobby runs under the leak checker.
// The host unloads the library before the check, so a block only the
// library's static data still pointed to counts as lost: the check sees
// what a start left behind. Two system libraries the library loads (pixman
// and libgomp, through the media and drawing libraries) keep blocks of
// their own start-up in their static data; they stay loaded for the check
// (preloaded), so what is reported is the library's own.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/online_harness.h"

namespace {

using online_e2e::Child;
using online_e2e::kLogIn;
using online_e2e::OnlineEndToEnd;

#if defined(ZQ_SANITIZED)
// The path of the loaded library whose file name starts with `name`.
std::string LoadedLibrary(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0) {
            return line.substr(line.find('/'));
        }
    }
    return {};
}
#endif

// Sets an environment variable for the children started in its life.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : m_Name(name) {
        if (const char* old = std::getenv(name)) m_Old = old, m_Had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_Had) {
            setenv(m_Name, m_Old.c_str(), 1);
        } else {
            unsetenv(m_Name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* m_Name;
    std::string m_Old;
    bool m_Had = false;
};

TEST_F(OnlineEndToEnd, AHostThatQuitsOnReachingTheLobbyLeavesNothingHeld) {
    std::vector<std::string> preload;
#if defined(ZQ_SANITIZED)
    // The sanitizer's own libraries first, as the host loads them.
    for (const char* name : {"libasan.so", "libubsan.so"}) {
        const std::string path = LoadedLibrary(name);
        if (!path.empty()) preload.push_back(path);
    }
    for (const char* name : {"libpixman-1.so.0", "libgomp.so.1"}) preload.push_back(name);
#endif
    std::string preloadList;
    for (const std::string& p : preload) preloadList += (preloadList.empty() ? "" : " ") + p;
    const ScopedEnvironment leaks("ASAN_OPTIONS", "detect_leaks=1");
    std::unique_ptr<ScopedEnvironment> loaded;
    if (!preloadList.empty()) loaded = std::make_unique<ScopedEnvironment>("LD_PRELOAD", preloadList);
    std::unique_ptr<Child> alice = Host("alice", "alice.pw", std::string(kLogIn) + "quit\n");
    loaded.reset();
    ExpectPassed(*alice);
    EXPECT_EQ(alice->Output().find("LeakSanitizer"), std::string::npos) << alice->Output();
}

}  // namespace
