// Runtime strings against the standard library, measured in one run: copying
// (VyStringC shares, std::string copies), appending short pieces, hashing a
// name, and interning movie constants in the string pool against a lookup in
// std::unordered_map<std::string, int>.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/string/vy_string.h"

// The pool's view of a string value, as the value layer will give it.
class KivString {
  public:
    explicit KivString(const VyStringC& text) : str(text) {}
    VyStringC str;
    // Link that the pool reads and writes through the getter and setter in kOps.
    KivString* next = nullptr;
    int32_t root = 0;
    // Starts at zero: a new value has no owner until the add-reference operation in kOps runs.
    int32_t refs = 0;
};

namespace {

void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

// The pool is made on the first call and never deleted, so strings and pooled values may use it
// until the process ends.
FERUL_PoolManager& GeneralPool() {
    static FERUL_PoolManager* pool = [] {
        auto* p = new FERUL_PoolManager(KivUserFunctions{HostAlloc, HostFree, nullptr, nullptr});
        p->Create(4 << 20, 1 << 20, 4, 256, 0, false, 0, true);
        // Must follow Create, as the string class is handed the finished pool. Benchmarks that
        // build a VyStringC call GeneralPool first for this side effect.
        VyStringC::MemInitialize(p);
        return p;
    }();
    return *pool;
}

std::string Text(int64_t length) { return std::string(static_cast<size_t>(length), 'k'); }

void BM_VyStringCopy(benchmark::State& state) {
    GeneralPool();
    const VyStringC source(Text(state.range(0)).c_str());
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so its destructor is timed as well; the
        // std::string loop does the same.
        VyStringC copy(source);
        benchmark::DoNotOptimize(copy.c_str());
    }
}

void BM_StdStringCopy(benchmark::State& state) {
    const std::string source = Text(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

// Builds a 640-byte text from 64 pieces of 10 bytes.
void BM_VyStringAppend(benchmark::State& state) {
    GeneralPool();
    for (auto _ : state) {
        VyStringC text;
        // The text starts empty in each iteration, so the cost of growing the buffer is measured
        // along with the copying.
        for (int i = 0; i < 64; ++i) text += "0123456789";
        benchmark::DoNotOptimize(text.c_str());
    }
}

void BM_StdStringAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < 64; ++i) text += "0123456789";
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_VyStringHash(benchmark::State& state) {
    // The fixed prefix has 16 characters, so arguments 0 and 100 hash texts of 16 and 116
    // characters.
    const std::string text = "onReleaseOutside" + Text(state.range(0));
    // HashText works on the bare C text, so no hash stored in a string object can shorten the
    // work.
    for (auto _ : state) benchmark::DoNotOptimize(VyStringC::HashText(text.c_str()));
}

void BM_StdStringHash(benchmark::State& state) {
    const std::string text = "onReleaseOutside" + Text(state.range(0));
    const std::hash<std::string> hash;
    for (auto _ : state) benchmark::DoNotOptimize(hash(text));
}

std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    // The multiplier spreads the numbers while keeping every name different: 0, 7919, 15838 and so
    // on. At 1000 names the largest is 7,911,081, well inside an int.
    for (int i = 0; i < count; ++i) names.push_back("movieConstant_" + std::to_string(i * 7919));
    return names;
}

// The entries are matched to the structure's fields by position, so their order must not change:
// create, add reference, release, count, text, get and set next, get and set root.
const KivStringPoolValueOps kOps = {
    [](const VyStringC& text) { return new KivString(text); },
    [](KivString* v) { ++v->refs; },
    [](KivString* v) {
        // The last release deletes the value, so the caller must not touch it afterwards.
        if (--v->refs == 0) delete v;
    },
    [](const KivString* v) { return v->refs; },
    [](const KivString* v) -> const VyStringC& { return v->str; },
    [](const KivString* v) { return v->next; },
    [](KivString* v, KivString* next) { v->next = next; },
    [](const KivString* v) { return v->root; },
    [](KivString* v, int32_t root) { v->root = root; },
    nullptr,
};

// Each iteration interns and releases every name once; the names are
// already pooled (a loaded movie holds them), so each step is a lookup.
void BM_StringPoolIntern(benchmark::State& state) {
    // Paired with the Shutdown below, because the library calls this function again for each
    // argument and while it settles the iteration count.
    StringPool::Initialize(GeneralPool(), 1024, kOps);
    const auto names = Names(static_cast<int>(state.range(0)));
    std::vector<KivString*> held;
    // These references keep the names pooled, so the Release in the timed loop does not give up
    // the last one.
    for (const std::string& n : names) held.push_back(StringPool::Intern(n.c_str()));
    for (auto _ : state) {
        for (const std::string& n : names) {
            KivString* s = StringPool::Intern(n.c_str());
            benchmark::DoNotOptimize(s);
            StringPool::Release(s);
        }
    }
    // The held references go back before the pool is shut down.
    for (KivString* s : held) StringPool::Release(s);
    StringPool::Shutdown();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMapIntern(benchmark::State& state) {
    const auto names = Names(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, int> map;
    // Room for 1024 names means the map does not rehash while up to 1000 are added.
    map.reserve(1024);
    for (const std::string& n : names) map[n] = 1;
    for (auto _ : state) {
        for (const std::string& n : names) {
            // The key type is std::string, so a temporary is built from the C text for each
            // look-up, and that cost is measured too.
            auto it = map.find(n.c_str());  // from a C text, as a movie hands it over
            // Going up and down by one imitates taking and dropping a reference, and leaves the
            // map unchanged for the next pass.
            ++it->second;
            benchmark::DoNotOptimize(it);
            --it->second;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_VyStringCopy)->Arg(12)->Arg(100);
BENCHMARK(BM_StdStringCopy)->Arg(12)->Arg(100);
BENCHMARK(BM_VyStringAppend);
BENCHMARK(BM_StdStringAppend);
BENCHMARK(BM_VyStringHash)->Arg(0)->Arg(100);
BENCHMARK(BM_StdStringHash)->Arg(0)->Arg(100);
BENCHMARK(BM_StringPoolIntern)->Arg(100)->Arg(1000);
BENCHMARK(BM_UnorderedMapIntern)->Arg(100)->Arg(1000);
