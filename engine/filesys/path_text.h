// Path texts of the file system: device prefixes, fully qualified paths and
// the bounded builder every path is assembled in. Nothing here writes past
// the buffer it is given; a path that does not fit is refused (false).
#pragma once

#include <cstddef>

namespace qv::core::filesys {

// Appends to a fixed buffer and remembers whether everything fitted.
class PathBuilder {
  public:
    PathBuilder(char* buffer, size_t size) : mpBuffer(buffer), mSize(size) {
        if (mSize > 0) mpBuffer[0] = '\0';
        mOk = mSize > 0;
    }
    PathBuilder& Append(const char* text);
    PathBuilder& Append(const char* text, size_t count);
    PathBuilder& Append(char c) { return Append(&c, 1); }
    // Cuts the text back to `length` characters (no longer than it is).
    void Truncate(size_t length) {
        if (mOk && length < mLength) {
            mLength = length;
            mpBuffer[mLength] = '\0';
        }
    }
    bool Ok() const { return mOk; }
    size_t Length() const { return mLength; }

  private:
    char* mpBuffer;
    size_t mSize;
    size_t mLength = 0;
    bool mOk;
};

// The length of the device prefix including its colon ("C:" 2, "big:" 4),
// 0 when the path has no colon.
size_t DevicePrefixLength(const char* path);

// The path without a leading "./" or ".\".
const char* SkipCurrentDirectoryMark(const char* path);

// Builds the fully qualified form of `path` against the current directory:
// a path with a device is copied; "/x" goes to the root of the current
// directory's device; anything else is appended to the current directory.
bool QualifyPath(const char* path, const char* currentDirectory, char* out, size_t outSize);

// Maps a path of the drive `driveName` ("C:") to a host path under `root`
// ("" or "/" for the host's root). The drive's own prefix may be present,
// any other is refused; '/' and '\' both separate; "." parts are dropped and
// ".." parts climb, but never above the drive's root. Network paths (two
// leading separators), empty names and paths longer than the drive limit are
// refused.
bool MapDrivePath(const char* driveName, const char* root, const char* path, char* out, size_t outSize);

}  // namespace qv::core::filesys
