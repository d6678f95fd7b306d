// The script XML classes: XMLNode wrappers (type 24), the XML document
// object (type 25) and attribute objects (type 26). They forward to the
// installed XML implementation (kiv_xml_impl.h) and turn its answers into
// script values; a new wrapper is made at every access.
//
// Every wrapper holds a counted reference to the XML object whose document
// its node belongs to, so a node wrapper can never outlive the document it
// points into. Member stores on nodes and documents are always handled, so
// no own member can be added to them.
#pragma once

#include "kiv/script/natives/xml/kiv_xml_impl.h"
#include "kiv/script/value/kiv_object.h"

class KivXml;

class KivXmlNode : public KivObject {
  public:
    // `owner` is the XML object that owns the node's document (null for the
    // XML object itself).
    KivXmlNode(int32_t type, KivXmlImplNode* node, KivXml* owner);

    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;
    void PreDestroy() override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

    KivXmlImplNode* GetNode() const { return mpNode; }
    // The XML object that keeps the document alive.
    KivXml* GetOwner();

  protected:
    KivXmlImplNode* mpNode;

  private:
    KivValue* mpOwner;  // one reference; null for a document object
};

class KivXml : public KivXmlNode {
  public:
    // Owns the document from construction to PreDestroy.
    explicit KivXml(KivXmlImplNode* document) : KivXmlNode(KivVFT_Xml, document, nullptr) {}
    // `new XML(...)`: with exactly one string argument its text is parsed.
    static KivXml* CreateFromArguments(int32_t count);

    KivValue* GetMember(const VyStringC& name) override;
    void PreDestroy() override;
};

class KivXmlAttributes : public KivObject {
  public:
    KivXmlAttributes(KivXmlImplNode* node, KivXml* owner);
    // A string value sets the attribute on the node; always handled.
    bool SetMember(const VyStringC& name, KivValue* value) override;
    void PreDestroy() override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

  private:
    KivXmlImplNode* mpNode;
    KivValue* mpOwner;  // one reference
};

namespace KivXmlNatives {
void ReleaseStatics();
}  // namespace KivXmlNatives
