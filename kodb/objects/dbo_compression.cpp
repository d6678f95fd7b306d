// The default compression callbacks: whole buffers through the Qpak codec.
// The caller owns the block handed back in `out` and frees it through the
// same allocator.
#include <algorithm>
#include <cstring>

#include "engine/codec/qpak_deflate.h"
#include "engine/codec/qpak_format.h"
#include "engine/codec/qpak_inflate.h"
#include "kodb/objects/dbo_manager.h"

namespace Vy::Kodb {

using qv::core::codec::ICodec;

// Compresses into a block of worst-case size, then copies the bytes used into a second block of
// just that length, so the caller does not hold on to the slack. A null in or allocator, or a
// failed allocation, leaves out null.
void DBoManager_c::DefaultCompressionCallback(const void* in, unsigned inSize, void*& out, unsigned& outSize,
                                              Vy::Allocator::ICoreAllocator* allocator) {
    out = nullptr;
    outSize = 0;
    DBO_ASSERT(in != nullptr, "This can not be NULL.");
    if (in == nullptr || allocator == nullptr) return;
    // A fifth more than the input, but never less than the codec's worst
    // case: small inputs grow by the header.
    const size_t workSize = std::max<size_t>(size_t(double(inSize) * 1.2),
                                             size_t(qv::core::codec::QpakDeflate::GetMaxCompressedSize(inSize)));
    const char* name = "Memory for compressed buffer.  Must be freed by user.";
    void* work = allocator->Alloc(workSize, name, 0);
    if (work == nullptr) return;
    qv::core::codec::QpakDeflate codec(allocator, ICodec::DEFLATE_BEST_SIZE);
    codec.Init(ICodec::DEFLATE_BEST_SIZE);
    codec.SetInput(in, inSize);
    codec.SetOutput(work, uint32_t(workSize));
    [[maybe_unused]] const ICodec::Status status = codec.Exec(ICodec::FINISH);
    DBO_ASSERT(status == ICodec::STATUS_END, "Did not finish compressing.");
    codec.End();
    outSize = unsigned(codec.GetTotalOut());
    // An empty result still asks for one byte, so a null out means failure and not zero length.
    out = allocator->Alloc(std::max(outSize, 1u), name, 0);
    if (out != nullptr) std::memcpy(out, work, outSize);
    allocator->Free(work, 0);
}

// outSize is read as well as written: when the data does not start with a header recognised below,
// the caller's value stands as the size of the block. It therefore has to be set before the call.
void DBoManager_c::DefaultDecompressionCallback(const void* in, unsigned inSize, void*& out, unsigned& outSize,
                                                Vy::Allocator::ICoreAllocator* allocator) {
    out = nullptr;
    DBO_ASSERT(in != nullptr, "This can not be NULL.");
    if (in == nullptr || allocator == nullptr) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    if (inSize >= 2) {
        const uint32_t flags = qv::core::codec::qpak::ReadBigEndian(bytes, 2);
        // The mask drops the top bit and bit 8 before the comparison. The top bit selects the
        // width of the size field: 10 FB 00 01 00 has three size bytes and gives 256, 90 FB 00 00
        // 01 00 has four and gives 256 too.
        const uint32_t kind = flags & 0x7EFF;
        const unsigned width = (flags & 0x8000) != 0 ? 4 : 3;
        // The size field is read once the input is known to hold it in full.
        if ((kind == 0x10FB || kind == 0x50FB) && inSize >= 2 + width)
            outSize = qv::core::codec::qpak::ReadBigEndian(bytes + 2, width);
    }
    out = allocator->Alloc(std::max(outSize, 1u), "Memory for decompressed buffer.  Must be freed by user.", 0);
    if (out == nullptr) return;
    qv::core::codec::QpakInflate codec(allocator);
    codec.Init(0);
    codec.SetInput(in, inSize);
    codec.SetOutput(out, outSize);
    [[maybe_unused]] const ICodec::Status status = codec.Exec(ICodec::FINISH);
    DBO_ASSERT(status == ICodec::STATUS_END, "Did not finish decompressing.");
    codec.End();
}

}  // namespace Vy::Kodb
