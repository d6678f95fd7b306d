// The update description: parsing and path helpers.
#include "quib/productupdate/product_update_info.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/util/safe_string.h"
#include "quib/productupdate/deployment.h"
#include "quib/productupdate/patch_file.h"

namespace Quib {

// Turns the key and value description of an update into a checked list of files, and offers the
// path helpers that go with it. Parse reads numbered keys for each file and accepts the list as a
// whole or not at all: the file count stays 0 until the last entry has passed, and a refusal
// leaves its reason in m_strRefusal. Target names are relative; GetDirectory picks the base folder
// from the file type, using what SetDirectories stored. Parse leaves the directories and the
// version untouched.
void ProductUpdateInfoFile::Print(DebugClient& debug, const char* caption) const {
    debug.Print(1, "ProductUpdateInfo: [%s]", caption);
    debug.Print(1, "%24s: [%s]", "URL", url);
    debug.Print(1, "%24s: [%s]", "PatchFile", patchFile);
    debug.Print(1, "%24s: [%s]", "UnpackedFile", unpackedFile);
    debug.Print(1, "%24s: [%s]", "TargetFile", targetFile);
    debug.Print(1, "%24s: [0x%08X]=[%u]", "Download Checksum", downloadChecksum, downloadChecksum);
    debug.Print(1, "%24s: [0x%08X]=[%u]", "Patch Checksum", unpackedChecksum, unpackedChecksum);
    debug.Print(1, "%24s: [%d][%s]", "FileType", fileType, fileType == kContentInfo ? "ContentInfo" : "GameData");
    debug.Print(1, "%24s: [%d][%s]", "FileFormat", fileFormat, fileFormat == kRaw ? "Raw" : "BinPatch");
}

namespace {
// Both separators compare equal, so "Data\A.bin" matches "data/a.bin". The loop ends with the
// shorter name, and the last comparison then holds only if both ended, so a mere prefix does not
// match.
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a == '\\') ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(*a)));
        const char y = (*b == '\\') ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(*b)));
        if (x != y) return false;
    }
    return *a == *b;
}
}  // namespace

// The prefix is tested on the last path part, so it is reserved in every subfolder, while the
// version file's name is compared with the whole relative path.
bool ProductUpdateInfo::IsUpdateOwnName(const char* target) {
    if (target == nullptr) return false;
    char name[ProductUpdateInfoFile::kPathSize];
    GetFileName(target, name, sizeof name);
    return strncasecmp(name, kTemporaryFilePrefix, strlen(kTemporaryFilePrefix)) == 0 ||
           SameNameIgnoringCase(target, kVersionFileName);
}

