// The zlib codecs. zlib's allocation hooks take the codec as their context
// and allocate through its allocator.
#include "engine/codec/zlib_codec.h"

#include <zlib.h>

#include <cstring>

#include "engine/core/debug/assert.h"

namespace qv::core::codec {
namespace {

// zlib passes back as `opaque` the allocator that NewStream stored. The count is widened before
// the multiplication, so the product is formed in size_t and not in uInt.
voidpf ZlibAlloc(voidpf opaque, uInt items, uInt size) {
    auto* allocator = static_cast<Vy::Allocator::ICoreAllocator*>(opaque);
    return allocator->Alloc(static_cast<size_t>(items) * size, "zlib temp buffer", 0);
}

void ZlibFree(voidpf opaque, voidpf address) {
    static_cast<Vy::Allocator::ICoreAllocator*>(opaque)->Free(address);
}

z_stream* NewStream(Vy::Allocator::ICoreAllocator* allocator, const char* name) {
    auto* stream = static_cast<z_stream*>(allocator->Alloc(sizeof(z_stream), name, 0));
    if (stream == nullptr) return nullptr;
    // The hooks must be in place before deflateInit or inflateInit, which allocate through them.
    // Zeroing also leaves next_in null and avail_in 0, the values inflateInit expects when there
    // is no input yet.
    std::memset(stream, 0, sizeof(z_stream));
    stream->zalloc = ZlibAlloc;
    stream->zfree = ZlibFree;
    stream->opaque = allocator;
    return stream;
}

int MapFlush(unsigned flags) {
    switch (flags) {
        case ICodec::NO_FLUSH: return Z_NO_FLUSH;
        case ICodec::SYNC_FLUSH: return Z_SYNC_FLUSH;
        case ICodec::FINISH: return Z_FINISH;
        default: QV_FAIL_MSG("Invalid flags parameter"); return Z_NO_FLUSH;
    }
}

// Every other result counts as an error, among them Z_BUF_ERROR, which zlib returns when a call
// can make no progress, and the positive Z_NEED_DICT.
ICodec::Status MapResult(int result) {
    if (result == Z_OK) return ICodec::STATUS_OK;
    if (result == Z_STREAM_END) return ICodec::STATUS_END;
    return ICodec::STATUS_ERROR;
}

}  // namespace

// One step of either direction: the codec's buffers go into the zlib stream
// and come back with what zlib consumed and produced.
template <int (*Step)(z_streamp, int)>
static ICodec::Status RunStep(z_stream* stream, const uint8_t*& input, uint32_t& inputAvailable, uint8_t*& output,
                              uint32_t& outputAvailable, uint64_t& totalOut, unsigned flags) {
    // zlib only reads its input; the cast is there because next_in is declared without const by
    // default.
    stream->next_in = const_cast<Bytef*>(input);
    stream->avail_in = inputAvailable;
    stream->next_out = output;
    stream->avail_out = outputAvailable;
    const int result = Step(stream, MapFlush(flags));
    // The positions are handed back whatever the result, so they also move when the step fails
    // part of the way.
    input = stream->next_in;
    inputAvailable = stream->avail_in;
    output = stream->next_out;
    outputAvailable = stream->avail_out;
    // Assigned, not added: zlib itself keeps the running total since the stream was started.
    totalOut = stream->total_out;
    return MapResult(result);
}

ZlibDeflate::ZlibDeflate(Vy::Allocator::ICoreAllocator* allocator, unsigned level) : ICodec(allocator, level) {
    Init(level);
}

ZlibDeflate::~ZlibDeflate() {
    if (mReady) End();
}

// While ready, a call leaves the running stream as it is; a new stream or another level needs End
// first. mReady and mStream change together, so after a failed start the stream is null and Exec
// returns STATUS_ERROR.
void ZlibDeflate::Init(unsigned level) {
    if (mReady) {
        QV_ASSERT_MSG(level == mLevel,
                      "To re-initialize with a different compression level, change the compression level, first "
                      "call End");
        return;
    }
    ClearCounts();
    mLevel = level;
    mStream = NewStream(mAllocator, "qv::core::codec::ZlibDeflate::mStream");
    if (mStream == nullptr) return;
    if (deflateInit(mStream, static_cast<int>(level)) != Z_OK) {
        mAllocator->Free(mStream);
        mStream = nullptr;
        return;
    }
    mReady = true;
}

void ZlibDeflate::End() {
    if (mStream != nullptr) {
        // deflateEnd has to come before the record is freed, because it gives back zlib's buffers
        // through the hooks stored in that record.
        deflateEnd(mStream);
        mAllocator->Free(mStream);
        mStream = nullptr;
    }
    mReady = false;
}

ICodec::Status ZlibDeflate::Exec(unsigned flags) {
    QV_ASSERT_MSG(mReady, "Error - codec not initialized - called Init first\n");
    if (!mReady) return STATUS_ERROR;
    // deflate and inflate share one signature, which lets both codecs use RunStep with the
    // function as a template argument.
    return RunStep<deflate>(mStream, mInput, mInputBytesAvailable, mOutput, mOutputBytesAvailable, mTotalOut,
                            flags);
}

ZlibInflate::ZlibInflate(Vy::Allocator::ICoreAllocator* allocator) : ICodec(allocator, 0) { Init(); }

ZlibInflate::~ZlibInflate() {
    if (mReady) End();
}

void ZlibInflate::Init(unsigned) {
    if (mReady) return;
    ClearCounts();
    mStream = NewStream(mAllocator, "qv::core::codec::ZlibInflate::mStream");
    if (mStream == nullptr) return;
    // A failed start leaves only the record to release. With mStream null again, a later End skips
    // inflateEnd.
    if (inflateInit(mStream) != Z_OK) {
        mAllocator->Free(mStream);
        mStream = nullptr;
        return;
    }
    mReady = true;
}

void ZlibInflate::End() {
    if (mStream != nullptr) {
        inflateEnd(mStream);
        mAllocator->Free(mStream);
        mStream = nullptr;
    }
    mReady = false;
}

ICodec::Status ZlibInflate::Exec(unsigned flags) {
    QV_ASSERT_MSG(mReady, "Error - codec not initialized - called Init first\n");
    if (!mReady) return STATUS_ERROR;
    return RunStep<inflate>(mStream, mInput, mInputBytesAvailable, mOutput, mOutputBytesAvailable, mTotalOut,
                            flags);
}

}  // namespace qv::core::codec
