// Action streams arrive in movie data from outside: any bytes must pass
// through fix-up, execution, un-fix and a collection without reading or
// writing outside the buffers. The input is both the movie data and the
// constant file; byte 0 gives the constant count, byte 1 the stream start.
// Streams with a backward jump are fixed up but not run (they may loop).
// Functions, calls, objects, try blocks and with-blocks run like the rest;
// calls nest at most a few deep, so recursion ends quickly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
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

namespace {

void Start() {
    static const bool started = [] {
        KivSetInterpreterValueSizes();
        KivBuiltinFactory factory = {};
        factory.createObject = [](int32_t type) -> KivValue* {
            KivValue* made = KivCreateInterpreterObject(type);
            return made != nullptr ? made : new KivObject(type, 8);
        };
        KivValueStatics::SetBuiltinFactory(factory);
        if (!zqfuzz::StartKivValueRuntime(8)) return false;
        // Shallow call nesting keeps branching recursion quick.
        KivInterpreterSizes sizes;
        sizes.iObjectStackSize = 8;
        return gKivActionInterpreter.Create(sizes);
    }();
    if (!started) std::abort();
}

bool JumpsBackward(const std::vector<uint8_t>& data, const KivActionStream& stream) {
    for (uint32_t pos = stream.start; pos < stream.validEnd;) {
        const KivOpcodeShape* shape = KivGetOpcodeShape(data[pos]);
        if (shape->wordCount == 0) {
            pos += 1 + shape->immediateBytes;
            continue;
        }
        const uint32_t word = KivFirstWordOffset(pos, 0);
        if (shape->words[0] == KivWord::kJump && static_cast<int32_t>(KivRead32(&data[word])) < 0) return true;
        pos = word + 4u * shape->wordCount;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Start();
    if (size < 2 || size > (1u << 16)) return 0;
    std::vector<uint8_t> data(bytes, bytes + size);
    const std::vector<uint8_t> original = data;
    KivMovieActions movie;
    const uint32_t count = data[0] % 32;
    if (!KivBindMovieActions(movie, data.data(), static_cast<uint32_t>(size), data.data(),
                             static_cast<uint32_t>(size), 0, count)) {
        return 0;
    }
    KivActionStream stream;
    FixUpActions(movie, data[1] % size, stream);
    KivSetScriptVersion(data[1] & 1 ? 7 : 6);
    KivObject* context = new KivObject(KivVFT_Object, 8);
    context->AddRef();
    if (!JumpsBackward(data, stream)) {
        const KivDebugRecord record{"fuzz", nullptr, KivDebugKind::kFrameActions};
        const int32_t frame = gKivActionInterpreter.BeginExecute(record);
        gKivActionInterpreter.Execute(stream, stream.start, context, -1, nullptr);
        gKivActionInterpreter.EndExecute(frame, record);
    }
    UnfixActions(movie, stream);
    KivUnbindMovieActions(movie);
    if (data != original) std::abort();  // the movie bytes stay as they came
    context->DestroyGCPointers();
    context->Release();
    KivGarbageCollect();
    return 0;
}
