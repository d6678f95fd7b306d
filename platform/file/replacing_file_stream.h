// A stdio stream that replaces a file only once it is written whole: the
// bytes go to "<path>.tmp" through the host file calls, and Commit flushes
// that file to the disk and renames it over `path`. Any failed write, flush
// or rename removes the temporary file, so the old file stays as it was.
// The stream can seek, for writers that fill in a header at the end.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace platform {

// The end of every replacing save: the written temporary file `file` (a
// descriptor of OpenNativeFile) is flushed to the disk, closed and renamed
// over `path`, and the directory is synced. `ok` says whether everything
// before went well; the file is closed in any case. False, with the
// temporary file removed, when any step failed.
bool CommitReplacing(bool ok, int file, const char* temporary, const char* path);

class ReplacingFileStream {
  public:
    ReplacingFileStream() = default;
    ~ReplacingFileStream() { Abandon(); }
    ReplacingFileStream(const ReplacingFileStream&) = delete;
    ReplacingFileStream& operator=(const ReplacingFileStream&) = delete;

    // False when the temporary file cannot be made.
    bool Open(const char* path);
    // The stream to write; null unless open.
    FILE* Get() const { return mStream; }
    // True when every byte reached the disk and the file took its name.
    // Commit and Abandon let go of all the stream's memory.
    bool Commit();
    // Closes and removes the temporary file; the old file is untouched.
    void Abandon();

  private:
    static ssize_t WriteThrough(void* cookie, const char* buffer, size_t size);
    static int SeekThrough(void* cookie, off64_t* offset, int whence);
    bool CloseStream();
    void ReleasePaths();

    FILE* mStream = nullptr;
    int mFile = -1;
    bool mFailed = false;
    std::string mPath;
    std::string mTemporary;
};

}  // namespace platform
