// The description of a product update, parsed from the server's update
// file (a tag-field text): the retries per download and one entry per file,
// "URL1".. in order, with its type (content-information or game-data
// directory), format (raw or binary patch), checksum and target path.
#pragma once

#include <cstdint>

#include "quib/core/debug/debug_client.h"

namespace Quib {

class Dictionary;

struct ProductUpdateInfoFile {
    static constexpr uint32_t kPathSize = 256;
    enum Type : int32_t { kContentInfo = 0, kGameData = 2 };
    enum Format : int32_t { kRaw = 0, kBinPatch = 1 };

    char url[kPathSize] = {};
    uint32_t downloadChecksum = 0;  // 0: no check
    char patchFile[kPathSize] = {};
    char unpackedFile[kPathSize] = {};
    char targetFile[kPathSize] = {};
    uint32_t unpackedChecksum = 0;  // 0: no check
    int32_t fileType = kGameData;
    int32_t fileFormat = kBinPatch;

    void Print(DebugClient& debug, const char* caption) const;
};

class ProductUpdateInfo {
  public:
    static constexpr uint32_t kMaxFiles = 32;
    static constexpr uint32_t kDirectorySize = 256;
    static constexpr uint32_t kVersionSize = 64;

    // Reads "RETRIES" and the consecutive file entries; false when a file
    // has no URL (the file is still counted, so the update fails on it).
    bool Parse(Dictionary* description);

    int32_t GetRetries() const { return m_iRetries; }
    uint32_t GetFileCount() const { return m_uFileCount; }
    ProductUpdateInfoFile& GetFile(uint32_t index) { return m_aFiles[index]; }
    // The game-data directory for a non-zero type, else the content one.
    const char* GetDirectory(int32_t fileType) const;
    void SetDirectories(const char* contentInfo, const char* gameData);
    // The server's version of the product that the update installs.
    const char* GetVersion() const { return m_strVersion; }
    void SetVersion(const char* version);

    // The part of a path up to and including its last separator.
    static void GetPath(const char* path, char* buffer, uint32_t size);
    // The part after the last separator.
    static void GetFileName(const char* path, char* buffer, uint32_t size);

  private:
    int32_t m_iRetries = 0;
    uint32_t m_uFileCount = 0;
    ProductUpdateInfoFile m_aFiles[kMaxFiles];
    char m_strContentInfoDirectory[kDirectorySize] = {};
    char m_strGameDataDirectory[kDirectorySize] = {};
    char m_strVersion[kVersionSize] = {};
};

}  // namespace Quib
