// Helpers of the Qpak tests: compress with the codec, decode one-shot and
// streamed in pieces of chosen sizes, and a failed-check counter.
#pragma once

#include <cstdarg>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/qpak_buffer.h"
#include "engine/codec/qpak_deflate.h"
#include "engine/codec/qpak_inflate.h"
#include "engine/core/debug/assert.h"
#include "tools/bigpack/heap_allocator.h"

namespace qpaktest {

using Bytes = std::vector<uint8_t>;
using qv::core::codec::ICodec;

inline Bytes Compress(const Bytes& data, unsigned level) {
    tools::HeapAllocator allocator;
    qv::core::codec::QpakDeflate deflate(&allocator, level);
    Bytes out(qv::core::codec::QpakDeflate::GetMaxCompressedSize(data.size()));
    deflate.SetInput(data.data(), static_cast<uint32_t>(data.size()));
    deflate.SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    if (deflate.Exec(ICodec::FINISH) != ICodec::STATUS_END) return {};
    out.resize(deflate.GetTotalOut());
    return out;
}

// One-shot decode into a buffer of exactly the declared size; empty with
// `ok` false on failure.
inline Bytes DecodeOneShot(const Bytes& stream, bool* ok) {
    const qv::core::codec::QpakBuffer decoder;
    Bytes out(decoder.GetDecompressedSize(stream.data(), stream.size()));
    const int64_t n = decoder.Decompress(out.data(), out.size(), stream.data(), stream.size());
    *ok = n == static_cast<int64_t>(out.size()) && n >= 0;
    if (!*ok) out.clear();
    return out;
}

struct Streamed {
    Bytes bytes;
    ICodec::Status status;
    uint32_t windowBytes;   // size of the window the decoder allocated
};

// An allocator that remembers the largest block it handed out.
class RecordingAllocator : public tools::HeapAllocator {
  public:
    using tools::HeapAllocator::Alloc;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override {
        if (size > largest) largest = static_cast<uint32_t>(size);
        return tools::HeapAllocator::Alloc(size, name, flags, alignment, alignmentOffset);
    }
    uint32_t largest = 0;
};

// Feeds the stream `inStep` bytes at a time with `outStep` bytes of output
// room per call, until END, ERROR, or no progress with all input given.
inline Streamed DecodeStreamed(const Bytes& stream, size_t inStep, size_t outStep) {
    RecordingAllocator allocator;
    Streamed result{{}, ICodec::STATUS_OK, 0};
    {
        qv::core::codec::QpakInflate inflate(&allocator);
        size_t given = 0;
        Bytes room(outStep);
        for (int idle = 0; idle < 3;) {
            if (inflate.GetInputBytesAvailable() == 0 && given < stream.size()) {
                const size_t n = std::min(inStep, stream.size() - given);
                inflate.SetInput(stream.data() + given, static_cast<uint32_t>(n));
                given += n;
            }
            inflate.SetOutput(room.data(), static_cast<uint32_t>(room.size()));
            const uint64_t before = inflate.GetTotalOut();
            const uint32_t inputBefore = inflate.GetInputBytesAvailable();
            result.status = inflate.Exec(ICodec::NO_FLUSH);
            const uint64_t produced = inflate.GetTotalOut() - before;
            result.bytes.insert(result.bytes.end(), room.begin(), room.begin() + static_cast<long>(produced));
            if (result.status != ICodec::STATUS_OK) break;
            const bool progress = produced > 0 || inflate.GetInputBytesAvailable() != inputBefore;
            idle = (progress || given < stream.size()) ? 0 : idle + 1;
        }
        result.windowBytes = allocator.largest;
    }
    return result;
}

// Counts failed checks while alive.
class AssertCounter {
  public:
    AssertCounter() {
        sCount = 0;
        sLast.clear();
        qv::core::debug::SetAssertHook(&Hook);
    }
    ~AssertCounter() { qv::core::debug::SetAssertHook(nullptr); }
    int Count() const { return sCount; }
    const std::string& Last() const { return sLast; }

  private:
    static bool Hook(const char*, const char*, const char*, int, const char* format, va_list args, int) {
        ++sCount;
        char text[512] = {};
        if (format != nullptr) vsnprintf(text, sizeof text, format, args);
        sLast = text;
        return false;
    }
    static inline int sCount = 0;
    static inline std::string sLast;
};

}  // namespace qpaktest
