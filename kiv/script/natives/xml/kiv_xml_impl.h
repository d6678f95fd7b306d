// The XML implementation behind the script XML objects. The runtime does
// not store XML itself: the host installs an implementation (KivSetXmlImpl)
// whose documents and nodes the script objects wrap. Texts handed out stay
// valid until the next call on the document's nodes; nodes stay valid as
// long as their document lives and, across a new parse, while they are held.
#pragma once

#include <cstdint>

struct KivXmlAttributePair {
    const char* name;   // null ends the list
    const char* value;  // null ends the list
};

class KivXmlImplNode {
  public:
    // Frees a document and everything in it (called on documents only).
    virtual ~KivXmlImplNode() = default;
    virtual KivXmlAttributePair FirstAttribute() = 0;
    virtual KivXmlAttributePair NextAttribute() = 0;
    virtual void SetAttribute(const char* name, const char* value) = 0;
    // The child iteration: the first child starts it, each NextChild call
    // answers the following one, null at the end.
    virtual KivXmlImplNode* BeginChildren() = 0;
    virtual KivXmlImplNode* NextChild() = 0;
    virtual KivXmlImplNode* FirstChild() = 0;
    virtual int32_t ChildCount() = 0;
    virtual KivXmlImplNode* LastChild() = 0;
    virtual KivXmlImplNode* NextSibling() = 0;
    virtual const char* NodeName() = 0;
    virtual void SetNodeName(const char* name) = 0;
    virtual int32_t NodeType() = 0;
    virtual const char* NodeValue() = 0;
    virtual void SetNodeValue(const char* value) = 0;
    virtual KivXmlImplNode* ParentNode() = 0;
    virtual KivXmlImplNode* PreviousSibling() = 0;
    // The node's XML text; null when it cannot be made.
    virtual const char* ToString() = 0;
    // Document members.
    virtual const char* ContentType() = 0;
    virtual const char* DocTypeDecl() = 0;
    virtual int32_t BytesTotal() = 0;
    virtual int32_t BytesLoaded() = 0;
    virtual bool IgnoreWhite() = 0;
    virtual void Load(const char* url) = 0;
    virtual bool Loaded() = 0;
    virtual void ParseXml(const char* text) = 0;
    virtual int32_t Status() = 0;
    // A script object keeps the node (Hold) or lets it go (Drop). A node
    // that something keeps stays valid across a new parse of its document,
    // with what lies below it; the rest of an old tree may be freed.
    virtual void Hold() {}
    virtual void Drop() {}
};

class KivXmlImpl {
  public:
    // A new document, parsed from `text` when given; null when refused.
    virtual KivXmlImplNode* CreateDocument(const char* text) = 0;

  protected:
    ~KivXmlImpl() = default;
};

// The installed implementation (process-wide); null until the host sets one.
extern KivXmlImpl* gpKivXmlImpl;
// Installs `impl`; null leaves the installed one in place.
void KivSetXmlImpl(KivXmlImpl* impl);
