// Feeds arbitrary bytes to the XML list parser as a downloaded feed: it
// accepts or refuses the document whole, stays within its property limits,
// and every property it keeps reads back terminated within its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pellnet/xmllist.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > XMLLIST_MAX_DOCUMENT + 16) return 0;
    std::vector<char> bytes(data, data + size);
    XmlListRefT* list = XmlListCreate(0, nullptr, nullptr);
    Check(list != nullptr);
    const int32_t result = XmlListParse(list, bytes.data(), int32_t(bytes.size()));
    const int32_t count = XmlListCount(list);
    Check(count >= 0 && count <= XMLLIST_MAX_PROPERTIES);
    if (result != 0) Check(count == 0);
    XmlListRewind(list);
    int32_t walked = 0;
    char name[XMLLIST_MAX_NAME + 8];
    char content[XMLLIST_MAX_CONTENT + 8];
    do {
        const int32_t n = XmlListGetPropertyName(list, name, sizeof name);
        const int32_t c = XmlListGetPropertyContent(list, content, sizeof content);
        Check(n >= 0 && size_t(n) == strlen(name) && n < XMLLIST_MAX_NAME);
        Check(c >= 0 && size_t(c) == strlen(content) && c < XMLLIST_MAX_CONTENT);
        ++walked;
    } while (XmlListNextProperty(list) != 0);
    Check(walked == (count > 0 ? count : 1));
    XmlListDestroy(list);
    return 0;
}