bool ProductUpdateInfo::Parse(Dictionary* description) {
    m_uFileCount = 0;
    m_iRetries = 0;
    m_strRefusal[0] = '\0';
    // Returns false so that a caller can refuse in one statement. Entries already filled in
    // m_aFiles stay there, but the zero count hides them. File 0 stands for the description
    // itself, the others count from 1.
    auto refuse = [this](uint32_t file, const char* why) {
        snprintf(m_strRefusal, sizeof m_strRefusal, "file %u: %s", file, why);
        m_uFileCount = 0;
        return false;
    };
    if (description == nullptr) return refuse(0, "no description");
    const int32_t retries = description->GetInteger("RETRIES", 0);
    m_iRetries = retries < 0 ? 0 : retries > kMaxRetries ? kMaxRetries : retries;
    char key[16];
    uint32_t count = 0;
    // Counting ends at the first missing number: with URL1, URL2 and URL4 present, two files are
    // read and the fourth is ignored. The limit is checked here, before the loop below uses the
    // count to index m_aFiles.
    for (;;) {
        snprintf(key, sizeof key, "URL%u", count + 1);
        if (!description->KeyExists(key)) break;
        if (++count > kMaxFiles) return refuse(count, "more files than an update may have");
    }
    for (uint32_t j = 1; j <= count; ++j) {
        ProductUpdateInfoFile& file = m_aFiles[j - 1];
        file = ProductUpdateInfoFile();
        snprintf(key, sizeof key, "URL%u", j);
        description->GetString(key, "", file.url, sizeof file.url);
        if (file.url[0] == '\0') return refuse(j, "no URL");
        snprintf(key, sizeof key, "TYP%u", j);
        // A missing type reads as 1, which GetDirectory maps to the game data folder.
        file.fileType = description->GetInteger(key, 1);
        snprintf(key, sizeof key, "FMT%u", j);
        file.fileFormat = description->GetInteger(key, 0);
        snprintf(key, sizeof key, "CRC%u", j);
        file.downloadChecksum = description->GetFlags(key, 0);
        snprintf(key, sizeof key, "TGT%u", j);
        description->GetString(key, "", file.targetFile, sizeof file.targetFile);
        if (file.fileFormat != ProductUpdateInfoFile::kRaw && file.fileFormat != ProductUpdateInfoFile::kBinPatch)
            return refuse(j, "an unknown format");
        // A patch names its target in its header, checked when it is applied.
        if (file.fileFormat == ProductUpdateInfoFile::kBinPatch && file.targetFile[0] == '\0') continue;
        if (!IsContainedRelativePath(file.targetFile)) return refuse(j, "no target inside its folder");
        if (IsUpdateOwnName(file.targetFile)) return refuse(j, "a target named like the update's own files");
        // Entry j sits at index j - 1, so this visits just the earlier ones: for j = 3, indices 0
        // and 1. Types are compared as zero or nonzero because GetDirectory chooses the folder
        // that way; types 1 and 2 share one, so equal names there would be the same file.
        for (uint32_t i = 0; i + 1 < j; ++i) {
            const ProductUpdateInfoFile& other = m_aFiles[i];
            if ((other.fileType != 0) == (file.fileType != 0) && SameNameIgnoringCase(other.targetFile, file.targetFile))
                return refuse(j, "the target of another file");
        }
    }
    m_uFileCount = count;
    return true;
}

// The pointer refers to this object's own buffer, so a later SetDirectories changes the text
// behind it.
const char* ProductUpdateInfo::GetDirectory(int32_t fileType) const {
    return fileType != 0 ? m_strGameDataDirectory : m_strContentInfoDirectory;
}

void ProductUpdateInfo::SetDirectories(const char* contentInfo, const char* gameData) {
    StringnCopyTerminated(m_strContentInfoDirectory, contentInfo, sizeof m_strContentInfoDirectory);
    StringnCopyTerminated(m_strGameDataDirectory, gameData, sizeof m_strGameDataDirectory);
}

void ProductUpdateInfo::SetVersion(const char* version) {
    StringnCopyTerminated(m_strVersion, version != nullptr ? version : "", sizeof m_strVersion);
}

namespace {
const char* LastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') last = p;
    return last;
}
}  // namespace

void ProductUpdateInfo::GetPath(const char* path, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    const char* last = path != nullptr ? LastSeparator(path) : nullptr;
    // The separator is kept, so a file name can be appended directly: "data/maps/a.bin" has its
    // last one at index 9 and gives the 10 characters "data/maps/". A bare name or a null path
    // gives an empty string.
    const uint32_t length = last != nullptr ? static_cast<uint32_t>(last - path) + 1 : 0;
    QUIB_CHECK_AS(length < size, "uLength < uSize", "ProductUpdateInfo: Path buffer not large enough - need [%u] have [%u]",
                  length + 1, size);
    // After a failed check the path is still cut to size - 1 characters and terminated. A length
    // equal to size is already too long, since the terminator needs a place.
    const uint32_t copied = length < size ? length : size - 1;
    if (copied > 0) memcpy(buffer, path, copied);
    buffer[copied] = '\0';
}

void ProductUpdateInfo::GetFileName(const char* path, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    const char* last = path != nullptr ? LastSeparator(path) : nullptr;
    // A path that ends in a separator yields an empty name, and so does a null path; one without
    // separators is taken whole.
    const char* name = last != nullptr ? last + 1 : (path != nullptr ? path : "");
    QUIB_CHECK_AS(strlen(name) < size, "strlen(pName) < uSize", "ProductUpdateInfoFile: Not enough room for destination filename.");
    StringnCopyTerminated(buffer, name, size);
}

}  // namespace Quib
