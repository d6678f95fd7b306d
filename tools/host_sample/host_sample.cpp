// The game's stand-in: loads libzarnquib.so from beside this program and
// fetches the library's one exported entry, VORO_GetInterface.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string ExecutableDirectory() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string dir(path, static_cast<size_t>(n));
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "." : dir.substr(0, slash);
}

}  // namespace

int main() {
    const std::string library = ExecutableDirectory() + "/libzarnquib.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "host: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    std::printf("host: loaded %s\n", library.c_str());
    void* entry = dlsym(handle, "VORO_GetInterface");
    std::printf("host: VORO_GetInterface %s\n", entry ? "found" : "not exported yet");
    dlclose(handle);
    return 0;
}
