// The update description: parsing and path helpers.
#include "quib/productupdate/product_update_info.h"

#include <cstdio>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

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

bool ProductUpdateInfo::Parse(Dictionary* description) {
    m_uFileCount = 0;
    if (description == nullptr) return false;
    m_iRetries = description->GetInteger("RETRIES", 0);
    char key[16];
    uint32_t count = 0;
    for (;;) {
        snprintf(key, sizeof key, "URL%u", count + 1);
        if (!description->KeyExists(key)) break;
        ++count;
    }
    if (count > kMaxFiles) {
        QUIB_WARN("uCount <= kMaxFiles", "ProductUpdateInfo: only %u of %u files are taken", kMaxFiles, count);
        count = kMaxFiles;
    }
    bool complete = true;
    for (uint32_t j = 1; j <= count; ++j) {
        ProductUpdateInfoFile& file = m_aFiles[j - 1];
        file = ProductUpdateInfoFile();
        snprintf(key, sizeof key, "URL%u", j);
        description->GetString(key, "", file.url, sizeof file.url);
        if (!QUIB_CHECK_AS(file.url[0] != '\0', "pFile->m_strURL[0] != 0", "ProductUpdate URL is empty")) complete = false;
        snprintf(key, sizeof key, "TYP%u", j);
        file.fileType = description->GetInteger(key, 1);
        snprintf(key, sizeof key, "FMT%u", j);
        file.fileFormat = description->GetInteger(key, 0);
        snprintf(key, sizeof key, "CRC%u", j);
        file.downloadChecksum = description->GetFlags(key, 0);
        snprintf(key, sizeof key, "TGT%u", j);
        description->GetString(key, "", file.targetFile, sizeof file.targetFile);
    }
    m_uFileCount = count;
    return complete;
}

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
    const uint32_t length = last != nullptr ? static_cast<uint32_t>(last - path) + 1 : 0;
    QUIB_CHECK_AS(length < size, "uLength < uSize", "ProductUpdateInfo: Path buffer not large enough - need [%u] have [%u]",
                  length + 1, size);
    const uint32_t copied = length < size ? length : size - 1;
    if (copied > 0) memcpy(buffer, path, copied);
    buffer[copied] = '\0';
}

void ProductUpdateInfo::GetFileName(const char* path, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    const char* last = path != nullptr ? LastSeparator(path) : nullptr;
    const char* name = last != nullptr ? last + 1 : (path != nullptr ? path : "");
    QUIB_CHECK_AS(strlen(name) < size, "strlen(pName) < uSize", "ProductUpdateInfoFile: Not enough room for destination filename.");
    StringnCopyTerminated(buffer, name, size);
}

}  // namespace Quib
