// The codec interface shared by the Qpak and zlib stream codecs.
//
// A codec does no input or output of its own: the caller points it at an
// input and an output buffer and calls Exec until it answers STATUS_END or
// STATUS_ERROR. Every codec takes its working memory (tables, windows, zlib
// state) from the allocator it was built with, and is used by one thread at
// a time.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"

namespace qv::core::codec {

class ICodec {
  public:
    enum Status : int {
        STATUS_OK = 0,     // more work: give more input or output room and call again
        STATUS_END = 1,    // the stream is complete
        STATUS_ERROR = 2,
    };
    enum Flags : unsigned { NO_FLUSH = 0, SYNC_FLUSH = 1, FINISH = 2 };
    enum Level : unsigned { DEFLATE_BEST_SPEED = 1, DEFLATE_BEST_SIZE = 9 };

    ICodec(Vy::Allocator::ICoreAllocator* allocator, unsigned level);
    virtual ~ICodec() = default;
    ICodec(const ICodec&) = delete;
    ICodec& operator=(const ICodec&) = delete;

    virtual void Init(unsigned level) = 0;
    virtual void End() = 0;
    virtual Status Exec(unsigned flags) = 0;

    void SetInput(const void* buffer, uint32_t size);
    void SetOutput(void* buffer, uint32_t size);
    uint32_t GetInputBytesAvailable() const { return mInputBytesAvailable; }
    uint32_t GetOutputBytesAvailable() const { return mOutputBytesAvailable; }
    uint64_t GetTotalOut() const { return mTotalOut; }
    bool IsReady() const { return mReady; }
    unsigned GetLevel() const { return mLevel; }
    // Starts a new stream with the stored level.
    void Reset();

  protected:
    // What every Init does first: counts, total and both pointers cleared.
    void ClearCounts();

    Vy::Allocator::ICoreAllocator* mAllocator;
    bool mReady = false;
    unsigned mLevel;
    uint32_t mInputBytesAvailable = 0;
    uint32_t mOutputBytesAvailable = 0;
    uint64_t mTotalOut = 0;
    const uint8_t* mInput = nullptr;
    uint8_t* mOutput = nullptr;
};

}  // namespace qv::core::codec
