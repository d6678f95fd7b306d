// The runtime's own XML implementation: a small non-validating parser and a
// node tree. Elements, text, CDATA sections (as text), the five named
// entities and numeric character references; comments and processing
// instructions are skipped; the document type declaration is kept as text.
// Parsing, freeing and printing never recurse, so nesting depth cannot
// exhaust the native stack. Every node a document ever made is kept until
// the document goes, so a node handed out stays valid while its document
// lives, even after parseXml replaced the tree.
//
// Status after a parse: 0 well formed, otherwise one of KivXmlStatus (the
// nodes parsed before the fault are kept). Loading by URL is not offered:
// load leaves the document unloaded.
#pragma once

#include <cstdint>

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
};

enum KivXmlNodeType : int32_t { kKivXmlElement = 1, kKivXmlText = 3 };

// The implementation the host may install; blocks come from the runtime's
// general pool.
KivXmlImpl* KivGetDomXmlImpl();
