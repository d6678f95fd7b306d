// Feeds arbitrary bytes to the reader of the product update's description,
// as a server could send them: a description it takes has no more files
// than the client handles, each with a URL and a known format, every target
// of a raw file inside its folder, none named like the update's own files,
// none twice, and retries within their cap; one it refuses takes no file
// and says why.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/productupdate/patch_file.h"
#include "quib/productupdate/product_update_info.h"
#include "fuzz/support/fuzz_check.h"

namespace {
using zqfuzz::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Quib::DictionaryConcrete description(text.data(), static_cast<uint32_t>(text.size()), nullptr);
    static Quib::ProductUpdateInfo info;
    const bool taken = info.Parse(&description);
    Check(info.GetRetries() >= 0 && info.GetRetries() <= Quib::ProductUpdateInfo::kMaxRetries);
    if (!taken) {
        Check(info.GetFileCount() == 0);
        Check(info.GetRefusal()[0] != '\0');
        return 0;
    }
    Check(info.GetFileCount() <= Quib::ProductUpdateInfo::kMaxFiles);
    for (uint32_t i = 0; i < info.GetFileCount(); ++i) {
        const Quib::ProductUpdateInfoFile& file = info.GetFile(i);
        Check(file.url[0] != '\0');
        Check(file.fileFormat == Quib::ProductUpdateInfoFile::kRaw ||
              file.fileFormat == Quib::ProductUpdateInfoFile::kBinPatch);
        if (file.fileFormat == Quib::ProductUpdateInfoFile::kRaw) Check(file.targetFile[0] != '\0');
        if (file.targetFile[0] == '\0') continue;
        Check(Quib::IsContainedRelativePath(file.targetFile));
        Check(!Quib::ProductUpdateInfo::IsUpdateOwnName(file.targetFile));
        for (uint32_t j = 0; j < i; ++j)
            if ((info.GetFile(j).fileType != 0) == (file.fileType != 0))
                Check(strcasecmp(info.GetFile(j).targetFile, file.targetFile) != 0);
    }
    return 0;
}
