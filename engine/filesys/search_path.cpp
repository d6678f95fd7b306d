// The search path and the current directory of the manager.
//
// The search path text lives in one buffer of mMaxSearchPathLength bytes,
// split in place at its ';' into at most mMaxSearchLocations locations.
#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::filesys {
namespace {

// A temporary text from the file-system allocator.
class TempText {
  public:
    // The allocation can fail, so the users below test Get() for null before they write. The text
    // starts out uninitialised.
    explicit TempText(size_t size) : mSize(size), mpText(static_cast<char*>(Manager::Allocate(size))) {}
    ~TempText() { Manager::Free(mpText); }
    TempText(const TempText&) = delete;
    TempText& operator=(const TempText&) = delete;
    char* Get() const { return mpText; }
    size_t Size() const { return mSize; }

  private:
    size_t mSize;
    char* mpText;
};

}  // namespace

// Replaces the whole search path. The checks that return false come before the buffer is touched,
// so a failed call leaves the previous locations in force. AddSearchLocation and
// RemoveSearchLocation build a full new text and end here.
bool Manager::SetSearchPath(const char* text) {
    QV_ASSERT(text != nullptr);
    if (text == nullptr) return false;
    const size_t length = stdc::StringLength(text);
    QV_ASSERT_MSG(length < mMaxSearchPathLength - 1,
                  "search path is too long for buffer.  Increase buffer size (filesys::Options.mMaxSearchPathLength)");
    // With mMaxSearchPathLength at 256, the longest accepted text has 254 characters.
    if (length >= mMaxSearchPathLength - 1) return false;

    // The text may be one of our own locations: copy it before clearing.
    TempText copy(length + 1);
    if (copy.Get() == nullptr) return false;
    stdc::StringCopy(copy.Get(), text);
    stdc::StringCopy(mpSearchPath, copy.Get());
    mNumSearchLocations = 0;

    char* location = mpSearchPath;
    [[maybe_unused]] bool tooMany = false;
    // Each pass ends one location with a terminator inside mpSearchPath and enters it in the
    // table. "d:/a/;;d:/b" gives "d:/a", an empty piece that is skipped, and "d:/b".
    while (location != nullptr) {
        char* separator = location;
        while (*separator != '\0' && *separator != ';') ++separator;
        // Must be worked out before the ';' is overwritten below; afterwards the separator reads
        // as the end of the text and the remaining locations would be lost.
        char* next = *separator == ';' ? separator + 1 : nullptr;
        *separator = '\0';
        // One trailing directory separator is dropped.
        if (separator > location && IsSeparator(separator[-1])) separator[-1] = '\0';
        if (location[0] != '\0') {
            const size_t prefix = DevicePrefixLength(location);
            // A location without a device prefix is filed under the default device.
            // SearchLocationIterator::Next later serves such an entry only if it starts with two
            // backslashes.
            Device* device = prefix != 0 ? FindDevice(location, prefix) : mpDefaultDevice;
            QV_ASSERT_MSG(device != nullptr,
                          "Error - qv::core::filesys::Manager::SetSearchPath - The first location in the search path "
                          "must use a device name.  It cannot be a relative path.");
            if (device != nullptr) {
                if (mNumSearchLocations < mMaxSearchLocations) {
                    // Points into mpSearchPath and owns nothing, so the entry holds only until the
                    // next SetSearchPath rewrites that buffer.
                    mpSearchPathInfo[mNumSearchLocations].mpText = location;
                    mpSearchPathInfo[mNumSearchLocations].mDevice = device;
                    ++mNumSearchLocations;
                } else {
                    tooMany = true;
                }
            }
        }
        location = next;
    }
    // The first locations are kept.
    QV_ASSERT_MSG(!tooMany,
                  "too many search locations.  Increase number of allocated search locatations "
                  "(filesys::Options.mMaxSearchLocations)");
    return true;
}

// Rebuilds the text from the table, because splitting has replaced each ';' in mpSearchPath.
// Pieces that SetSearchPath skipped and the trailing separators it dropped do not come back.
bool Manager::JoinLocations(char* out, size_t outSize) const {
    PathBuilder builder(out, outSize);
    for (uint32_t i = 0; i < mNumSearchLocations; ++i) {
        if (i != 0) builder.Append(';');
        builder.Append(mpSearchPathInfo[i].mpText);
    }
    return builder.Ok();
}

