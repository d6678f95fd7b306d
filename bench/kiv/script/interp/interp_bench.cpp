// Opcode dispatch on four loops (arithmetic, a script function call,
// property access, string building), each against the same loop in Lua 5.4,
// and one collection of 100k unreachable values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "tools/kivasm/kiv_assembler.h"

namespace {

constexpr int kLoop = 10000;

void* HostAlloc(size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

void Start() {
    static const bool started = [] {
        gKivFuncs = {HostAlloc, HostFree, nullptr, nullptr};
        KivSetInterpreterValueSizes();
        KivBuiltinFactory factory = {};
        factory.createObject = [](int32_t type) -> KivValue* {
            KivValue* made = KivCreateInterpreterObject(type);
            return made != nullptr ? made : new KivObject(type, 8);
        };
        KivValueStatics::SetBuiltinFactory(factory);
        KivCreateRuntimePools(gKivFuncs, 8 << 20, 8 << 20, 4 << 20, 4 << 20, KivGetValueSizeTable(),
                              KivGetSizeOfKivValue);
        VyStringC::MemInitialize(KivGetGeneralPool());
        StringPool::Initialize(*KivGetGeneralPool(), 64, KivString::StringPoolOps());
        KivSetSimulationThread();
        KivSetScriptVersion(6);
        KivDelayedRelease::Create(1024);
        KivRuntimeBlocks::CreateRegisterBlock(8);
        KivValueStatics::InitStatics(KivValueStaticsSizes());
        return gKivActionInterpreter.Create(KivInterpreterSizes());
    }();
    if (!started) std::abort();
}

// The end of every loop body: i = i + 1, and back to "top" while i < kLoop.
std::string CountedLoop(const char* body) {
    return std::string(body) + "    push \"i\", \"i\"\n    getvariable\n    increment\n    setvariable\n" +
           "    push \"i\"\n    getvariable\n    pushint " + std::to_string(kLoop) + "\n    less\n    if top\n";
}

// Runs the loop `body` (assembled once, with its counter) per iteration with
// a fresh context object.
void RunKivLoop(benchmark::State& state, const char* body) {
    Start();
    KivAssembly assembly;
    if (!KivAssemble(CountedLoop(body), assembly)) std::abort();
    KivMovieActions movie;
    KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                        assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                        assembly.constantTableOffset, assembly.constantCount);
    KivActionStream stream;
    FixUpActions(movie, assembly.streams[0], stream);
    KivObject* context = new KivObject(KivVFT_Object, 8);
    context->AddRef();
    for (auto _ : state) {
        gKivActionInterpreter.Execute(stream, stream.start, context, -1, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
    context->DestroyGCPointers();
    context->Release();
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    UnfixActions(movie, stream);
    KivUnbindMovieActions(movie);
}

void RunLuaLoop(benchmark::State& state, const std::string& source) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    luaL_loadstring(lua, source.c_str());
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
    lua_close(lua);
}

// i = 0; s = 0; while (i < n) { s = s + i * 2; i = i + 1 }
const char* const kLoopSource = R"(
    push "i", 0
    setvariable
    push "s", 0
    setvariable
top:
    push "s", "s"
    getvariable
    push "i"
    getvariable
    pushbyte 2
    multiply
    add
    setvariable
)";

void BM_KivArithmeticLoop(benchmark::State& state) { RunKivLoop(state, kLoopSource); }
BENCHMARK(BM_KivArithmeticLoop);

void BM_LuaArithmeticLoop(benchmark::State& state) {
    // Globals, as the movie script's variables are members of its clip.
    RunLuaLoop(state, "i = 0 s = 0 while i < " + std::to_string(kLoop) + " do s = s + i * 2 i = i + 1 end");
}
BENCHMARK(BM_LuaArithmeticLoop);

// function twice(x) { return x * 2 } i = 0; s = 0; while (i < n) { s = s + twice(i); i = i + 1 }
// (DefineFunction2 with x in a register, as the compiler writes it).
const char* const kCallSource = R"(
    definefunction2 "twice", 0, 1:"x"
        pushregister 1
        pushbyte 2
        multiply
        return
    endfunction
    push "i", 0
    setvariable
    push "s", 0
    setvariable
top:
    push "s", "s"
    getvariable
    push "i"
    getvariable
    pushone
    push "twice"
    callfunction
    add
    setvariable
)";

void BM_KivCallLoop(benchmark::State& state) { RunKivLoop(state, kCallSource); }
BENCHMARK(BM_KivCallLoop);

void BM_LuaCallLoop(benchmark::State& state) {
    RunLuaLoop(state, "function twice(x) return x * 2 end i = 0 s = 0 while i < " + std::to_string(kLoop) +
                          " do s = s + twice(i) i = i + 1 end");
}
BENCHMARK(BM_LuaCallLoop);

// o = {x: 0}; i = 0; while (i < n) { o.x = o.x + i; i = i + 1 }
const char* const kPropertySource = R"(
    push "o", 0
    initobject
    setvariable
    push "o"
    getvariable
    push "x", 0
    setmember
    push "i", 0
    setvariable
top:
    push "o"
    getvariable
    push "x", "o"
    getvariable
    push "x"
    getmember
    push "i"
    getvariable
    add2
    setmember
)";

void BM_KivPropertyLoop(benchmark::State& state) { RunKivLoop(state, kPropertySource); }
BENCHMARK(BM_KivPropertyLoop);

void BM_LuaPropertyLoop(benchmark::State& state) {
    RunLuaLoop(state, "o = {x = 0} i = 0 while i < " + std::to_string(kLoop) + " do o.x = o.x + i i = i + 1 end");
}
BENCHMARK(BM_LuaPropertyLoop);

// s = ""; i = 0; while (i < n) { s = s + "ab"; if (length(s) > 64) s = ""; i = i + 1 }
// (the text is cut back so each pass builds a short string, as UI scripts do).
const char* const kStringSource = R"(
    push "s", ""
    setvariable
    push "i", 0
    setvariable
top:
    push "s", "s"
    getvariable
    push "ab"
    add2
    setvariable
    push "s"
    getvariable
    stringlength
    pushint 64
    greater
    not
    if keep
    push "s", ""
    setvariable
keep:
)";

void BM_KivStringLoop(benchmark::State& state) { RunKivLoop(state, kStringSource); }
BENCHMARK(BM_KivStringLoop);

void BM_LuaStringLoop(benchmark::State& state) {
    RunLuaLoop(state, "s = '' i = 0 while i < " + std::to_string(kLoop) +
                          " do s = s .. 'ab' if #s > 64 then s = '' end i = i + 1 end");
}
BENCHMARK(BM_LuaStringLoop);

void BM_CollectUnreachable(benchmark::State& state) {
    Start();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Pairs that hold each other: only the collector frees them.
        for (int i = 0; i < count; i += 2) {
            auto* a = new KivObject(KivVFT_Object, 2);
            auto* b = new KivObject(KivVFT_Object, 2);
            a->Set(VyStringC("o"), b);
            b->Set(VyStringC("o"), a);
        }
        KivDelayedRelease::Flush();
        state.ResumeTiming();
        benchmark::DoNotOptimize(KivGarbageCollect());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollectUnreachable)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
