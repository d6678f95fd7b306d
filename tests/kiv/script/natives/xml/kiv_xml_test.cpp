// The XML parser and node tree, and the script XML objects over them.
#include <vector>

#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/natives/xml/kiv_xml.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class XmlTest : public NativesTest {
  protected:
    void SetSizes() override {
        KivSetValueTypeSize(KivVFT_XmlNode, sizeof(KivXmlNode));
        KivSetValueTypeSize(KivVFT_Xml, sizeof(KivXml));
        KivSetValueTypeSize(KivVFT_XmlAttributes, sizeof(KivXmlAttributes));
    }
    void SetUp() override {
        NativesTest::SetUp();
        KivSetXmlImpl(KivGetDomXmlImpl());
    }
    // `new XML(text)`.
    KivXml* Xml(const char* text) {
        gKivActionInterpreter.stackPush(S(text));
        KivXml* xml = KivXml::CreateFromArguments(1);
        gKivActionInterpreter.stackPop();
        return Hold(xml);
    }
    KivValue* Get(KivValue* object, const char* name) {
        KivValue* v = object->GetMember(VyStringC(name));
        return v != nullptr ? Hold(v) : nullptr;
    }
    // An own member of a plain object (attribute objects answer through their table).
    KivValue* Own(KivValue* object, const char* name) {
        return static_cast<KivObject*>(object)->GetHash().Lookup(VyStringC(name));
    }
    std::string Print(const char* text) {
        KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument(text);
        const char* printed = document->ToString();
        std::string out = printed != nullptr ? printed : "(none)";
        delete document;
        return out;
    }
    int32_t StatusOf(const char* text) {
        KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument(text);
        const int32_t status = document->Status();
        delete document;
        return status;
    }
};

TEST_F(XmlTest, WellFormedDocumentsParseAndPrint) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"<a/>", "<a />"},
        {"<a x='1' y=\"&lt;2&#65;&#x42;\">t&amp;u</a>", "<a x=\"1\" y=\"&lt;2AB\">t&amp;u</a>"},
        {"<?xml version=\"1.0\"?><!-- note --><r><![CDATA[<raw>]]></r>", "<r>&lt;raw&gt;</r>"},
        {"<!DOCTYPE r [<!ELEMENT r ANY>]><r>\xC3\xA9</r>", "<!DOCTYPE r [<!ELEMENT r ANY>]><r>\xC3\xA9</r>"},
        {"plain &unknown; &#0; text", "plain &amp;unknown; &amp;#0; text"},
        {"<a>\n  <b />\n</a>", "<a>\n  <b />\n</a>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusOf(c.text), kKivXmlOk) << c.text;
        EXPECT_EQ(Print(c.text), c.printed) << c.text;
    }
}

TEST_F(XmlTest, MalformedTextGivesAStatusAndKeepsWhatParsed) {
    struct Case {
        const char* text;
        int32_t status;
        const char* printed;
    };
    const Case cases[] = {
        {"<a><![CDATA[x</a>", kKivXmlUnterminatedCData, "<a />"},
        {"<?xml version", kKivXmlUnterminatedDeclaration, ""},
        {"<!DOCTYPE a [", kKivXmlUnterminatedDocType, ""},
        {"<a><!-- x", kKivXmlUnterminatedComment, "<a />"},
        {"<a b>", kKivXmlMalformedElement, "<a />"},
        {"<a b='1'c='2'/>", kKivXmlMalformedElement, "<a b=\"1\" />"},
        {"< a/>", kKivXmlMalformedElement, ""},
        {"<a b=\"1/>", kKivXmlUnterminatedAttribute, "<a />"},
        {"<a><b>", kKivXmlMissingEndTag, "<a><b /></a>"},
        {"<a></b>", kKivXmlUnexpectedEndTag, "<a />"},
        {"</a>", kKivXmlUnexpectedEndTag, ""},
        {"<a></a x>", kKivXmlMalformedElement, "<a />"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusOf(c.text), c.status) << c.text;
        EXPECT_EQ(Print(c.text), c.printed) << c.text;
    }
}

TEST_F(XmlTest, DeepNestingNeitherParsesNorFreesByRecursion) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<d>";
    KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument(text.c_str());
    EXPECT_EQ(document->Status(), kKivXmlMissingEndTag);
    EXPECT_EQ(document->ToString(), nullptr);  // longer than a runtime string: refused, not cut
    delete document;
}

