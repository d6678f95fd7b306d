// The runtime's own XML implementation: a small non-validating parser and a
// node tree. Elements, text, CDATA sections (as text), the five named
// entities and numeric character references; comments and processing
// instructions are skipped; the document type declaration is kept as text.
// Parsing, freeing and printing never recurse, so nesting depth cannot
// exhaust the native stack.
//
// A new parse frees the old tree but for the nodes script objects hold:
// each held node stays, with everything below it, cut from the rest (its
// parent and siblings are gone), until the last hold in it goes or the
// document does.
//
// Status after a parse: 0 well formed, otherwise one of KivXmlStatus (the
// nodes parsed before the fault are kept). A text that would take the
// document or all documents together past KivXmlBounds is refused whole:
// the document is left empty with kKivXmlTooLarge, as is a change of a
// name, value or attribute past them (the node keeps its text). Loading by
// URL is not offered: load leaves the document unloaded.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/natives/xml/kiv_xml_impl.h"

enum KivXmlStatus : int32_t {
    kKivXmlOk = 0,
    kKivXmlUnterminatedCData = -2,
    kKivXmlUnterminatedDeclaration = -3,
    kKivXmlUnterminatedDocType = -4,
    kKivXmlUnterminatedComment = -5,
    kKivXmlMalformedElement = -6,
    kKivXmlOutOfMemory = -7,
    kKivXmlUnterminatedAttribute = -8,
    kKivXmlMissingEndTag = -9,
    kKivXmlUnexpectedEndTag = -10,
    kKivXmlTooLarge = -11,
};

// What the runtime's XML holds at most: per document (its current tree and
// the nodes kept from old ones), the nesting depth of a parse, and all
// documents together. Bytes count the nodes' blocks and texts.
struct KivXmlBounds {
    static constexpr int32_t kDepth = kKivMaxNesting;
    static constexpr int32_t kNodesPerDocument = 8192;
    static constexpr int64_t kBytesPerDocument = int64_t{2} << 20;
    static constexpr int32_t kNodesInAll = 32768;
    static constexpr int64_t kBytesInAll = int64_t{8} << 20;
};

enum KivXmlNodeType : int32_t { kKivXmlElement = 1, kKivXmlText = 3 };

// The implementation the host may install; blocks come from the runtime's
// general pool.
KivXmlImpl* KivGetDomXmlImpl();
