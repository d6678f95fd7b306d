// Synchronous file streams for code outside the asynchronous file system
// (image library, font renderer, host). Seek origins are numbered current,
// start, end.
#pragma once

#include <cstdint>

namespace qv::core::filesys {

class IFileStream {
  public:
    enum SeekOrigin : int { kSeekCurrent = 0, kSeekBegin = 1, kSeekEnd = 2 };

    virtual ~IFileStream() = default;
    virtual uint64_t Read(void* buffer, unsigned size) = 0;
    virtual uint64_t Write(const void* buffer, unsigned size) = 0;
    virtual uint64_t Tell() = 0;
    // 0 on success, -1 on failure or an unknown origin.
    virtual int Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Size() = 0;
};

// A host file. Paths are drive paths ("C:/dir/x") or host paths ("/dir/x",
// or relative to the process's directory).
class DefaultFileStream : public IFileStream {
  public:
    static constexpr int NULL_HANDLE = -1;

    DefaultFileStream() = default;
    ~DefaultFileStream() override { Close(); }
    DefaultFileStream(const DefaultFileStream&) = delete;
    DefaultFileStream& operator=(const DefaultFileStream&) = delete;

    // Open flags as for AsyncOp::Open. 0 on success, -1 when the file
    // cannot be opened.
    int Open(const char* path, uint32_t openFlags);
    void Close();
    bool IsOpen() const { return mFileHandle != NULL_HANDLE; }

    // The count transferred; a failure transfers 0.
    uint64_t Read(void* buffer, unsigned size) override;
    uint64_t Write(const void* buffer, unsigned size) override;
    uint64_t Tell() override;
    int Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Size() override;

  private:
    int mFileHandle = NULL_HANDLE;
};

}  // namespace qv::core::filesys
