// Feeds arbitrary bytes to both Qpak decoders. Neither may touch memory
// outside its buffers, and they must agree: a stream the streaming decoder
// completes decodes one-shot to the same bytes, and a stream the one-shot
// decoder accepts also streams, unless it is a level-1 stream whose long
// references leave the 16 KiB window.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/codec/qpak_buffer.h"
#include "engine/codec/qpak_format.h"
#include "engine/codec/qpak_inflate.h"
#include "engine/core/debug/assert.h"
#include "tools/bigpack/heap_allocator.h"

namespace {

using qv::core::codec::ICodec;
constexpr uint32_t kOutputCap = 1u << 18;

bool Quiet(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

// Hands a freed block of the same size out again: a fresh 128 KiB window
// per input would spend the run in the sanitizer's mapping calls.
class RecyclingAllocator : public tools::HeapAllocator {
  public:
    using tools::HeapAllocator::Alloc;
    ~RecyclingAllocator() override {
        for (Block& b : mSpare)
            if (b.block != nullptr) tools::HeapAllocator::Free(b.block);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override {
        ++mLive;
        for (Block& b : mSpare) {
            if (b.block != nullptr && b.size == size) {
                void* block = b.block;
                b.block = nullptr;
                return block;
            }
        }
        void* block = tools::HeapAllocator::Alloc(size, name, flags, alignment, alignmentOffset);
        if (block == nullptr) return nullptr;
        mSizes[block] = size;
        return block;
    }
    void Free(void* block, size_t = 0) override {
        if (block == nullptr) return;
        --mLive;
        for (Block& b : mSpare) {
            if (b.block == nullptr) {
                b = {block, mSizes[block]};
                return;
            }
        }
        mSizes.erase(block);
        tools::HeapAllocator::Free(block);
    }
    long Live() const { return mLive; }

  private:
    struct Block {
        void* block;
        size_t size;
    };
    Block mSpare[4] = {};
    std::map<void*, size_t> mSizes;
    long mLive = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::core::debug::SetAssertHook(Quiet);
    const qv::core::codec::QpakBuffer buffer;
    const uint32_t declared = buffer.GetDecompressedSize(data, size);
    if (declared > kOutputCap) return 0;

    std::vector<uint8_t> oneShot(declared);
    const int64_t oneShotSize = buffer.Decompress(oneShot.data(), oneShot.size(), data, size);

    // The last byte picks the piece sizes, so splits vary with the input.
    const uint32_t inStep = size > 0 ? 1 + data[size - 1] % 7 : 1;
    const uint32_t outStep = size > 0 ? 1 + (data[size - 1] >> 3) * 97 : 1;
    static RecyclingAllocator allocator;
    std::vector<uint8_t> streamed;
    ICodec::Status status = ICodec::STATUS_OK;
    {
        qv::core::codec::QpakInflate inflate(&allocator);
        std::vector<uint8_t> room(outStep);
        size_t given = 0;
        for (int guard = 0; guard < 4'000'000 && streamed.size() <= declared; ++guard) {
            if (inflate.GetInputBytesAvailable() == 0) {
                if (given == size) break;
                const size_t n = std::min<size_t>(inStep, size - given);
                inflate.SetInput(data + given, static_cast<uint32_t>(n));
                given += n;
            }
            inflate.SetOutput(room.data(), outStep);
            const uint64_t before = inflate.GetTotalOut();
            status = inflate.Exec(0);
            streamed.insert(streamed.end(), room.begin(), room.begin() + static_cast<long>(inflate.GetTotalOut() - before));
            if (status != ICodec::STATUS_OK) break;
        }
        // Drain what the window still holds once all input is in.
        for (int guard = 0; status == ICodec::STATUS_OK && guard < 100000 && streamed.size() <= declared; ++guard) {
            inflate.SetOutput(room.data(), outStep);
            const uint64_t before = inflate.GetTotalOut();
            status = inflate.Exec(0);
            const uint64_t produced = inflate.GetTotalOut() - before;
            streamed.insert(streamed.end(), room.begin(), room.begin() + static_cast<long>(produced));
            if (produced == 0) break;
        }
    }
    if (allocator.Live() != 0) std::abort();
    if (streamed.size() > declared) std::abort();

    if (status == ICodec::STATUS_END && (oneShotSize != declared || streamed != oneShot)) std::abort();
    const bool levelOne = size >= 2 && (data[0] & 0x40) != 0;
    if (oneShotSize == declared && declared > 0 && !levelOne && status != ICodec::STATUS_END) std::abort();
    return 0;
}
