// The bit reader of the Layer III core: a 32-bit window with the next bit in
// bit 31, refilled a byte at a time. Reads are bounded by an end pointer:
// bytes past it read as zero, so damaged data can never make the reader
// leave its buffer (the position still advances, so lengths stay counted).
#pragma once

#include <cstdint>

namespace qv::audio::core::layer3 {

class BitReader {
  public:
    // cursor, start and the next-frame pointer all become data.
    void SetBuffer(const uint8_t* data, const uint8_t* end) {
        mCursor = mStart = data;
        mEnd = end;
        mWindow = 0;
        mCount = 0;
    }
    // n is 1 to 25.
    uint32_t GetBits(int n) {
        while (mCount < n) AppendByte();
        const uint32_t v = mWindow >> (32 - n);
        mWindow <<= n;
        mCount -= n;
        return v;
    }
    uint32_t GetBitsOrZero(int n) { return n == 0 ? 0 : GetBits(n); }
    void Refill24() {
        while (mCount < 24) AppendByte();
    }
    // Appends bytes while at most 24 bits are buffered and the next byte
    // starts before `limit` (a position in bits from the start).
    void RefillBefore(int32_t limit) {
        while (mCount <= 24 && (mCursor - mStart) * 8 < limit) AppendByte();
    }
    // The top n bits of the window without consuming them (n <= count).
    uint32_t Peek(int n) const { return mWindow >> (32 - n); }
    void Skip(int n) {
        if (n <= mCount) {
            mWindow <<= n;
            mCount -= n;
            return;
        }
        n -= mCount;
        mWindow = 0;
        mCount = 0;
        mCursor += n / 8;
        if (n % 8) GetBits(n % 8);
    }
    int32_t BitPosition() const { return int32_t((mCursor - mStart) * 8) - mCount; }
    void RewindBits(int n) {
        int32_t count = mCount + n;
        int32_t back = count / 8;
        if (back > mCursor - mStart) back = int32_t(mCursor - mStart);
        mCursor -= back;
        mCount = count % 8;
        mWindow = mCount ? uint32_t(ByteAt(mCursor - 1)) << (32 - mCount) : 0;
    }
    void AlignToByte() {
        if (const int r = BitPosition() % 8) GetBits(8 - r);
    }
    int Count() const { return mCount; }
    uint32_t& Window() { return mWindow; }
    int& CountRef() { return mCount; }
    const uint8_t* Cursor() const { return mCursor; }
    const uint8_t* Start() const { return mStart; }
    const uint8_t* End() const { return mEnd; }

  private:
    uint8_t ByteAt(const uint8_t* p) const { return p >= mStart && p < mEnd ? *p : 0; }
    void AppendByte() {
        mWindow |= uint32_t(ByteAt(mCursor)) << (24 - mCount);
        ++mCursor;
        mCount += 8;
    }

    const uint8_t* mCursor = nullptr;
    const uint8_t* mStart = nullptr;
    const uint8_t* mEnd = nullptr;
    uint32_t mWindow = 0;
    int32_t mCount = 0;
};

}  // namespace qv::audio::core::layer3
