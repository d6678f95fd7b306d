// Fuzzes the registry's reading of a key file: whatever the file holds, the
// key either opens with every value it read or is refused, and a key that
// opens is written back unchanged: writing it and reading it again gives
// the same values. A refused key file is left exactly as it was, also by
// an open for writing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace {

// The process's own registry root, removed when the process ends.
char gRoot[] = "/tmp/zq_registry_fuzz_XXXXXX";

void RemoveRoot() {
    unlink((std::string(gRoot) + "/K.key").c_str());
    unlink((std::string(gRoot) + "/K.key.tmp").c_str());
    rmdir(gRoot);
}

std::string Root() {
    static const bool made = [] {
        if (mkdtemp(gRoot) == nullptr) abort();
        setenv("ZQ_REGISTRY_ROOT", gRoot, 1);
        std::atexit(RemoveRoot);
        return true;
    }();
    return made ? gRoot : "";
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

struct Read {
    uint32_t dword;
    bool hasDword;
    std::vector<uint8_t> bytes;
};

// The values the fuzzer's lines are most likely to name.
Read ReadValues(const platform::RegistryKey& key, const char* name) {
    Read read{0, false, {}};
    read.hasDword = key.ReadDword(name, &read.dword);
    read.bytes.resize(64);
    if (!key.ReadBinary(name, read.bytes.data(), read.bytes.size())) read.bytes.clear();
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Root() + "/K.key";
    const std::string planted(reinterpret_cast<const char*>(data), size);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(planted.data(), 1, planted.size(), f);
        std::fclose(f);
    } else {
        abort();
    }
    const char* names[] = {"a", "b", "Value", "AdapterIndex"};
    platform::RegistryKey key;
    if (!key.Open("K")) {
        platform::RegistryKey writer;
        if (writer.Create("K")) abort();  // a key it cannot read is never written over
        if (ReadAll(file) != planted) abort();
        return 0;
    }
    std::vector<Read> before;
    for (const char* name : names) before.push_back(ReadValues(key, name));
    key.Close();
    platform::RegistryKey writer;
    if (!writer.Create("K") || !writer.Close()) abort();
    if (!key.Open("K")) abort();
    for (size_t i = 0; i < std::size(names); ++i) {
        const Read after = ReadValues(key, names[i]);
        if (after.hasDword != before[i].hasDword || after.dword != before[i].dword || after.bytes != before[i].bytes)
            abort();
    }
    key.Close();
    return 0;
}
