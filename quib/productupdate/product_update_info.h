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
    // The installed version's file, at the top of the game-data directory.
    static constexpr char kVersionFileName[] = "version";

    // The most retries of one file, whatever the description asks.
    static constexpr int32_t kMaxRetries = 5;

    // Reads "RETRIES" and the consecutive file entries, and checks the
    // description whole before anything is downloaded: false, with no file
    // taken and the reason in GetRefusal, for more files than kMaxFiles, a
    // file without a URL, of an unknown format, a raw file without a target
    // inside its directory, a target named like one of the update's own
    // files, or two files with one target.
    bool Parse(Dictionary* description);
    const char* GetRefusal() const { return m_strRefusal; }
    // Whether `target` (a path below its directory) names one of the files
    // the update keeps beside the product: its temporary files and record
    // ("_PATCH_*") and the installed version ("version" at the top).
    static bool IsUpdateOwnName(const char* target);

    // "RETRIES", at most kMaxRetries (a negative count is none).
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
    char m_strRefusal[128] = {};
};

}  // namespace Quib