TEST_F(XmlTest, ScriptNodesWalkTheTree) {
    KivXml* xml = Xml("<r a='1'><b>t</b><c/></r>");
    EXPECT_EQ(Get(xml, "status")->toInteger(), 0);
    KivValue* root = Get(xml, "firstChild");
    ASSERT_TRUE(root->isXmlNode());
    EXPECT_EQ(Text(Get(root, "nodeName")), "r");
    EXPECT_EQ(Get(root, "nodeType")->toInteger(), 1);
    KivValue* children = Get(root, "childNodes");
    ASSERT_TRUE(children->isArray());
    EXPECT_EQ(static_cast<KivArray*>(children)->GetLength(), 2);
    KivValue* b = Get(root, "firstChild");
    KivValue* text = Get(b, "firstChild");
    EXPECT_EQ(Get(text, "nodeType")->toInteger(), 3);
    EXPECT_EQ(Text(Get(text, "nodeValue")), "t");
    // A node without a name gives the text null, not the undefined value.
    KivValue* name = Get(text, "nodeName");
    EXPECT_TRUE(name->isString());
    EXPECT_EQ(Text(name), "null");
    EXPECT_EQ(Text(Get(Get(b, "nextSibling"), "nodeName")), "c");
    EXPECT_TRUE(Get(Get(root, "lastChild"), "nextSibling")->isUndefined());
    EXPECT_EQ(Text(Get(Get(b, "parentNode"), "nodeName")), "r");
    EXPECT_EQ(Text(Own(Get(root, "attributes"), "a")), "1");
    EXPECT_TRUE(Call(root, "hasChildNodes")->toBool());
    EXPECT_FALSE(Call(text, "hasChildNodes")->toBool());
    EXPECT_EQ(Text(Call(b, "toString")), "<b>t</b>");
    EXPECT_EQ(Text(Call(xml, "toString")), "<r a=\"1\"><b>t</b><c /></r>");
    // Two reads give two wrappers on one node.
    KivValue* again = Get(root, "firstChild");
    EXPECT_NE(again, b);
    EXPECT_EQ(static_cast<KivXmlNode*>(again)->GetNode(), static_cast<KivXmlNode*>(b)->GetNode());
}

TEST_F(XmlTest, StoresReachTheNodeAndNothingElse) {
    KivXml* xml = Xml("<r a='1'>t</r>");
    KivValue* root = Get(xml, "firstChild");
    EXPECT_TRUE(root->SetMember(VyStringC("NODENAME"), S("q")));
    EXPECT_EQ(Text(Get(root, "nodeName")), "q");
    EXPECT_TRUE(root->SetMember(VyStringC("nodeName"), I(5)));  // not a string: dropped
    EXPECT_EQ(Text(Get(root, "nodeName")), "q");
    KivValue* text = Get(root, "firstChild");
    text->SetMember(VyStringC("nodevalue"), S("u"));
    EXPECT_EQ(Text(Call(xml, "toString")), "<q a=\"1\">u</q>");
    // Handled stores add no own member.
    EXPECT_TRUE(xml->SetMember(VyStringC("onLoad"), S("f")));
    EXPECT_EQ(xml->GetHash().Lookup(VyStringC("onLoad")), nullptr);
    KivValue* attributes = Get(root, "attributes");
    EXPECT_TRUE(attributes->SetMember(VyStringC("b"), S("2")));
    EXPECT_EQ(Own(attributes, "b"), nullptr);  // the object is not changed
    EXPECT_EQ(Text(Own(Get(root, "attributes"), "b")), "2");
}

TEST_F(XmlTest, DocumentMembers) {
    KivXml* xml = Xml("<!DOCTYPE r><r/>");
    EXPECT_EQ(Text(Get(xml, "docTypeDecl")), "<!DOCTYPE r>");
    EXPECT_TRUE(Get(xml, "loaded")->toBool());
    EXPECT_FALSE(Get(xml, "ignoreWhite")->toBool());
    EXPECT_EQ(Call(xml, "getBytesTotal")->toInteger(), 0);
    EXPECT_EQ(xml->GetMember(VyStringC("createElement")), nullptr);
    Call(xml, "parseXml", {S("<n>1</n><m/>")});
    EXPECT_EQ(Text(Call(xml, "toString")), "<n>1</n><m />");
    EXPECT_EQ(Text(Get(xml, "docTypeDecl")), "null");
    Call(xml, "parseXml", {I(3)});  // not a string: ignored
    EXPECT_EQ(Text(Call(xml, "toString")), "<n>1</n><m />");
    // Undefined from the node table falls through to the document table: nothing.
    EXPECT_EQ(Get(Hold(new KivXml(nullptr)), "firstChild"), nullptr);
}

TEST_F(XmlTest, ANodeWrapperKeepsItsDocumentAlive) {
    KivXml* xml = Xml("<r><b>t</b></r>");
    KivValue* inner = Get(Get(xml, "firstChild"), "firstChild");
    KivValue* attributes = Get(inner, "attributes");
    Call(xml, "parseXml", {S("<other/>")});  // the old tree stays valid
    // What script variables would be: a reference and a root each.
    inner->AddRef();
    attributes->AddRef();
    inner->setGCRoot(1);
    attributes->setGCRoot(1);
    DropHeld();
    KivDelayedRelease::Flush();
    KivGarbageCollect();  // the XML object is reachable only through the wrappers
    EXPECT_EQ(Text(Get(inner, "nodeName")), "b");
    EXPECT_EQ(Text(Call(inner, "toString")), "<b>t</b>");
    inner->setGCRoot(0);
    attributes->setGCRoot(0);
    DropHeld();
    inner->Release();
    attributes->Release();
    KivDelayedRelease::Flush();
    KivGarbageCollect();
}

TEST_F(XmlTest, WithoutAnImplementationTheObjectHasNoDocument) {
    expectNoReports = false;
    gpKivXmlImpl = nullptr;
    KivSetXmlImpl(nullptr);  // ignored
    EXPECT_EQ(gpKivXmlImpl, nullptr);
    KivXml* xml = Hold(KivXml::CreateFromArguments(0));
    EXPECT_EQ(zqtest::KivHost::Reported("gpKivXmlImpl"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(Text(Get(xml, "nodeName")), "null");
    EXPECT_EQ(Get(xml, "status")->toInteger(), 0);
    EXPECT_FALSE(Call(xml, "hasChildNodes")->toBool());
}

}  // namespace
