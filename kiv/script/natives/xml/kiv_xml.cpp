// The XML script objects and their members.
#include "kiv/script/natives/xml/kiv_xml.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/string/vy_string.h"

using namespace KivNative;

// Gives scripts a view of an XML tree held by the implementation in gpKivXmlImpl. A member read
// tries the native method tables first, then asks the wrapped node, and nodes handed back are
// wrapped anew with the same owner. A wrapper counts a reference on that owner and a hold on its
// node; PreDestroy drops the hold and DestroyGCPointers the reference. The document object owns
// the tree and deletes it in its own PreDestroy, so wrappers ask LiveNode before they touch a
// hold.
KivXmlImpl* gpKivXmlImpl = nullptr;

// Null is ignored, so an installed implementation can be replaced but not taken away.
void KivSetXmlImpl(KivXmlImpl* impl) {
    if (impl != nullptr) gpKivXmlImpl = impl;
}

namespace {

// A null text reaches the script as the four-letter string "null", not as a null value; nodeName
// of a text node in the DOM reads this way.
KivValue* TextOrNull(const char* text) { return NewString(text != nullptr ? text : "null"); }

// Accepts both wrapper types because KivXml derives from KivXmlNode; the type test must come
// before the static cast.
KivXmlNode* AsNode(KivValue* value) {
    return value != nullptr && (value->isXmlNode() || value->isXml()) ? static_cast<KivXmlNode*>(value) : nullptr;
}

KivXmlImplNode* NodeOf(KivValue* value) {
    KivXmlNode* node = AsNode(value);
    return node != nullptr ? node->GetNode() : nullptr;
}

// A missing node becomes undefined, which lets callers pass FirstChild or NextSibling results
// straight in. The wrapper's constructor takes the hold and the owner reference.
KivValue* Wrap(KivXmlImplNode* node, KivXml* owner) {
    if (node == nullptr) return Undefined();
    KivXmlNode* wrapper = new KivXmlNode(KivVFT_XmlNode, node, owner);
    return wrapper != nullptr ? static_cast<KivValue*>(wrapper) : Undefined();
}

KivValue* DoNothing(KivValue*, int32_t) { return Undefined(); }

KivValue* HasChildNodes(KivValue* self, int32_t) {
    KivXmlImplNode* node = NodeOf(self);
    return NewBoolean(node != nullptr && node->ChildCount() != 0);
}

KivValue* ToString(KivValue* self, int32_t) {
    KivXmlImplNode* node = NodeOf(self);
    return TextOrNull(node != nullptr ? node->ToString() : nullptr);
}

KivValue* GetBytesTotal(KivValue* self, int32_t) {
    KivXmlImplNode* node = NodeOf(self);
    return NewInteger(node != nullptr ? node->BytesTotal() : 0);
}

KivValue* GetBytesLoaded(KivValue* self, int32_t) {
    KivXmlImplNode* node = NodeOf(self);
    return NewInteger(node != nullptr ? node->BytesLoaded() : 0);
}

// An argument that is missing or not a string is passed over and the answer is still undefined;
// ParseXml follows the same rule.
KivValue* Load(KivValue* self, int32_t count) {
    KivXmlImplNode* node = NodeOf(self);
    KivValue* url = Arg(count, 0);
    if (node != nullptr && url != nullptr && url->isString()) node->Load(ArgText(count, 0).c_str());
    return Undefined();
}

KivValue* ParseXml(KivValue* self, int32_t count) {
    KivXmlImplNode* node = NodeOf(self);
    KivValue* text = Arg(count, 0);
    if (node != nullptr && text != nullptr && text->isString()) node->ParseXml(ArgText(count, 0).c_str());
    return Undefined();
}

// The last enumerator sizes both the method list and the function array, so a method added to the
// list needs a value here too.
enum NodeFunction { kAppendChild, kCloneNode, kInsertBefore, kRemoveNode, kHasChildNodes, kToString, kNodeCount };
constexpr KivNativeMethod kNodeMethods[kNodeCount] = {
    {"appendChild", DoNothing},   {"cloneNode", DoNothing},       {"insertBefore", DoNothing},
    {"removeNode", DoNothing},    {"hasChildNodes", HasChildNodes}, {"toString", ToString},
};
// Starts out all null and serves as the table's storage for its function objects until
// ReleaseStatics.
KivNativeFunction* sNodeFunctions[kNodeCount] = {};
KivNativeMethodTable sNodeTable(kNodeMethods, kNodeCount, sNodeFunctions);

enum DocumentFunction { kGetBytesTotal, kGetBytesLoaded, kLoad, kParseXml, kDocumentCount };
constexpr KivNativeMethod kDocumentMethods[kDocumentCount] = {
    {"getBytesTotal", GetBytesTotal}, {"getBytesLoaded", GetBytesLoaded}, {"load", Load}, {"parseXml", ParseXml},
};
KivNativeFunction* sDocumentFunctions[kDocumentCount] = {};
KivNativeMethodTable sDocumentTable(kDocumentMethods, kDocumentCount, sDocumentFunctions);

// The members every node answers; null for a name outside the table.
KivValue* NodeMember(KivXmlNode* self, const VyStringC& name) {
    // Methods come before properties. A function is returned even when the wrapper's node is
    // already gone; the function itself then copes with the null node.
    if (KivNativeFunction* function = sNodeTable.Lookup(name)) return function;
    KivXmlImplNode* node = self->GetNode();
    KivXml* owner = self->GetOwner();
    if (name.Equal("attributes")) {
        // The pairs are copied into the hash at this access. With no node the script gets an empty
        // attribute object, whereas childNodes gives undefined.
        KivXmlAttributes* attributes = new KivXmlAttributes(node, owner);
        if (attributes == nullptr) return Undefined();
        if (node != nullptr) {
            // The position of this walk is kept in the node, so nothing inside the loop may start
            // another attribute walk on the same node.
            for (KivXmlAttributePair pair = node->FirstAttribute(); pair.name != nullptr && pair.value != nullptr;
                 pair = node->NextAttribute()) {
                attributes->GetHash().Set(VyStringC(pair.name), NewString(pair.value));
            }
        }
        return attributes;
    }
    if (name.Equal("childNodes")) {
        if (node == nullptr) return Undefined();
        KivArray* children = KivArray::Create();
        if (children == nullptr) return Undefined();
        int32_t index = 0;
        // Uses the node's own child cursor. Wrapping a child only adds a hold and leaves that
        // cursor alone, so the walk stays in step.
        for (KivXmlImplNode* child = node->BeginChildren(); child != nullptr; child = node->NextChild()) {
            children->SetAt(index++, Wrap(child, owner));
        }
        return children;
    }
    if (name.Equal("firstChild")) return node != nullptr ? Wrap(node->FirstChild(), owner) : Undefined();
    if (name.Equal("lastChild")) return node != nullptr ? Wrap(node->LastChild(), owner) : Undefined();
    if (name.Equal("nextSibling")) return node != nullptr ? Wrap(node->NextSibling(), owner) : Undefined();
    if (name.Equal("parentNode")) return node != nullptr ? Wrap(node->ParentNode(), owner) : Undefined();
    if (name.Equal("previousSibling")) return node != nullptr ? Wrap(node->PreviousSibling(), owner) : Undefined();
    if (name.Equal("nodeName")) return TextOrNull(node != nullptr ? node->NodeName() : nullptr);
    if (name.Equal("nodeValue")) return TextOrNull(node != nullptr ? node->NodeValue() : nullptr);
    if (name.Equal("nodeType")) return node != nullptr ? NewInteger(node->NodeType()) : Undefined();
    // Null means the name is unknown here, while undefined means it is known but has no value.
    // KivXml::GetMember goes on to the document members in both cases.
    return nullptr;
}

// Without a document the texts read "null", the flags false and the status 0.
KivValue* DocumentMember(KivXml* self, const VyStringC& name) {
    if (KivNativeFunction* function = sDocumentTable.Lookup(name)) return function;
    KivXmlImplNode* document = self->GetNode();
    if (name.Equal("contentType")) return TextOrNull(document != nullptr ? document->ContentType() : nullptr);
    if (name.Equal("docTypeDecl")) return TextOrNull(document != nullptr ? document->DocTypeDecl() : nullptr);
    if (name.Equal("ignoreWhite")) return NewBoolean(document != nullptr && document->IgnoreWhite());
    if (name.Equal("loaded")) return NewBoolean(document != nullptr && document->Loaded());
    if (name.Equal("status")) return NewInteger(document != nullptr ? document->Status() : 0);
    // createElement, createTextNode, send and sendAndLoad are known and
    // answer nothing, like any other name.
    return nullptr;
}

}  // namespace

