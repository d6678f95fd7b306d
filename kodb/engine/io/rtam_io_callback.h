// A database stream over a memory buffer: the caller's buffer, or for a
// save one that Open allocates through the engine memory manager and that
// its owner releases with FreeBuffer once done with the bytes.
#pragma once

#include "kodb/engine/io/io_callback.h"

namespace Vy::Kodb {

class RtamIoCallback final : public IOCallback {
  public:
    enum Mode { INPUT = 0, OUTPUT = 1 };

    explicit RtamIoCallback(Mode mode);
    RtamIoCallback(Mode mode, const void* buffer, unsigned size);

    KDbError Open(unsigned maxSize, bool read) override;
    KDbError Close() override;
    KDbError Read(void* buffer, unsigned size, unsigned* done) override;
    KDbError Write(void* buffer, unsigned size, unsigned* done) override;
    KDbError Seek(int delta) override;
    unsigned GetPaddingSize(unsigned dataSize) override;

    uint8_t* GetBuffer() const { return mBuffer; }
    unsigned GetBufferSize() const { return mBufferSize; }
    static void FreeBuffer(void* buffer, unsigned size);

  private:
    uint8_t* mBuffer = nullptr;
    unsigned mBufferSize = 0;
    unsigned mPosition = 0;  // offset from mBuffer
    Mode mMode;
};

}  // namespace Vy::Kodb
