// A database stream over a file of the engine file system. Each transfer is
// one asynchronous operation waited for on the calling thread. A stream for
// writing always creates a new file: where a file of that name exists the
// open fails and the file is left as it is. The bytes go to "<name>.tmp",
// flushed to the storage and renamed to the name by a Close after which
// every write moved all its bytes; otherwise Close removes it and fails.
#pragma once

#include <cstdint>

#include "kodb/engine/io/io_callback.h"

namespace qv::core::filesys {
struct Handle;
}

namespace Vy::Kodb {

class ExtIoCallback final : public IOCallback {
  public:
    static constexpr int kMaxPath = 260;

    ExtIoCallback() = default;

    KDbError Open(unsigned maxSize, bool read) override;
    KDbError Close() override;
    KDbError Read(void* buffer, unsigned size, unsigned* done) override;
    KDbError Write(void* buffer, unsigned size, unsigned* done) override;
    KDbError Seek(int delta) override;
    unsigned GetPaddingSize(unsigned dataSize) override;

    // Keeps at most kMaxPath - 1 characters.
    void SetFileName(const char* path);
    const char* GetFileName() const { return mPath; }
    void SetBaseOffset(uint64_t offset) { mBaseOffset = offset; }
    uint64_t GetBaseOffset() const { return mBaseOffset; }

    // Turns '/' into '\\' in place and splits at the last backslash:
    // directory gets everything up to and including it, fileName the rest.
    static void GetDirectoryPath(char* source, char* directory, char* fileName);

  private:
    bool TemporaryPath(char* out) const;

    uint64_t mBaseOffset = 0;
    uint64_t mPosition = 0;
    qv::core::filesys::Handle* mHandle = nullptr;
    bool mWriting = false;
    bool mWriteFailed = false;
    char mPath[kMaxPath] = {};
    char mTemporary[kMaxPath + 4] = {};
};

}  // namespace Vy::Kodb
