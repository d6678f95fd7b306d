// XML lists over the HTTP client and expat; see xmllist.h. Properties are
// kept as offsets into one text pool, so a list costs about its document.
#include "pellnet/xmllist.h"

#include <expat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/podvec.h"
#include "pellnet/protohttp.h"

namespace {

// Turns an XML document into a flat list of name and content pairs that a cursor walks. Expat's
// callbacks record each attribute as "element.attribute" when its element opens, and an element's
// trimmed text when it closes, so a child's entries come before its parent's text. XmlListFetch
// starts a download and XmlListUpdate, called repeatedly, gathers it, parses it and reports
// through the callback; XmlListParse takes a text directly. Both routes end in Parse, which
// replaces the whole list or leaves it empty.
struct Property {
    int32_t iName;  // offsets into the pool, each text terminated
    int32_t iContent;
};

// One open element: its name's offset and the text gathered so far.
struct Open {
    int32_t iName;
    int32_t iTextStart;  // offset of its text in the scratch pool, -1 none
};

}  // namespace

struct XmlListRefT {
    XmlListCallbackT* pCallback = nullptr;
    void* pUser = nullptr;
    int32_t iBufSize = 0;
    // Set only while a fetch is under way; XmlListUpdate does nothing without it.
    ProtoHttpRefT* pHttp = nullptr;
    bool bWaitingReported = false;
    pellnet::PodVec<char> Document;
    pellnet::PodVec<char> Pool;
    pellnet::PodVec<Property> Properties;
    int32_t iCurrent = 0;
    // Parsing state.
    pellnet::PodVec<char> Text;
    // The open elements, innermost last. They share Text, each owning the part from its iTextStart
    // on.
    pellnet::PodVec<Open> Stack;
    // Makes the remaining handlers return at once and the whole parse fail.
    bool bOverLimit = false;
};

namespace {

// Answers an offset and not a pointer, because a later Push may move the pool. A failed Push can
// leave part of the text behind, which Parse clears with everything else.
int32_t AddText(XmlListRefT* list, const char* text, size_t length) {
    const int32_t at = list->Pool.Size();
    for (size_t i = 0; i < length; ++i)
        if (list->Pool.Push(text[i]) == nullptr) return -1;
    if (list->Pool.Push('\0') == nullptr) return -1;
    return at;
}

bool AddProperty(XmlListRefT* list, const char* name, size_t nameLength, const char* content, size_t contentLength) {
    // Too many properties fail the document, while an overlong name or content is merely cut to
    // its limit less one.
    if (list->Properties.Size() >= XMLLIST_MAX_PROPERTIES) return false;
    if (nameLength >= XMLLIST_MAX_NAME) nameLength = XMLLIST_MAX_NAME - 1;
    if (contentLength >= XMLLIST_MAX_CONTENT) contentLength = XMLLIST_MAX_CONTENT - 1;
    Property p;
    p.iName = AddText(list, name, nameLength);
    p.iContent = AddText(list, content, contentLength);
    return p.iName >= 0 && p.iContent >= 0 && list->Properties.Push(p) != nullptr;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void Stop(XmlListRefT* list, XML_Parser parser) {
    list->bOverLimit = true;
    // Expat may still make some callbacks after this call, which is why the handlers also test
    // bOverLimit. XML_FALSE makes the stop final, so XML_Parse reports an error.
    XML_StopParser(parser, XML_FALSE);
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* list = static_cast<XmlListRefT*>(XML_GetUserData(parser));
    if (list->bOverLimit) return;
    if (list->Stack.Size() >= XMLLIST_MAX_DEPTH) return Stop(list, parser);
    const size_t nameLength = strnlen(name, XMLLIST_MAX_NAME - 1);
    // Expat passes names and values in turn, ended by NULL: <item id="7"> adds "item.id" with the
    // content "7".
    for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        char key[XMLLIST_MAX_NAME];
        const int n = snprintf(key, sizeof key, "%.*s.%s", int(nameLength), name, attributes[i]);
        if (n < 0) return Stop(list, parser);
        if (!AddProperty(list, key, strnlen(key, sizeof key - 1), attributes[i + 1], strlen(attributes[i + 1])))
            return Stop(list, parser);
    }
    Open open;
    open.iName = AddText(list, name, nameLength);
    // The element's text begins where the gathered text now ends, which leaves the parent's part
    // untouched below it.
    open.iTextStart = list->Text.Size();
    if (open.iName < 0 || list->Stack.Push(open) == nullptr) Stop(list, parser);
}

// Expat may deliver one run of text in several pieces, so they are gathered here and stored by
// OnEnd.
void XMLCALL OnText(void* user, const XML_Char* text, int length) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* list = static_cast<XmlListRefT*>(XML_GetUserData(parser));
    if (list->bOverLimit || list->Stack.Size() == 0) return;
    for (int i = 0; i < length; ++i) {
        // Only the first XMLLIST_MAX_CONTENT bytes of an element are kept.
        const Open& top = list->Stack[list->Stack.Size() - 1];
        if (list->Text.Size() - top.iTextStart >= XMLLIST_MAX_CONTENT) break;
        if (list->Text.Push(text[i]) == nullptr) return Stop(list, parser);
    }
}

