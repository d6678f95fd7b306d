// Any payload as a stream message: an accepted one has a whole header and
// data that lie inside the payload and within the message limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pellnet/netgamedist.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy, so a read past the payload is caught by the sanitizers.
    std::vector<uint8_t> bytes(data, data + size);
    NetGameDistMessageT message;
    if (!NetGameDistParse(bytes.data(), uint32_t(bytes.size()), &message)) return 0;
    Check(bytes.size() >= 12);
    Check(message.uSize <= NETGAMEDIST_MAX_MESSAGE);
    Check(message.pData == bytes.data() + 12 && message.pData + message.uSize == bytes.data() + bytes.size());
    return 0;
}
