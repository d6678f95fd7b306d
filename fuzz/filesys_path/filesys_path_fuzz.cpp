// Fuzzes the path texts of the file system: drive paths mapped onto host
// paths, qualification against a current directory, and the manager's
// search path, current directory and device lookup.
//
// Byte 0 picks the target, byte 1 an output buffer size; the rest is split
// at 0 bytes into texts. A mapped path must stay under its drive's
// directory, hold no "." or ".." parts and fit its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "fuzz/support/fuzz_check.h"

namespace {

namespace fs = qv::core::filesys;

bool Quiet(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

using zqfuzz::Check;

std::vector<std::string> Texts(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    while (texts.size() < 3) texts.emplace_back();
    return texts;
}

void CheckMapped(const char* root, const std::string& path, size_t outSize) {
    std::vector<char> out(outSize + 1, '#');
    if (!fs::MapDrivePath("T:", root, path.c_str(), out.data(), outSize)) return;
    Check(out[outSize] == '#');  // nothing past the buffer
    const std::string mapped(out.data());
    Check(mapped.size() < outSize);
    const std::string base(root);
    Check(mapped.compare(0, base.size(), base) == 0);
    Check(mapped.size() == base.size() || mapped[base.size()] == '/');
    if (mapped == "/" || mapped == base) return;  // the drive's own directory
    const std::string rest = mapped.substr(base.size()) + "/";
    Check(rest.find("/../") == std::string::npos);
    Check(rest.find("/./") == std::string::npos);
    Check(rest.find("//") == std::string::npos);
    Check(mapped.find('\\') == std::string::npos);
}

fs::Manager* TheManager() {
    static fs::Manager* manager = [] {
        qv::core::filesys::Options options;
        options.mMaxSearchLocations = 4;
        options.mMaxSearchPathLength = 64;
        return fs::Manager::CreateInstance(options);
    }();
    return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    qv::core::debug::SetAssertHook(Quiet);
    const uint8_t target = data[0];
    const size_t outSize = static_cast<size_t>(data[1]) + 1;
    const std::vector<std::string> texts = Texts(data + 2, size - 2);

    switch (target % 4) {
        case 0:
            CheckMapped("/drive", texts[0], outSize);
            CheckMapped("", texts[0], outSize);
            break;
        case 1: {
            std::vector<char> out(outSize + 1, '#');
            if (fs::QualifyPath(texts[0].c_str(), texts[1].c_str(), out.data(), outSize)) {
                Check(std::strlen(out.data()) < outSize);
            }
            Check(out[outSize] == '#');
            break;
        }
        case 2: {
            fs::Manager* manager = TheManager();
            manager->SetSearchPath(texts[0].c_str());
            manager->AddSearchLocation(texts[1].c_str(), (target & 4) != 0);
            manager->RemoveSearchLocation(texts[2].c_str());
            Check(manager->GetNumSearchLocations() <= 4);
            for (uint32_t i = 0; i < manager->GetNumSearchLocations(); ++i)
                Check(std::strlen(manager->GetSearchLocation(i)->mpText) < 64);
            break;
        }
        case 3: {
            fs::Manager* manager = TheManager();
            manager->SetCWD(texts[0].c_str());
            Check(std::strlen(manager->GetCWD()) < fs::kMaxCurrentDirectoryLength);
            std::vector<char> out(outSize + 1, '#');
            fs::Device::GetInstance(texts[1].c_str(), out.data(), outSize);
            Check(out[outSize] == '#');
            break;
        }
    }
    return 0;
}
