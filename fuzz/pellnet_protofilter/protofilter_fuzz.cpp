// Filter lists and texts from outside: the input's first half is the list,
// the second the text checked against it.
#include <cstdint>
#include <cstring>
#include <string>

#include "pellnet/protofilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    const std::string list(reinterpret_cast<const char*>(data), half);
    const std::string text(reinterpret_cast<const char*>(data) + half, size - half);
    ProtoFilterRefT* filter = ProtoFilterCreate();
    if (filter == nullptr) return 0;
    ProtoFilterSetList(filter, list.c_str());
    uint8_t id = PROTOFILTER_NO_REQUEST;
    if (ProtoFilterRequest(filter, text.c_str(), &id) == PROTOFILTER_PENDING) {
        while (ProtoFilterResult(filter, id) == PROTOFILTER_PENDING) {
        }
    }
    ProtoFilterDestroy(filter);
    return 0;
}
