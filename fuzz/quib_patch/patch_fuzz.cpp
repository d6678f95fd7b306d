// Feeds arbitrary bytes to the product update's patch reader as a whole
// patch file: the header parser must never read past the input, and the
// command pass over a fixed source must end and never read outside its
// files. Target copies repeat bytes already written, so a few bytes of
// patch can ask for gigabytes of target: the target here is a disk that
// fills at 1 MiB, which also takes the pass through its write failure.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/filesys/file_stream.h"
#include "quib/productupdate/patch_file.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

class Bytes final : public qv::core::filesys::IFileStream {
  public:
    explicit Bytes(std::vector<uint8_t> data, uint64_t limit = UINT64_MAX) : m_Data(std::move(data)), m_uLimit(limit) {}
    uint64_t Read(void* buffer, unsigned size) override {
        const uint64_t n = m_uPosition >= m_Data.size() ? 0 : std::min<uint64_t>(size, m_Data.size() - m_uPosition);
        if (n > 0) memcpy(buffer, m_Data.data() + m_uPosition, n);
        m_uPosition += n;
        return n;
    }
    uint64_t Write(const void* buffer, unsigned size) override {
        if (m_uPosition + size > m_uLimit) return 0;  // the disk is full
        if (m_Data.size() < m_uPosition + size) m_Data.resize(m_uPosition + size);
        memcpy(m_Data.data() + m_uPosition, buffer, size);
        m_uPosition += size;
        return size;
    }
    uint64_t Tell() override { return m_uPosition; }
    int Seek(int64_t offset, SeekOrigin origin) override {
        if (origin == kSeekBegin) m_uPosition = uint64_t(offset);
        else if (origin == kSeekCurrent) m_uPosition += uint64_t(offset);
        else m_uPosition = m_Data.size() - uint64_t(offset);
        return 0;
    }
    uint64_t Size() override { return m_Data.size(); }

  private:
    std::vector<uint8_t> m_Data;
    uint64_t m_uLimit;
    uint64_t m_uPosition = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::vector<uint8_t> copy(data, data + size);
    Quib::PatchFileInfo header;
    const uint32_t visible = uint32_t(std::min<size_t>(size, Quib::PatchFileInfo::kMaxHeaderSize));
    const bool valid = header.Parse(copy.data(), visible);
    Check(valid == header.valid);
    if (valid) {
        Check(header.headerLength <= visible);
        Check(strlen(header.sourcePath) == header.sourceLength && strlen(header.targetPath) == header.targetLength);
        Quib::IsContainedRelativePath(header.sourcePath);
        Quib::IsContainedRelativePath(header.targetPath);
    }
    // The commands run whether or not a header was found: from its end, or
    // from the start.
    Bytes patch(copy);
    patch.Seek(valid ? header.headerLength : 0, qv::core::filesys::IFileStream::kSeekBegin);
    const std::string text = "the source file of the fuzzed patch";
    Bytes source(std::vector<uint8_t>(text.begin(), text.end()));
    constexpr uint64_t kDiskBytes = 1 << 20;
    Bytes target({}, kDiskBytes);
    const Quib::PatchResult result = Quib::ApplyPatchCommands(patch, source, target, nullptr, nullptr, nullptr);
    Check(target.Size() <= kDiskBytes && target.Tell() <= target.Size());
    // A full disk is reported as such.
    Check(result != Quib::PATCH_OK || target.Size() < kDiskBytes || target.Tell() == kDiskBytes);
    return 0;
}