namespace {

// A wrapper's node while the document it lies in still lives: the owner
// may have been torn down first in the same collection.
KivXmlImplNode* LiveNode(KivXmlImplNode* node, KivValue* owner) {
    // Owner teardown clears its node pointer before deleting the tree. A null there means this
    // wrapper's own node pointer is already stale and must not be followed. A document object has
    // no owner, so it never holds or drops its own node.
    return node != nullptr && owner != nullptr && static_cast<KivXml*>(owner)->GetNode() != nullptr ? node : nullptr;
}

}  // namespace

KivXmlNode::KivXmlNode(int32_t type, KivXmlImplNode* node, KivXml* owner)
    : KivObject(type, 8), mpNode(node), mpOwner(owner) {
    KivAddRef(mpOwner);
    // A node a script keeps stays across a new parse of its document.
    if (KivXmlImplNode* live = LiveNode(mpNode, mpOwner)) live->Hold();
}

// A wrapper names its stored owner and a document object names itself, so nodes reached from
// either one are wrapped with the same document object.
KivXml* KivXmlNode::GetOwner() {
    return mpOwner != nullptr ? static_cast<KivXml*>(mpOwner) : isXml() ? static_cast<KivXml*>(this) : nullptr;
}

KivValue* KivXmlNode::GetMember(const VyStringC& name) { return NodeMember(this, name); }

