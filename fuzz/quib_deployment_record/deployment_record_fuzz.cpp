// Feeds arbitrary bytes to the reader of the product update's deployment
// record, as a disk could hold them: every file it keeps names a path inside
// its directory, lies inside the text, and there are never more than the
// record can hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quib/productupdate/deployment.h"
#include "quib/productupdate/patch_file.h"
#include "fuzz/support/fuzz_check.h"

namespace {
using zqfuzz::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Quib::DeploymentRecord record;
    Quib::ParseDeploymentRecord(text.data(), &record);
    Check(record.count <= Quib::DeploymentRecord::kMaxLines);
    for (uint32_t i = 0; i < record.count; ++i) {
        const Quib::DeploymentRecord::Line& line = record.lines[i];
        Check(line.target >= text.data() && line.target < text.data() + text.size());
        Check(Quib::IsContainedRelativePath(line.target));
        Check(line.type >= 0);
    }
    return 0;
}