// Stores the element's text and cuts Text back to where the element began. For
// <a>hi<b>yo</b>!</a>, b starts at 2 and is stored as "yo"; Text shrinks to "hi", takes the "!",
// and a is stored as "hi!". An element with only blanks adds nothing.
void XMLCALL OnEnd(void* user, const XML_Char*) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* list = static_cast<XmlListRefT*>(XML_GetUserData(parser));
    if (list->bOverLimit || list->Stack.Size() == 0) return;
    const Open top = list->Stack[list->Stack.Size() - 1];
    list->Stack.Erase(list->Stack.Size() - 1);
    int32_t start = top.iTextStart, end = list->Text.Size();
    while (start < end && Blank(list->Text[start])) ++start;
    while (end > start && Blank(list->Text[end - 1])) --end;
    if (end > start) {
        // A copy: adding to the pool may move it.
        char name[XMLLIST_MAX_NAME];
        snprintf(name, sizeof name, "%s", &list->Pool[top.iName]);
        if (!AddProperty(list, name, strlen(name), &list->Text[start], size_t(end - start))) Stop(list, parser);
    }
    while (list->Text.Size() > top.iTextStart) list->Text.Erase(list->Text.Size() - 1);
}

void Empty(XmlListRefT* list) {
    list->Pool.Clear();
    list->Properties.Clear();
    list->Text.Clear();
    list->Stack.Clear();
    list->iCurrent = 0;
    list->bOverLimit = false;
}

int32_t Parse(XmlListRefT* list, const char* data, int32_t length) {
    // Comes before the argument checks, so even a refused call discards the previous list.
    Empty(list);
    if (data == nullptr || length < 0 || length > XMLLIST_MAX_DOCUMENT) return -1;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) return -1;
    XML_SetUserData(parser, list);
    // The handlers get the parser itself, to stop it at a limit.
    XML_UseParserAsHandlerArg(parser);
    XML_SetElementHandler(parser, &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser, &OnText);
    // XML_TRUE marks the only and last piece, so an unclosed element or an empty document is an
    // error.
    const bool parsed = XML_Parse(parser, data, length, XML_TRUE) == XML_STATUS_OK && !list->bOverLimit;
    XML_ParserFree(parser);
    list->Text.Clear();
    list->Stack.Clear();
    // Properties stored before the error are dropped as well; a caller never sees half a list.
    if (!parsed) {
        Empty(list);
        return -1;
    }
    return 0;
}

void Report(XmlListRefT* list, int32_t status) {
    if (list->pCallback != nullptr) list->pCallback(list, status, list->pUser);
}

void DropFetch(XmlListRefT* list) {
    if (list->pHttp != nullptr) ProtoHttpDestroy(list->pHttp);
    list->pHttp = nullptr;
    list->Document.Clear();
}

}  // namespace

extern "C" XmlListRefT* XmlListCreate(int32_t iParam, XmlListCallbackT* pCallback, void* pUser) {
    void* memory = PellMemAlloc(sizeof(XmlListRefT));
    if (memory == nullptr) return nullptr;
    // The memory comes from PellMemAlloc, so the object is constructed in place, and
    // XmlListDestroy has to run the destructor itself before freeing it.
    auto* list = new (memory) XmlListRefT;
    list->pCallback = pCallback;
    list->pUser = pUser;
    list->iBufSize = iParam > 0 ? iParam : 16384;
    return list;
}

extern "C" void XmlListDestroy(XmlListRefT* pList) {
    if (pList == nullptr) return;
    DropFetch(pList);
    pList->~XmlListRefT();
    PellMemFree(pList);
}

