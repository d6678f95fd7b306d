// The XML parser and node tree, and the script XML objects over them.
#include <vector>

#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/natives/xml/kiv_xml.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Exercises the parser at two levels: directly on implementation documents, which a test creates
// and deletes itself, and through the script objects that wrap them. For the second level, Xml
// builds an object from a text on the interpreter stack, and Get and Call read it by member name
// as a script would. Script values are kept by Hold until DropHeld, so a test that drops them
// early must first take its own references. The size tests use the limits in KivXmlBounds, and the
// lifetime tests combine DropHeld, KivDelayedRelease::Flush and the collector to see what
// survives.
class XmlTest : public NativesTest {
  protected:
    void SetSizes() override {
        KivSetValueTypeSize(KivVFT_XmlNode, sizeof(KivXmlNode));
        KivSetValueTypeSize(KivVFT_Xml, sizeof(KivXml));
        KivSetValueTypeSize(KivVFT_XmlAttributes, sizeof(KivXmlAttributes));
    }
    void SetUp() override {
        NativesTest::SetUp();
        // Installed after the base set-up, because `new XML` takes its document from this
        // implementation; without one the object is built but has no document.
        KivSetXmlImpl(KivGetDomXmlImpl());
    }
    // `new XML(text)`.
    KivXml* Xml(const char* text) {
        // The argument count must match the pushes. The one pushed text is popped here after the
        // constructor has read it, so the stack is level again for the test.
        gKivActionInterpreter.stackPush(S(text));
        KivXml* xml = KivXml::CreateFromArguments(1);
        gKivActionInterpreter.stackPop();
        return Hold(xml);
    }
    KivValue* Get(KivValue* object, const char* name) {
        // Null means that no table knows the name, which differs from a member whose value is
        // undefined. Null is passed through without Hold, so a test can compare against it.
        KivValue* v = object->GetMember(VyStringC(name));
        return v != nullptr ? Hold(v) : nullptr;
    }
    // An own member of a plain object (attribute objects answer through their table).
    KivValue* Own(KivValue* object, const char* name) {
        // The cast is unchecked, so this takes only values that really are a KivObject. The result
        // is not held, and null means the name is not in the object's own table.
        return static_cast<KivObject*>(object)->GetHash().Lookup(VyStringC(name));
    }
    std::string Print(const char* text) {
        KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument(text);
        const char* printed = document->ToString();
        // Copied before the document is deleted, so the result does not depend on its life. A null
        // print becomes "(none)", which keeps it apart from the empty text that the malformed
        // cases expect.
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
    // The printed form is normalised. Single quotes become double, &#65; and &#x42; decode to A
    // and B, and < and & are escaped again. The declaration and the comment disappear, CDATA turns
    // into escaped text, and a DOCTYPE is kept as written. An unknown entity and &#0; are not
    // decoded, so their ampersand is printed as &amp;.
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
    // Parsing stops at the fault and open elements are printed as if closed, so <a><b> gives <a><b
    // /></a>. Attributes finished before the fault stay: b survives the missing space before c,
    // while the b whose quote never closes is dropped. Unfinished CDATA leaves no text behind.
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

TEST_F(XmlTest, NestingAtTheDepthBoundParsesAndPrintsWithoutRecursion) {
    std::string text;
    for (int i = 0; i < KivXmlBounds::kDepth; ++i) text += "<d>";
    KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument(text.c_str());
    // The missing end tags are the only complaint: a depth of exactly kDepth is still accepted.
    EXPECT_EQ(document->Status(), kKivXmlMissingEndTag);
    // Stops the test on null, since the next line builds a std::string from the pointer.
    ASSERT_NE(document->ToString(), nullptr);
    // The innermost element prints as <d />, 5 characters, and each one around it adds <d> and
    // </d>, 7 more. Three levels give 2 * 7 + 5 = 19.
    EXPECT_EQ(std::string(document->ToString()).size(), static_cast<size_t>(KivXmlBounds::kDepth - 1) * 7 + 5);
    delete document;
}

// Documents past a bound are refused whole with their status: nothing of
// them is kept, and the other documents are untouched.
TEST_F(XmlTest, DocumentsPastTheBoundsAreRefusedWholeWithTheirStatus) {
    const auto repeat = [](const std::string& piece, int32_t times) {
        std::string text;
        for (int32_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"one level deeper than the bound", repeat("<d>", KivXmlBounds::kDepth + 1)},
        {"more nodes than a document holds", repeat("<a/>", KivXmlBounds::kNodesPerDocument + 1)},
    };
    // Made before the refused documents and read after them, to show that a refusal leaves another
    // document's tree alone.
    KivXml* kept = Xml("<k>kept</k>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text has to fit in a script string; otherwise the refusal would not show that the
        // XML bound was what stopped it.
        ASSERT_LE(c.text.size(), static_cast<size_t>(kVyStringMaxLength)) << "a script could not make it";
        KivXml* xml = Xml(c.text.c_str());
        EXPECT_EQ(Get(xml, "status")->toInteger(), kKivXmlTooLarge);
        EXPECT_FALSE(Call(xml, "hasChildNodes")->toBool());
        EXPECT_EQ(Text(Call(xml, "toString")), "");
        // The same document parses a small text afterwards.
        Call(xml, "parseXml", {S("<s/>")});
        EXPECT_EQ(Get(xml, "status")->toInteger(), kKivXmlOk);
        EXPECT_EQ(Text(Call(xml, "toString")), "<s />");
    }
    EXPECT_EQ(Text(Call(kept, "toString")), "<k>kept</k>");

    // A document grown by its scripts past its bytes: the change that would
    // pass them is refused whole and the node keeps what it had.
    KivXmlImplNode* document = KivGetDomXmlImpl()->CreateDocument("<a/>");
    KivXmlImplNode* element = document->FirstChild();
    // 64 values of 60000 bytes come to 3840000 bytes, enough to run into the document's bound
    // before the loop ends.
    const std::string value(60000, 'v');
    int32_t set = 0;
    for (int32_t i = 0; i < 64; ++i) {
        element->SetAttribute(("n" + std::to_string(i)).c_str(), value.c_str());
        set = 0;
        // Counted afresh after each store, because SetAttribute's outcome is not looked at here. A
        // pair with a null name ends the walk, and the count left by the last round is the one
        // checked below.
        for (KivXmlAttributePair p = element->FirstAttribute(); p.name != nullptr; p = element->NextAttribute()) ++set;
    }
    EXPECT_GT(set, 0);
    EXPECT_LT(static_cast<int64_t>(set) * 60000, KivXmlBounds::kBytesPerDocument);
    // Allows for the bytes that names and nodes take beside the values. With a bound of 1000000,
    // for example, 15 or 16 values would pass both checks: 16 * 60000 is 960000, still below it,
    // while 14 would mean that stores were refused too early.
    EXPECT_GT(static_cast<int64_t>(set + 1) * 60000, KivXmlBounds::kBytesPerDocument - 60000);
    delete document;
}

// All documents together are bounded too: documents that each fit are
// refused once the runtime's XML as a whole would pass its bound, and parse
// again once others are gone.
TEST_F(XmlTest, AllDocumentsTogetherAreBounded) {
    std::string text;
    // One element short of the limit for a single document, so that a refusal below comes from the
    // total and not from the document's own size.
    for (int32_t i = 0; i < KivXmlBounds::kNodesPerDocument - 1; ++i) text += "<a/>";
    ASSERT_LE(text.size(), static_cast<size_t>(kVyStringMaxLength));
    std::vector<KivXmlImplNode*> documents;
    int32_t refused = 0;
    // Two more documents than the total has room for. With 400 nodes in all and 100 per document,
    // six would be made: four take 396, and a fifth would bring them to 495.
    for (int32_t i = 0; i < KivXmlBounds::kNodesInAll / KivXmlBounds::kNodesPerDocument + 2; ++i) {
        documents.push_back(KivGetDomXmlImpl()->CreateDocument(text.c_str()));
        if (documents.back()->Status() == kKivXmlTooLarge) {
            ++refused;
            EXPECT_EQ(documents.back()->FirstChild(), nullptr);
        }
    }
    EXPECT_GE(refused, 2);
    EXPECT_EQ(documents.front()->Status(), kKivXmlOk);
    delete documents.front();
    // The last document was refused, and its object is used again here: the room given back by the
    // first one is enough for the same text.
    documents.back()->ParseXml(text.c_str());
    EXPECT_EQ(documents.back()->Status(), kKivXmlOk);
    for (KivXmlImplNode* d : documents) {
        // The first document was deleted above but its pointer is still in the vector, so it has
        // to be skipped or it would be deleted twice.
        if (d != documents.front()) delete d;
    }
}

// A document reparsed many times frees each old tree but for the nodes
// script objects hold, which stay valid with what lies below them.
TEST_F(XmlTest, AReparsedDocumentFreesTheOldTreeButTheNodesScriptsHold) {
    std::string text = "<r>";
    for (int i = 0; i < 64; ++i) text += "<e a='" + std::to_string(i) + "'>t</e>";
    text += "</r>";
    KivXml* xml = Xml(text.c_str());
    // A node kept from the first tree, with what lies below it.
    KivValue* kept = Get(Get(Get(xml, "firstChild"), "firstChild"), "nextSibling");
    // Both need references of their own before live() runs, because DropHeld lets go of everything
    // Get and Xml handed out.
    xml->AddRef();
    kept->AddRef();
    FERUL_PoolManager* pool = KivGetGeneralPool();
    // The order matters: dropping the held values can queue releases, the flush carries them out,
    // and only then does the byte count show what is really in use.
    const auto live = [this, pool] {
        DropHeld();
        KivDelayedRelease::Flush();
        return pool->GetStatistics().bytesAllocated;
    };
    live();  // only the kept node's wrapper is left
    const auto parse = [&](int32_t times) {
        for (int32_t i = 0; i < times; ++i) {
            Call(xml, "parseXml", {S(text.c_str())});
            // Drops the call's values after each parse, so they do not pile up over 3000 rounds
            // and hide or imitate a leak of tree nodes.
            live();
        }
        return live();
    };
    const uint32_t settled = parse(100);  // the runtime's own first-use blocks are made
    EXPECT_LE(parse(3000), settled) << "bytes grew with the parses";
    EXPECT_EQ(Text(Call(kept, "toString")), "<e a=\"1\">t</e>");
    EXPECT_EQ(Text(Get(Get(kept, "firstChild"), "nodeValue")), "t");
    EXPECT_TRUE(Get(kept, "parentNode")->isUndefined()) << "cut from the freed tree";
    EXPECT_TRUE(Get(kept, "nextSibling")->isUndefined());
    EXPECT_EQ(Text(Get(Get(xml, "firstChild"), "nodeName")), "r");
    // Measured again, since the reads above made new wrappers; live() drops them first, so the
    // difference below comes from the kept node alone.
    const uint32_t withKept = live();
    kept->Release();
    EXPECT_LT(live(), withKept) << "the kept part went with its last hold";
    xml->Release();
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
    // The end of a sibling list reads as undefined and not as a null pointer, so the member itself
    // is still found.
    EXPECT_TRUE(Get(Get(root, "lastChild"), "nextSibling")->isUndefined());
    EXPECT_EQ(Text(Get(Get(b, "parentNode"), "nodeName")), "r");
    EXPECT_EQ(Text(Own(Get(root, "attributes"), "a")), "1");
    EXPECT_TRUE(Call(root, "hasChildNodes")->toBool());
    EXPECT_FALSE(Call(text, "hasChildNodes")->toBool());
    EXPECT_EQ(Text(Call(b, "toString")), "<b>t</b>");
    EXPECT_EQ(Text(Call(xml, "toString")), "<r a=\"1\"><b>t</b><c /></r>");
    // Two reads give two wrappers on one node.
    KivValue* again = Get(root, "firstChild");
    // Both wrappers are still held, so the differing addresses cannot come from one being freed
    // and the other made in its place.
    EXPECT_NE(again, b);
    EXPECT_EQ(static_cast<KivXmlNode*>(again)->GetNode(), static_cast<KivXmlNode*>(b)->GetNode());
}

TEST_F(XmlTest, StoresReachTheNodeAndNothingElse) {
    KivXml* xml = Xml("<r a='1'>t</r>");
    KivValue* root = Get(xml, "firstChild");
    // Member names match without regard to case, here and for nodevalue below.
    EXPECT_TRUE(root->SetMember(VyStringC("NODENAME"), S("q")));
    EXPECT_EQ(Text(Get(root, "nodeName")), "q");
    // The store still returns true: it counts as handled even though the value is dropped and the
    // name stays q.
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
    // The store goes to the element behind the object, so the new attribute appears only in an
    // attributes object read afterwards.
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
    // Replaces the whole tree, the DOCTYPE included, and accepts two elements at the top level.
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
    // Lets go of the test's references so that only the two rooted wrappers are left. The flush
    // must come before the collection, or queued releases would still keep values alive.
    DropHeld();
    KivDelayedRelease::Flush();
    KivGarbageCollect();  // the XML object is reachable only through the wrappers
    EXPECT_EQ(Text(Get(inner, "nodeName")), "b");
    EXPECT_EQ(Text(Call(inner, "toString")), "<b>t</b>");
    // The roots are cleared before the references go, and the last collection can then reclaim the
    // wrappers together with the document they kept.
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
    // Set directly, because KivSetXmlImpl ignores null and could not remove the implementation.
    gpKivXmlImpl = nullptr;
    KivSetXmlImpl(nullptr);  // ignored
    EXPECT_EQ(gpKivXmlImpl, nullptr);
    KivXml* xml = Hold(KivXml::CreateFromArguments(0));
    // The report exists only in builds with the debug checks, so the expected answer follows that
    // constant and the test holds in both kinds of build.
    EXPECT_EQ(zqtest::KivHost::Reported("gpKivXmlImpl"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(Text(Get(xml, "nodeName")), "null");
    EXPECT_EQ(Get(xml, "status")->toInteger(), 0);
    EXPECT_FALSE(Call(xml, "hasChildNodes")->toBool());
}

}  // namespace
