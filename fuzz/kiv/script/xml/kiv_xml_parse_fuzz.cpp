// Fuzz target: the runtime's XML parser on arbitrary text. Every document is
// parsed, walked through the node interface (children, attributes, names,
// values), printed, re-parsed from its own print and freed; the print of a
// well-formed document must parse well formed again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/kiv_value_runtime_start.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"

namespace {

void Walk(KivXmlImplNode* root) {
    // Depth-first without recursion, through first child, next sibling and parent.
    KivXmlImplNode* node = root->FirstChild();
    while (node != nullptr) {
        (void)node->NodeName();
        (void)node->NodeValue();
        (void)node->NodeType();
        for (KivXmlAttributePair a = node->FirstAttribute(); a.name != nullptr; a = node->NextAttribute()) {
            if (std::strlen(a.name) == 0) std::abort();
        }
        if (KivXmlImplNode* child = node->FirstChild()) {
            node = child;
            continue;
        }
        while (node != nullptr && node != root && node->NextSibling() == nullptr) node = node->ParentNode();
        node = node != nullptr && node != root ? node->NextSibling() : nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = zqfuzz::StartKivValueRuntime();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL, as scripts do
    KivXmlImpl* impl = KivGetDomXmlImpl();
    KivXmlImplNode* document = impl->CreateDocument(text.c_str());
    if (document == nullptr) return 0;
    Walk(document);
    const int32_t status = document->Status();
    if (const char* printed = document->ToString()) {
        const std::string copy(printed);
        KivXmlImplNode* again = impl->CreateDocument(copy.c_str());
        if (again != nullptr) {
            if (status == 0 && again->Status() != 0) std::abort();
            delete again;
        }
    }
    document->ParseXml("<a b='1'>x</a>");
    delete document;
    return 0;
}
