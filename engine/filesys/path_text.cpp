// Path texts: prefixes, qualification against the current directory, and the
// mapping of drive paths onto host paths that confines them to the drive.
#include "engine/filesys/path_text.h"

#include "engine/filesys/filesys_types.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::filesys {

// Assembles path texts in caller-supplied buffers and resolves them against a current directory or
// a drive's root. PathBuilder carries the failure state: once a piece does not fit, later appends
// do nothing, so callers can chain them and test Ok once at the end. QualifyPath only joins texts,
// while MapDrivePath also interprets "." and ".." part by part.
PathBuilder& PathBuilder::Append(const char* text, size_t count) {
    if (!mOk) return *this;
    if (mLength + count >= mSize) {
        mOk = false;
        return *this;
    }
    for (size_t i = 0; i < count; ++i) mpBuffer[mLength + i] = text[i];
    mLength += count;
    mpBuffer[mLength] = '\0';
    return *this;
}

PathBuilder& PathBuilder::Append(const char* text) {
    size_t count = 0;
    while (text[count] != '\0') ++count;
    return Append(text, count);
}

// The count includes the colon: "C:/data" gives 2, "big:ui.big" gives 4, and a path without a
// colon gives 0.
size_t DevicePrefixLength(const char* path) {
    if (path == nullptr) return 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == ':') return i + 1;
    return 0;
}

const char* SkipCurrentDirectoryMark(const char* path) {
    if (path != nullptr && path[0] == '.' && IsSeparator(path[1])) return path + 2;
    return path;
}

bool QualifyPath(const char* path, const char* currentDirectory, char* out, size_t outSize) {
    PathBuilder builder(out, outSize);
    if (DevicePrefixLength(path) != 0) return builder.Append(path).Ok();
    path = SkipCurrentDirectoryMark(path);
    // A rooted path takes just the device: with current directory "C:/data", "/x" becomes "C:/x",
    // whereas "x" becomes "C:/data/x".
    if (IsSeparator(path[0])) {
        const size_t prefix = DevicePrefixLength(currentDirectory);
        builder.Append(currentDirectory, prefix);
    } else {
        builder.Append(currentDirectory);
        const size_t length = builder.Length();
        if (length == 0 || !IsSeparator(currentDirectory[length - 1])) builder.Append('/');
    }
    return builder.Append(path).Ok();
}

bool MapDrivePath(const char* driveName, const char* root, const char* path, char* out, size_t outSize) {
    if (driveName == nullptr || root == nullptr || path == nullptr || out == nullptr || outSize == 0)
        return false;
    const size_t prefix = DevicePrefixLength(path);
    if (prefix != 0) {
        const size_t nameLength = stdc::StringLength(driveName);
        if (prefix != nameLength || stdc::StringnNoCaseCompare(path, driveName, static_cast<uint32_t>(prefix)) != 0)
            return false;
        path += prefix;
    }
    // Network shares have no host here; after a drive prefix a doubled
    // separator is only a doubled separator.
    if (prefix == 0 && IsSeparator(path[0]) && IsSeparator(path[1])) return false;
    // Adding the prefix back measures the path as the caller gave it, so at most 259 characters
    // pass.
    if (stdc::StringLength(path) + prefix >= kMaxDriverPathLength) return false;

    PathBuilder builder(out, outSize);
    // Trailing slashes of the root are dropped because each part brings its own; the root "/"
    // becomes empty.
    size_t rootLength = stdc::StringLength(root);
    while (rootLength > 0 && root[rootLength - 1] == '/') --rootLength;
    builder.Append(root, rootLength);
    const size_t base = builder.Length();  // ".." never cuts below this
    const char* part = path;
    for (;;) {
        while (IsSeparator(*part)) ++part;
        size_t length = 0;
        while (part[length] != '\0' && !IsSeparator(part[length])) ++length;
        if (length == 0) break;
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            if (builder.Length() == base) return false;  // would leave the drive
            // Each part above base was appended with a leading '/', so this search ends there at
            // the latest: for root "/", "a/../b" grows to "/a", is cut back to empty and ends as
            // "/b".
            size_t cut = builder.Length();
            while (out[cut - 1] != '/') --cut;
            builder.Truncate(cut - 1);
        } else if (!(length == 1 && part[0] == '.')) {
            builder.Append('/').Append(part, length);
        }
        part += length;
    }
    // An empty result means the drive's root itself, as for "C:/" with root "/".
    if (builder.Length() == 0) builder.Append('/');
    return builder.Ok();
}

}  // namespace qv::core::filesys
