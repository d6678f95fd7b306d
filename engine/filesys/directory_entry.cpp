// Directory enumeration: builds the search text for the directory's device
// (or for each search location) and walks the driver's find calls.
#include "engine/filesys/directory_entry.h"

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/filesys/search_locations.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::filesys {

// Builds a search text, hands it to a driver's FindFirst and keeps the returned handle together
// with the driver that made it, because FindNext and FindClose must go to that same driver. A
// directory of the default device is tried at one search location after another until a find
// succeeds; a directory of another device goes straight to that device's driver. After a
// successful open the first entry is already current, so callers read it before they call Next.
// Reopening closes the previous enumeration first.
DirectoryEntry::DirectoryEntry(const char* directory, const char* pattern) { OpenDirectory(directory, pattern); }

bool DirectoryEntry::OpenDirectory(const char* directory, const char* pattern) {
    CloseDirectory();
    if (directory == nullptr || stdc::StringCompare(directory, ".") == 0) directory = "";
    directory = SkipCurrentDirectoryMark(directory);
    if (pattern == nullptr) pattern = "*";
    Manager* manager = Manager::PeekInstance();
    Device* device = Device::GetInstance(directory);
    if (manager == nullptr || device == nullptr) return false;

    char search[kMaxPathLength];
    void* find = nullptr;
    DeviceDriver* driver = nullptr;
    if (device == manager->GetDefaultDevice()) {
        // The loop ends at the first successful find, before the buffer is rebuilt, so search
        // still holds the text that matched.
        for (SearchLocationIterator it(*manager); find == nullptr && it.Next();) {
            PathBuilder builder(search, sizeof(search));
            const char* location = it.GetLocation();
            if (directory[0] == '\0') {
                builder.Append(location).Append('/').Append(pattern);
            } else if (IsSeparator(directory[0]) && IsSeparator(directory[1])) {
                builder.Append(directory).Append('/').Append(pattern);
            } else if (IsSeparator(directory[0])) {
                builder.Append(location, DevicePrefixLength(location)).Append(directory).Append('/').Append(pattern);
            } else {
                builder.Append(location).Append('/').Append(directory).Append('/').Append(pattern);
            }
            if (!builder.Ok()) continue;
            driver = it.GetDevice()->GetDriver();
            find = driver->FindFirst(search, &mFindData);
        }
    } else {
        PathBuilder builder(search, sizeof(search));
        builder.Append(directory);
        const size_t length = builder.Length();
        if (length == 0 || !IsSeparator(directory[length - 1])) builder.Append('/');
        if (builder.Append(pattern).Ok()) {
            driver = device->GetDriver();
            find = driver->FindFirst(search, &mFindData);
        }
    }
    if (find == nullptr) return false;

    mValid = true;
    mpDriver = driver;
    mpFindHandle = find;
    size_t cut = stdc::StringLength(search);
    while (cut > 0 && !IsSeparator(search[cut - 1])) --cut;
    PathBuilder(mDirectory, sizeof(mDirectory)).Append(search, cut);
    return true;
}

bool DirectoryEntry::Next() {
    if (mpFindHandle == nullptr) return false;
    // At the end of the listing only mValid falls; the find handle stays open until
    // CloseDirectory.
    mValid = mpDriver->FindNext(mpFindHandle, &mFindData);
    return mValid;
}

void DirectoryEntry::CloseDirectory() {
    if (mpFindHandle != nullptr) mpDriver->FindClose(mpFindHandle);
    mpFindHandle = nullptr;
    mpDriver = nullptr;
    mValid = false;
}

const char* DirectoryEntry::GetPath(char* pathBuffer, size_t bufferSize) const {
    QV_ASSERT_MSG(pathBuffer != nullptr, "pathBuffer cannot be NULL");
    if (pathBuffer == nullptr || !mValid) return nullptr;
    PathBuilder builder(pathBuffer, bufferSize);
    // When the name does not fit, the caller's buffer may already hold the directory part.
    if (!builder.Append(mDirectory).Append(mFindData.mName).Ok()) return nullptr;
    return pathBuffer;
}

}  // namespace qv::core::filesys