extern "C" int32_t XmlListFetch(XmlListRefT* pList, const char* pUrl) {
    if (pList == nullptr) return -1;
    // A running fetch is dropped without a report, and the list reads as empty until the new one
    // is parsed.
    DropFetch(pList);
    Empty(pList);
    pList->bWaitingReported = false;
    pList->pHttp = ProtoHttpCreate(pList->iBufSize);
    if (pList->pHttp == nullptr || ProtoHttpGet(pList->pHttp, pUrl, 0) < 0) {
        DropFetch(pList);
        Report(pList, XMLLIST_STATUS_NOSTART);
        return -1;
    }
    return 0;
}

extern "C" void XmlListUpdate(XmlListRefT* pList) {
    if (pList == nullptr || pList->pHttp == nullptr) return;
    ProtoHttpUpdate(pList->pHttp);
    if (!pList->bWaitingReported) {
        // Set before the callback: a fetch started inside it clears the flag again, and setting it
        // afterwards would suppress that fetch's own waiting report.
        pList->bWaitingReported = true;
        Report(pList, XMLLIST_STATUS_WAITING);
        if (pList->pHttp == nullptr) return;  // the callback fetched again or gave up
    }
    char piece[4096];
    for (;;) {
        const int32_t got = ProtoHttpRecv(pList->pHttp, piece, 0, sizeof piece);
        // Nothing more has arrived yet; the next update carries on with the Document gathered so
        // far.
        if (got == 0) return;
        // Tested ahead of the failure case, so that the end of the body is not taken for an error.
        if (got == PROTOHTTP_RECVDONE) break;
        if (got < 0) {
            DropFetch(pList);
            Report(pList, XMLLIST_STATUS_HTTPFAIL);
            return;
        }
        // Checked before appending, so the document never grows past its limit; one that is too
        // long is reported as bad XML.
        if (pList->Document.Size() + got > XMLLIST_MAX_DOCUMENT) {
            DropFetch(pList);
            Report(pList, XMLLIST_STATUS_BADXML);
            return;
        }
        for (int32_t i = 0; i < got; ++i) pList->Document.Push(piece[i]);
    }
    const int32_t parsed = Parse(pList, pList->Document.Size() > 0 ? &pList->Document[0] : "", pList->Document.Size());
    // Only now, since Parse reads from Document, yet before the report, so that the callback may
    // start another fetch without having it dropped here.
    DropFetch(pList);
    Report(pList, parsed == 0 ? XMLLIST_STATUS_DONE : XMLLIST_STATUS_BADXML);
}

extern "C" int32_t XmlListParse(XmlListRefT* pList, const char* pData, int32_t iLength) {
    if (pList == nullptr) return -1;
    // Reports nothing to the callback and leaves a running fetch alone, whose document will later
    // replace this list.
    return Parse(pList, pData, iLength);
}

extern "C" void XmlListRewind(XmlListRefT* pList) {
    if (pList != nullptr) pList->iCurrent = 0;
}

namespace {
int32_t CopyOut(XmlListRefT* list, bool name, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Past the last property the caller still gets a terminated, empty text.
    buffer[0] = '\0';
    if (list == nullptr || list->iCurrent >= list->Properties.Size()) return 0;
    const Property& p = list->Properties[list->iCurrent];
    const char* text = &list->Pool[name ? p.iName : p.iContent];
    // snprintf answers the uncut length, so the copy is measured instead: "hello" into 4 bytes
    // gives "hel" and 3.
    return snprintf(buffer, size_t(size), "%s", text) < 0 ? 0 : int32_t(strnlen(buffer, size_t(size)));
}
}  // namespace

extern "C" int32_t XmlListGetPropertyName(XmlListRefT* pList, char* pBuffer, int32_t iSize) {
    return CopyOut(pList, true, pBuffer, iSize);
}

extern "C" int32_t XmlListGetPropertyContent(XmlListRefT* pList, char* pBuffer, int32_t iSize) {
    return CopyOut(pList, false, pBuffer, iSize);
}

// The cursor starts on the first property, so read before advancing. With three properties the
// calls answer 1, 1, 0, and the cursor then stays behind the end until XmlListRewind or a new
// parse.
extern "C" int32_t XmlListNextProperty(XmlListRefT* pList) {
    if (pList == nullptr || pList->iCurrent >= pList->Properties.Size()) return 0;
    ++pList->iCurrent;
    return pList->iCurrent < pList->Properties.Size() ? 1 : 0;
}

extern "C" int32_t XmlListCount(XmlListRefT* pList) { return pList != nullptr ? pList->Properties.Size() : 0; }
