// The streaming Qpak decoder's state machine. Each state resumes exactly
// where the input or the output ran out on the previous call.
#include "engine/codec/qpak_inflate.h"

#include <algorithm>
#include <cstring>

#include "engine/codec/qpak_buffer.h"
#include "engine/core/debug/assert.h"

namespace qv::core::codec {

QpakInflate::QpakInflate(Vy::Allocator::ICoreAllocator* allocator) : ICodec(allocator, 0) { Init(0); }

QpakInflate::~QpakInflate() { End(); }

// Does nothing while the codec is ready, so a new stream takes End first and then Init. No window
// is held at this point; StartStream allocates one once the header has given its size.
void QpakInflate::Init(unsigned) {
    if (mReady) return;
    ClearCounts();
    mState = kHeader;
    mAccumulated = 0;
    mDecompressedSize = 0;
    mLiteralCount = mMatchCount = mMatchOffset = 0;
    mStopAfterLiterals = false;
    mWritePos = mPending = 0;
    mDecoded = 0;
    mReady = true;
}

void QpakInflate::End() {
    if (mWindow != nullptr) mAllocator->Free(mWindow, mWindowSize);
    mWindow = nullptr;
    mWindowSize = 0;
    mReady = false;
}

ICodec::Status QpakInflate::Fail() {
    mState = kFailed;
    return STATUS_ERROR;
}

ICodec::Status QpakInflate::Exec(unsigned) {
    QV_ASSERT_MSG(mReady, "Error - codec not initialized - called Init first");
    if (!mReady) return STATUS_ERROR;
    if (mState == kDone) return STATUS_END;
    if (mState == kFailed) return STATUS_ERROR;
    // Tried only before any byte has been consumed. The shortest header takes 5 bytes, 2 for the
    // word and 3 for the size, so more than 5 means at least one byte beyond it.
    if (mState == kHeader && mAccumulated == 0 && mInputBytesAvailable > 5 && TryWholeStream()) {
        mState = kDone;
        return STATUS_END;
    }

    for (;;) {
        switch (mState) {
            case kHeader:
                if (!Gather(2)) return STATUS_OK;
                if (!qpak::IsHeaderWord(qpak::ReadBigEndian(mAccumulator, 2))) return Fail();
                // The count runs from the start of the header, so the word already gathered is
                // included: 0x10FB asks for 5 bytes, 0x91FB for 2 + 2 * 4 = 10, which just fills
                // the accumulator.
                if (!Gather(qpak::HeaderBytes(qpak::ReadBigEndian(mAccumulator, 2)))) return STATUS_OK;
                if (!StartStream()) return Fail();
                break;
            case kCommand:
                // No command is longer than 4 bytes, so it is complete here whatever its first
                // byte. A command already partly in the accumulator has to be finished there.
                if (mAccumulated == 0 && mInputBytesAvailable >= 4) {
                    // The whole command is at hand: no need to collect it.
                    const uint32_t bytes = qpak::CommandBytes(*mInput);
                    const uint8_t* command = mInput;
                    mInput += bytes;
                    mInputBytesAvailable -= bytes;
                    if (!StartCommand(command)) return Fail();
                    break;
                }
                if (!Gather(1) || !Gather(qpak::CommandBytes(mAccumulator[0]))) {
                    // Hands over what is decoded so far, so that it is not held back until more
                    // input arrives.
                    Flush();
                    return STATUS_OK;
                }
                mAccumulated = 0;
                if (!StartCommand(mAccumulator)) return Fail();
                break;
            case kLiterals:
                CopyLiterals();
                if (mLiteralCount > 0) {
                    Flush();
                    // Literals left over mean that input or window room ran out. Flush may have
                    // made room, so the loop goes on unless one of the two is still lacking.
                    if (mInputBytesAvailable == 0 || WindowRoom() == 0) return STATUS_OK;
                    break;
                }
                // Reaching the declared size ends the stream by itself; no stop command is needed
                // then.
                if (mStopAfterLiterals) mState = kDrain;
                else mState = mMatchCount > 0 ? kMatch : (mDecoded == mDecompressedSize ? kDrain : kCommand);
                break;
            case kMatch:
                CopyMatch();
                if (mMatchCount > 0) {
                    Flush();
                    // A match needs no input, so a window that Flush could not relieve is the only
                    // reason to wait.
                    if (WindowRoom() == 0) return STATUS_OK;
                    break;
                }
                mState = mDecoded == mDecompressedSize ? kDrain : kCommand;
                break;
            case kDrain:
                Flush();
                if (mPending > 0) return STATUS_OK;
                mState = kDone;
                return STATUS_END;
            case kDone:
                return STATUS_END;
            case kFailed:
                return STATUS_ERROR;
        }
    }
}

bool QpakInflate::TryWholeStream() {
    qpak::Header header;
    if (!qpak::ReadHeader(mInput, mInputBytesAvailable, &header)) return false;
    if (header.decompressedSize == 0 || mOutputBytesAvailable < header.decompressedSize) return false;
    // Anything short of a complete stream is left to the state machine, which
    // starts again from the same untouched input.
    const int64_t size =
        QpakBuffer::DecodeStream(mOutput, header.decompressedSize, mInput, mInputBytesAvailable, nullptr);
    if (size != header.decompressedSize) return false;
    mOutput += size;
    mOutputBytesAvailable -= static_cast<uint32_t>(size);
    mTotalOut += static_cast<uint64_t>(size);
    return true;
}

bool QpakInflate::Gather(uint32_t need) {
    while (mAccumulated < need && mInputBytesAvailable > 0) {
        mAccumulator[mAccumulated++] = *mInput++;
        --mInputBytesAvailable;
    }
    return mAccumulated >= need;
}

bool QpakInflate::StartStream() {
    qpak::Header header;
    if (!qpak::ReadHeader(mAccumulator, mAccumulated, &header)) return false;
    mAccumulated = 0;
    mDecompressedSize = header.decompressedSize;
    mWindowSize = header.windowSize;
    mWindow = static_cast<uint8_t*>(
        mAllocator->Alloc(mWindowSize, "qv::core::codec::QpakInflate::Decompress::mRefWindowBase", 0));
    if (mWindow == nullptr) {
        mWindowSize = 0;
        return false;
    }
    mState = mDecompressedSize == 0 ? kDrain : kCommand;
    return true;
}

// Checks the whole command before any byte of it is copied, so the copy loops need no test against
// the declared size.
bool QpakInflate::StartCommand(const uint8_t* bytes) {
    const qpak::Command cmd = qpak::DecodeCommand(bytes);
    const uint64_t left = mDecompressedSize - mDecoded;
    if (static_cast<uint64_t>(cmd.literals) + cmd.matchLength > left) return false;
    if (cmd.stop && cmd.literals != left) return false;
    // Offsets count back from the end of this command's literals. With nothing decoded, the bytes
    // 03 02 give 3 literals and a match of 3 at offset 3, which passes; 03 03 gives offset 4 and
    // is refused.
    if (cmd.matchLength > 0 && (cmd.offset > mDecoded + cmd.literals || cmd.offset > mWindowSize)) return false;
    mLiteralCount = cmd.literals;
    mMatchCount = cmd.matchLength;
    mMatchOffset = cmd.offset;
    mStopAfterLiterals = cmd.stop;
    mState = kLiterals;
    return true;
}

// The first limit protects bytes not yet written out, the second stops at the end of the ring.
// With a window of 16384, write position 16000 and 100 pending, the result is min(16284, 384) =
// 384.
uint32_t QpakInflate::WindowRoom() const {
    return std::min(mWindowSize - mPending, mWindowSize - mWritePos);
}

void QpakInflate::Advance(uint32_t n) {
    mWritePos += n;
    // Callers stay within WindowRoom, so the position can land on the end but not pass it.
    if (mWritePos == mWindowSize) mWritePos = 0;
    mPending += n;
    mDecoded += n;
}

void QpakInflate::CopyLiterals() {
    for (;;) {
        const uint32_t n = std::min({mLiteralCount, mInputBytesAvailable, WindowRoom()});
        if (n == 0) return;
        std::memcpy(mWindow + mWritePos, mInput, n);
        mInput += n;
        mInputBytesAvailable -= n;
        mLiteralCount -= n;
        Advance(n);
    }
}

void QpakInflate::CopyMatch() {
    for (;;) {
        uint32_t n = std::min(mMatchCount, WindowRoom());
        if (n == 0) return;
        // Sources before the window start wrap to its end.
        const uint32_t from = (mWritePos + mWindowSize - mMatchOffset) % mWindowSize;
        // With a window of 16384, write position 10 and offset 20, the source starts at 16374, so
        // this round copies at most 10 bytes and the next goes on from 0.
        n = std::min(n, mWindowSize - from);
        // A source cut at the end of the window is never longer than the offset, so the byte loop
        // below only sees sources directly behind the write position.
        if (mMatchOffset >= n) {
            // A wrapped source may lie just ahead of the write position; a
            // forward move reads each byte before it is overwritten.
            std::memmove(mWindow + mWritePos, mWindow + from, n);
        } else {
            // Overlapping: the pattern repeats byte by byte.
            for (uint32_t i = 0; i < n; ++i) mWindow[mWritePos + i] = mWindow[from + i];
        }
        mMatchCount -= n;
        Advance(n);
    }
}

// Pending bytes that wrap take two rounds: with a window of 16384, write position 100 and 300
// pending, 200 bytes come from 16184 and then 100 from 0. Written bytes stay in the window as
// history for later matches.
void QpakInflate::Flush() {
    while (mPending > 0 && mOutputBytesAvailable > 0) {
        const uint32_t start = (mWritePos + mWindowSize - mPending) % mWindowSize;
        const uint32_t n = std::min({mPending, mOutputBytesAvailable, mWindowSize - start});
        std::memcpy(mOutput, mWindow + start, n);
        mOutput += n;
        mOutputBytesAvailable -= n;
        mTotalOut += n;
        mPending -= n;
    }
}

}  // namespace qv::core::codec