// Names are matched without regard to case, and a value that is not a string changes nothing. The
// answer is true even then, which marks the store as handled.
bool KivXmlNode::SetMember(const VyStringC& name, KivValue* value) {
    if (mpNode != nullptr && value != nullptr && value->isString()) {
        VyStringC text;
        value->toString(text);
        if (name.EqualNoCase("NodeName")) mpNode->SetNodeName(text.c_str());
        if (name.EqualNoCase("NodeValue")) mpNode->SetNodeValue(text.c_str());
    }
    return true;
}

void KivXmlNode::PreDestroy() {
    // The hold must go while the owner can still be asked. Clearing mpNode afterwards keeps a
    // second call from dropping twice.
    if (KivXmlImplNode* live = LiveNode(mpNode, mpOwner)) live->Drop();
    mpNode = nullptr;
    KivObject::PreDestroy();
}

void KivXmlNode::DestroyGCPointers() {
    // The field is emptied before the release, so whatever the release sets off finds no owner
    // here.
    KivValue* owner = mpOwner;
    mpOwner = nullptr;
    KivRelease(owner);
    KivObject::DestroyGCPointers();
}

void KivXmlNode::TraverseReferences(KivReferenceVisitor& visitor) {
    KivObject::TraverseReferences(visitor);
    // The counted owner reference is reported by the address of its field; a document object has
    // none to report.
    if (mpOwner != nullptr) visitor.Visit(&mpOwner, "Document");
}

// One string argument is parsed, while none, two or a single number give an empty document. With
// no implementation installed the object is still made, around a null document.
KivXml* KivXml::CreateFromArguments(int32_t count) {
    KIV_ASSERT_AS(gpKivXmlImpl != nullptr, "gpKivXmlImpl");
    KivXmlImplNode* document = nullptr;
    if (gpKivXmlImpl != nullptr) {
        KivValue* source = count == 1 ? Arg(count, 0) : nullptr;
        const bool parse = source != nullptr && source->isString();
        document = gpKivXmlImpl->CreateDocument(parse ? ArgText(count, 0).c_str() : nullptr);
    }
    KivXml* xml = new KivXml(document);
    // Ownership passes to the object only once it exists, so a failed allocation has to free the
    // document here.
    if (xml == nullptr) delete document;
    return xml;
}

KivValue* KivXml::GetMember(const VyStringC& name) {
    KivValue* member = NodeMember(this, name);
    // Undefined counts as no answer: firstChild of an empty document falls through to the document
    // members and ends as null.
    if (member != nullptr && member->getIsDefined()) return member;
    return DocumentMember(this, name);
}

void KivXml::PreDestroy() {
    KivXmlImplNode* document = mpNode;
    // The pointer is cleared before the delete because LiveNode reads it to tell whether wrappers
    // may still touch their nodes. The base PreDestroy then finds no node to drop.
    mpNode = nullptr;
    delete document;
    KivXmlNode::PreDestroy();
}

KivXmlAttributes::KivXmlAttributes(KivXmlImplNode* node, KivXml* owner)
    : KivObject(KivVFT_XmlAttributes, 8), mpNode(node), mpOwner(owner) {
    KivAddRef(mpOwner);
    // Holds the node just as a node wrapper does, so an attribute object kept by a script survives
    // a new parse of the document.
    if (KivXmlImplNode* live = LiveNode(mpNode, mpOwner)) live->Hold();
}

// Writes go to the node and not to the hash filled when the object was made.
bool KivXmlAttributes::SetMember(const VyStringC& name, KivValue* value) {
    if (mpNode != nullptr && value != nullptr && value->isString()) {
        VyStringC text;
        value->toString(text);
        mpNode->SetAttribute(name.c_str(), text.c_str());
    }
    return true;
}

void KivXmlAttributes::PreDestroy() {
    if (KivXmlImplNode* live = LiveNode(mpNode, mpOwner)) live->Drop();
    mpNode = nullptr;
    KivObject::PreDestroy();
}

void KivXmlAttributes::DestroyGCPointers() {
    KivValue* owner = mpOwner;
    mpOwner = nullptr;
    KivRelease(owner);
    KivObject::DestroyGCPointers();
}

void KivXmlAttributes::TraverseReferences(KivReferenceVisitor& visitor) {
    KivObject::TraverseReferences(visitor);
    if (mpOwner != nullptr) visitor.Visit(&mpOwner, "Document");
}

// Gives back the function objects that the two static tables handed out.
void KivXmlNatives::ReleaseStatics() {
    sNodeTable.Release();
    sDocumentTable.Release();
}