// The joined text is parsed afresh, so `location` may itself hold several locations separated by
// ';'. When the table is already full, adding at the front pushes out the last entry, while adding
// at the back leaves the new one out.
bool Manager::AddSearchLocation(const char* location, bool atFront) {
    QV_ASSERT(location != nullptr);
    if (location == nullptr) return false;
    // The existing locations joined are shorter than mMaxSearchPathLength; the 2 covers the extra
    // ';' and the terminator.
    TempText joined(mMaxSearchPathLength + stdc::StringLength(location) + 2);
    if (joined.Get() == nullptr) return false;
    char* text = joined.Get();
    if (atFront) {
        PathBuilder builder(text, joined.Size());
        builder.Append(location);
        if (mNumSearchLocations != 0) builder.Append(';');
        if (!builder.Ok() || !JoinLocations(text + builder.Length(), joined.Size() - builder.Length()))
            return false;
    } else {
        if (!JoinLocations(text, joined.Size())) return false;
        // The second builder starts on the terminator of the joined text and so continues it.
        const size_t used = stdc::StringLength(text);
        PathBuilder builder(text + used, joined.Size() - used);
        if (mNumSearchLocations != 0) builder.Append(';');
        if (!builder.Append(location).Ok()) return false;
    }
    return SetSearchPath(joined.Get());
}

// Removes the first entry whose stored text matches; a duplicate further on stays. Stored
// locations have lost one trailing separator, so "d:/a/" does not find an entry kept as "d:/a".
bool Manager::RemoveSearchLocation(const char* location) {
    QV_ASSERT(location != nullptr);
    if (location == nullptr) return false;
    [[maybe_unused]] const size_t length = stdc::StringLength(location);
    QV_ASSERT_MSG(length == 0 || !IsSeparator(location[length - 1]), "Do not put a trailing dirsep character on the path");
    // The count itself means "not found", as no valid index can equal it.
    uint32_t found = mNumSearchLocations;
    for (uint32_t i = 0; i < mNumSearchLocations && found == mNumSearchLocations; ++i)
        if (stdc::StringCompare(mpSearchPathInfo[i].mpText, location) == 0) found = i;
    if (found == mNumSearchLocations) return false;

    TempText joined(mMaxSearchPathLength);
    if (joined.Get() == nullptr) return false;
    PathBuilder builder(joined.Get(), joined.Size());
    bool first = true;
    for (uint32_t i = 0; i < mNumSearchLocations; ++i) {
        if (i == found) continue;
        // Tests `first` and not i, since entry 0 may be the one left out: removing A from A;B;C
        // must give "B;C", not ";B;C".
        if (!first) builder.Append(';');
        builder.Append(mpSearchPathInfo[i].mpText);
        first = false;
    }
    if (!builder.Ok()) return false;
    return SetSearchPath(joined.Get());
}

bool Manager::SetCWD(const char* path) {
    QV_ASSERT(path != nullptr);
    if (path == nullptr) return false;
    const size_t prefix = DevicePrefixLength(path);
    QV_ASSERT_MSG(prefix != 0, "The path must include a device specifier");
    if (prefix == 0) return false;
    if (stdc::StringLength(path) >= sizeof(mCurrentDirectory)) return false;
    // The directory must exist: its own directory lists it as a directory.
    Device* device = FindDevice(path, prefix);
    bool exists = device != nullptr;
    if (exists) {
        size_t end = stdc::StringLength(path);
        while (end > prefix && IsSeparator(path[end - 1])) --end;
        // Without its trailing separators the path names the directory's own entry: "d:/a/" is
        // looked up as "d:/a". A bare device root has nothing left after the prefix and is not
        // looked up.
        if (end > prefix) {
            char search[kMaxDriverPathLength];
            PathBuilder builder(search, sizeof(search));
            builder.Append(path, end);
            DeviceDriver::FindData findData;
            void* find = builder.Ok() ? device->GetDriver()->FindFirst(search, &findData) : nullptr;
            exists = find != nullptr && (findData.mAttributes & DeviceDriver::FindData::kAttributeDirectory) != 0;
            if (find != nullptr) device->GetDriver()->FindClose(find);
        }
    }
    QV_ASSERT_MSG(exists, "The directory does not exist");
    stdc::StringCopy(mCurrentDirectory, path);
    return true;
}

}  // namespace qv::core::filesys
