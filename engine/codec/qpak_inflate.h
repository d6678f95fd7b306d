// The streaming Qpak decoder: any split of input and output across calls.
//
// Decoded bytes go into a ring window (16 KiB for level-1 streams, else
// 128 KiB) and are written out from there as output room allows, so every
// back-reference is copied from the window, never from the caller's output.
// When the first call brings the whole stream and room for all of it, the
// one-shot decoder writes straight into the output instead. Like the one-shot
// decoder it refuses references before the start of the data, counts past
// the declared size and a stop before it.
#pragma once

#include "engine/codec/codec.h"
#include "engine/codec/qpak_format.h"

namespace qv::core::codec {

class QpakInflate : public ICodec {
  public:
    explicit QpakInflate(Vy::Allocator::ICoreAllocator* allocator);
    ~QpakInflate() override;

    void Init(unsigned level) override;
    void End() override;
    // Flags are ignored. STATUS_OK asks for more input or output room;
    // STATUS_END and STATUS_ERROR stick until Init.
    Status Exec(unsigned flags) override;

  private:
    enum State { kHeader, kCommand, kLiterals, kMatch, kDrain, kDone, kFailed };

    bool TryWholeStream();
    // Collects bytes of a field into the accumulator; true once it holds `need`.
    bool Gather(uint32_t need);
    bool StartStream();
    bool StartCommand(const uint8_t* bytes);
    void CopyLiterals();
    void CopyMatch();
    // Writes pending window bytes to the output as room allows.
    void Flush();
    // Contiguous window bytes that may be written at the write position now.
    uint32_t WindowRoom() const;
    void Advance(uint32_t n);
    Status Fail();

    State mState = kHeader;
    uint8_t mAccumulator[10] = {};  // header (up to 10 bytes) or one command (up to 4)
    uint32_t mAccumulated = 0;
    uint32_t mDecompressedSize = 0;
    uint32_t mLiteralCount = 0;     // literals of the current command still to copy
    uint32_t mMatchCount = 0;       // match bytes of the current command still to copy
    uint32_t mMatchOffset = 0;
    bool mStopAfterLiterals = false;

    uint8_t* mWindow = nullptr;     // allocated when the header is read
    uint32_t mWindowSize = 0;
    uint32_t mWritePos = 0;         // next window byte to decode into
    uint32_t mPending = 0;          // decoded bytes not yet written out, ending at mWritePos
    uint64_t mDecoded = 0;
};

}  // namespace qv::core::codec
