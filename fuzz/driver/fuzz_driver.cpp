// A small stand-in for libFuzzer's driver, so every fuzz target also runs as a
// bounded test under the sanitizer build. It feeds each seed file given on the
// command line (files or folders), then -runs=N inputs made by mutating seeds
// with a fixed-seed generator, so a failure repeats from run to run. For a
// longer soak without libFuzzer, -seed=S picks another generator seed and
// -max_total_time=T stops after T seconds, and under a sanitizer
// -crash_input=FILE keeps the input that brought the program down.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// The sanitizers' hook for their last words; absent without a sanitizer.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

void LoadSeed(const std::filesystem::path& path, std::vector<Bytes>& seeds) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadSeeds(const char* arg, std::vector<Bytes>& seeds) {
    std::filesystem::path path(arg);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) LoadSeed(f, seeds);
    } else if (std::filesystem::is_regular_file(path, ec)) {
        LoadSeed(path, seeds);
    }
}

void Mutate(Bytes& b, std::mt19937& rng) {
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < steps; ++i) {
        switch (rng() % 7) {
            case 0:
                if (!b.empty()) b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b[rng() % b.size()] = static_cast<uint8_t>(rng());
                break;
            case 2:
                b.insert(b.begin() + (b.empty() ? 0 : rng() % (b.size() + 1)), static_cast<uint8_t>(rng()));
                break;
            case 3:
                if (!b.empty()) b.erase(b.begin() + rng() % b.size());
                break;
            case 4:
                if (!b.empty()) b.resize(rng() % b.size());
                break;
            case 5: {  // interesting values for length and offset fields
                static const uint8_t kEdge[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
                if (!b.empty()) b[rng() % b.size()] = kEdge[rng() % sizeof(kEdge)];
                break;
            }
            default:
                if (b.size() > 1) {  // duplicate a slice
                    size_t from = rng() % b.size();
                    size_t len = 1 + rng() % std::min<size_t>(16, b.size() - from);
                    Bytes slice(b.begin() + from, b.begin() + from + len);
                    b.insert(b.begin() + rng() % b.size(), slice.begin(), slice.end());
                }
                break;
        }
    }
}

// The input being run and where to keep it should it be the last.
const std::vector<uint8_t>* gCurrentInput = nullptr;
const char* gCrashInputPath = nullptr;

void KeepCrashInput() {
    if (gCurrentInput == nullptr || gCrashInputPath == nullptr) return;
    if (FILE* out = std::fopen(gCrashInputPath, "wb")) {
        if (!gCurrentInput->empty()) std::fwrite(gCurrentInput->data(), 1, gCurrentInput->size(), out);
        std::fclose(out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    unsigned long seed = 0x5eed1234u;
    long maxSeconds = 0;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) runs = std::strtol(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0) seed = std::strtoul(argv[i] + 6, nullptr, 10);
        else if (std::strncmp(argv[i], "-max_total_time=", 16) == 0) maxSeconds = std::strtol(argv[i] + 16, nullptr, 10);
        else if (std::strncmp(argv[i], "-crash_input=", 13) == 0) gCrashInputPath = argv[i] + 13;
        else if (argv[i][0] != '-') LoadSeeds(argv[i], seeds);
    }
    for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    if (seeds.empty()) seeds.emplace_back();

    if (gCrashInputPath != nullptr && __sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(KeepCrashInput);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Bytes input;
    gCurrentInput = &input;
    long r = 0;
    for (; r < runs; ++r) {
        if (maxSeconds > 0 && (r & 255) == 0 && std::chrono::steady_clock::now() >= end) break;
        input = seeds[rng() % seeds.size()];
        if (rng() % 8 == 0) {
            input.resize(rng() % 64);
            for (auto& c : input) c = static_cast<uint8_t>(rng());
        }
        Mutate(input, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("fuzz driver: %zu seeds, %ld runs, no crash\n", seeds.size(), r);
    return 0;
}
