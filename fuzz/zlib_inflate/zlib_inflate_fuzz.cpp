// Feeds arbitrary bytes to the zlib inflate codec in small pieces of input
// and output room. It must stay inside its buffers, end every stream with
// END or ERROR or a stall, and give all its memory back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/codec/zlib_codec.h"
#include "tools/bigpack/heap_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qv::core::codec::ICodec;
    tools::HeapAllocator allocator;
    {
        qv::core::codec::ZlibInflate inflate(&allocator);
        // The first byte picks the piece sizes, so that both short input and
        // short output room are explored.
        const size_t inStep = size > 0 ? 1 + data[0] % 61 : 1;
        const size_t outStep = size > 0 ? 1 + (data[0] >> 2) * 97 : 64;
        std::vector<uint8_t> room(outStep);
        size_t given = size > 0 ? 1 : 0;
        uint64_t produced = 0;
        for (int calls = 0; calls < 100000 && produced < (1u << 20); ++calls) {
            if (inflate.GetInputBytesAvailable() == 0) {
                if (given == size) break;
                const size_t n = size - given < inStep ? size - given : inStep;
                inflate.SetInput(data + given, static_cast<uint32_t>(n));
                given += n;
            }
            inflate.SetOutput(room.data(), static_cast<uint32_t>(room.size()));
            const ICodec::Status status = inflate.Exec(ICodec::NO_FLUSH);
            produced = inflate.GetTotalOut();
            if (status != ICodec::STATUS_OK) break;
        }
    }
    if (allocator.LiveBlocks() != 0) std::abort();
    return 0;
}
