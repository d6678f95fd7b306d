// The runtime's XML node tree, parser and printer.
#include "kiv/script/natives/xml/kiv_xml_dom.h"

#include <cstring>
#include <new>

#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/vy_string.h"

namespace {

// Builds an XML tree from text, answers questions about it and prints it back. Parser makes nodes
// through DomNode::Create, which charges their size to the document and to the totals in sAll and
// links them into the document's chain. That chain decides ownership: deleting the document frees
// what is on it, whether or not it still hangs in the tree. A new parse retires the old tree
// first: held nodes stay with their subtrees as separate parts until the last Drop, the rest is
// freed. SetText and AddAttribute keep the charges in step with stored texts.
class DomNode;

// One link of an element's attribute list, which keeps the order in which names were first set.
struct Attribute {
    VyStringC name;
    VyStringC value;
    Attribute* next = nullptr;
};

// Yields null when there is no pool or it refuses the block. Blocks made here must go back through
// DeleteBlock with the same type, since the pool is told the size.
template <class T>
T* NewBlock() {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->MemAlloc(sizeof(T)) : nullptr;
    return block != nullptr ? new (block) T() : nullptr;
}

template <class T>
void DeleteBlock(T* object) {
    // Null is allowed so that AddAttribute can use one failure path whether or not its block was
    // made.
    if (object == nullptr) return;
    object->~T();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(object, sizeof(T));
}

// Appends bytes unless the text would outgrow a runtime string.
bool AppendChecked(VyStringC& out, const char* text, int32_t count) {
    // Appending nothing succeeds here; the length test at the end would otherwise report a failure
    // for an empty string.
    if (count <= 0) return true;
    if (out.GetLength() + count > kVyStringMaxLength) return false;
    out.Append(text, count);
    // At least one byte was appended, so a string that is still empty means the append did not
    // work.
    return out.GetLength() > 0;
}

// The bytes a text of `length` takes: its buffer with the header.
int64_t TextBytes(int32_t length) { return length > 0 ? int64_t{length} + 12 : 0; }

// What every document holds together (simulation thread only).
struct Usage {
    int64_t bytes = 0;
    int32_t nodes = 0;
};
// The sum over live documents. Charge and Refund move it together with the document's own totals,
// so a missed refund would shrink the room for later documents.
Usage sAll;

class DomNode final : public KivXmlImplNode {
  public:
    // A null document makes the node its own document, and IsDocument tests for just that.
    DomNode(DomNode* document, int32_t type) : mDocument(document != nullptr ? document : this), mType(type) {}
    ~DomNode() override;

    // A node of `document` (charged to it and counted on its chain); null
    // when the bounds or the pool refuse it.
    static DomNode* Create(DomNode* document, int32_t type);
    // Deleting a document (through the interface) returns its block to the pool.
    static void operator delete(void* block, size_t size) {
        if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(block, size);
    }

    KivXmlAttributePair FirstAttribute() override {
        mAttributeCursor = mFirstAttribute;
        return Pair(mAttributeCursor);
    }
    KivXmlAttributePair NextAttribute() override {
        // The cursor stays null once the end is reached, so further calls keep answering the null
        // pair. One cursor per node means one attribute walk at a time.
        if (mAttributeCursor != nullptr) mAttributeCursor = mAttributeCursor->next;
        return Pair(mAttributeCursor);
    }
    void SetAttribute(const char* name, const char* value) override;
    // Sets or adds an attribute of an element; a status other than
    // kKivXmlOk changes nothing.
    int32_t AddAttribute(const char* name, const char* value);
    KivXmlImplNode* BeginChildren() override {
        mChildCursor = mFirstChild;
        return mChildCursor;
    }
    KivXmlImplNode* NextChild() override {
        if (mChildCursor != nullptr) mChildCursor = mChildCursor->mNext;
        return mChildCursor;
    }
    KivXmlImplNode* FirstChild() override { return mFirstChild; }
    // Counts by walking the siblings, so the cost grows with the children; the child cursor is not
    // moved.
    int32_t ChildCount() override {
        int32_t n = 0;
        for (DomNode* c = mFirstChild; c != nullptr; c = c->mNext) ++n;
        return n;
    }
    KivXmlImplNode* LastChild() override { return mLastChild; }
    KivXmlImplNode* NextSibling() override { return mNext; }
    // A document carries the element type as well, so the extra test is what keeps it nameless.
    const char* NodeName() override { return mType == kKivXmlElement && !IsDocument() ? mName.c_str() : nullptr; }
    void SetNodeName(const char* name) override {
        if (mType == kKivXmlElement && !IsDocument() && name != nullptr) SetText(mName, name, Length(name));
    }
    int32_t NodeType() override { return mType; }
    const char* NodeValue() override { return mType == kKivXmlText ? mValue.c_str() : nullptr; }
    void SetNodeValue(const char* value) override {
        if (mType == kKivXmlText && value != nullptr) SetText(mValue, value, Length(value));
    }
    KivXmlImplNode* ParentNode() override { return mParent; }
    KivXmlImplNode* PreviousSibling() override { return mPrevious; }
    const char* ToString() override;
    const char* ContentType() override { return "text/xml"; }
    const char* DocTypeDecl() override {
        return mDocument->mDocType.GetLength() > 0 ? mDocument->mDocType.c_str() : nullptr;
    }
    int32_t BytesTotal() override { return 0; }
    int32_t BytesLoaded() override { return 0; }
    bool IgnoreWhite() override { return mDocument->mIgnoreWhite; }
    void Load(const char*) override { mDocument->mLoaded = false; }
    bool Loaded() override { return mDocument->mLoaded; }
    void ParseXml(const char* text) override;
    int32_t Status() override { return mDocument->mStatus; }
    void Hold() override;
    void Drop() override;

    bool IsDocument() const { return mDocument == this; }
    void AppendChild(DomNode* child);

  private:
    friend class Parser;

    static KivXmlAttributePair Pair(const Attribute* a) {
        return a != nullptr ? KivXmlAttributePair{a->name.c_str(), a->value.c_str()} : KivXmlAttributePair{nullptr, nullptr};
    }
    static int32_t Length(const char* text) {
        // Reading stops one byte past the limit. That is enough for callers to see the text as too
        // long, and the count still fits 32 bits.
        return static_cast<int32_t>(strnlen(text, static_cast<size_t>(kVyStringMaxLength) + 1));
    }
    bool Print(VyStringC& out);

    // Charges `bytes` (and `nodes`) to this node's document and to all
    // documents; false, charging nothing, past a bound.
    bool CanCharge(int64_t bytes, int32_t nodes) const;
    bool Charge(int64_t bytes, int32_t nodes);
    void Refund(int64_t bytes, int32_t nodes);
    // Replaces `field` (one of this node's texts) with `length` bytes of
    // `text`, charged as it grows; a status other than kKivXmlOk leaves it.
    int32_t SetText(VyStringC& field, const char* text, int32_t length);
    // The topmost node above this one: the document, or the root of a part
    // of an old tree that is held.
    DomNode* Top();
    // A document's current tree is cut from it: every node no script object
    // holds is freed, each held one stays with what lies below it.
    void RetireTree();
    // Frees a node and everything below it (the document frees its chain).
    static void FreeSubtree(DomNode* root);
    static void Free(DomNode* node);

    // Set once by the constructor. Nodes of a retired tree still point here, so their refunds
    // reach the right document.
    DomNode* mDocument;
    int32_t mType;
    VyStringC mName;
    VyStringC mValue;
    Attribute* mFirstAttribute = nullptr;
    Attribute* mLastAttribute = nullptr;
    Attribute* mAttributeCursor = nullptr;
    DomNode* mParent = nullptr;
    DomNode* mFirstChild = nullptr;
    DomNode* mLastChild = nullptr;
    DomNode* mPrevious = nullptr;
    DomNode* mNext = nullptr;
    DomNode* mChildCursor = nullptr;
    // The document's chain of every node it holds (the document heads it).
    DomNode* mMadePrevious = nullptr;
    DomNode* mMadeNext = nullptr;
    DomNode* mWork = nullptr;      // the retiring walk's list
    int32_t mHolds = 0;            // script objects on this node
    int32_t mPartHolds = 0;        // on the root of a held part of an old tree: the holds in it
    // Grows and shrinks with the node's texts and attributes, so freeing the node can refund this
    // one number.
    int64_t mBytes = 0;            // what this node is charged
    // Document fields.
    VyStringC mText;  // the last ToString result of any of its nodes
    VyStringC mDocType;
    int64_t mDocumentBytes = 0;
    int32_t mDocumentNodes = 0;
    int32_t mStatus = kKivXmlOk;
    bool mLoaded = false;
    bool mIgnoreWhite = false;
};

bool DomNode::CanCharge(int64_t bytes, int32_t nodes) const {
    const DomNode* d = mDocument;
    // Landing exactly on a bound is allowed. Document and overall limits are tested together,
    // before anything is added.
    return d->mDocumentBytes + bytes <= KivXmlBounds::kBytesPerDocument &&
           d->mDocumentNodes + nodes <= KivXmlBounds::kNodesPerDocument &&
           sAll.bytes + bytes <= KivXmlBounds::kBytesInAll && sAll.nodes + nodes <= KivXmlBounds::kNodesInAll;
}

bool DomNode::Charge(int64_t bytes, int32_t nodes) {
    if (!CanCharge(bytes, nodes)) return false;
    DomNode* d = mDocument;
    d->mDocumentBytes += bytes;
    d->mDocumentNodes += nodes;
    sAll.bytes += bytes;
    sAll.nodes += nodes;
    mBytes += bytes;
    return true;
}

void DomNode::Refund(int64_t bytes, int32_t nodes) {
    DomNode* d = mDocument;
    d->mDocumentBytes -= bytes;
    d->mDocumentNodes -= nodes;
    sAll.bytes -= bytes;
    sAll.nodes -= nodes;
    mBytes -= bytes;
}

int32_t DomNode::SetText(VyStringC& field, const char* text, int32_t length) {
    if (length > kVyStringMaxLength) return kKivXmlTooLarge;
    // Only the difference is charged. Going from 5 to 8 bytes costs 20 - 17 = 3; going from 5 to 0
    // gives -17, which is refunded at the end.
    const int64_t change = TextBytes(length) - TextBytes(field.GetLength());
    if (change > 0 && !Charge(change, 0)) return kKivXmlTooLarge;
    // The new text is built aside, so a failed append leaves the old one in the field and only the
    // extra charge has to be undone.
    VyStringC made;
    if (!AppendChecked(made, text, length)) {
        if (change > 0) Refund(change, 0);
        return kKivXmlOutOfMemory;
    }
    field = made;
    // A shrinking text is refunded only after the replacement, because a failure before this point
    // keeps the longer text and its charge.
    if (change < 0) Refund(-change, 0);
    return kKivXmlOk;
}

DomNode* DomNode::Create(DomNode* document, int32_t type) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->MemAlloc(sizeof(DomNode)) : nullptr;
    if (block == nullptr) return nullptr;
    DomNode* node = new (block) DomNode(document, type);
    // A document is neither charged for its own block nor put on a chain; it is the chain's head.
    if (document == nullptr) return node;
    // The charge follows construction because it goes through mDocument. On refusal the node is
    // not on the chain yet, so destroying it and returning the block is enough.
    if (!node->Charge(sizeof(DomNode), 1)) {
        node->~DomNode();
        pool->MemFree(block, sizeof(DomNode));
        return nullptr;
    }
    // Inserted right behind the document, which takes the same time however many nodes there are.
    // The chain therefore runs from newest to oldest.
    node->mMadePrevious = document;
    node->mMadeNext = document->mMadeNext;
    if (document->mMadeNext != nullptr) document->mMadeNext->mMadePrevious = node;
    document->mMadeNext = node;
    return node;
}

DomNode::~DomNode() {
    for (Attribute* a = mFirstAttribute; a != nullptr;) {
        Attribute* next = a->next;
        DeleteBlock(a);
        a = next;
    }
    // An ordinary node ends here after freeing its attributes. Going on is for the document alone.
    if (!IsDocument()) return;
    // The document frees every node it holds; the caller frees the document.
    for (DomNode* n = mMadeNext; n != nullptr;) {
        DomNode* next = n->mMadeNext;
        // The refund needs the node's document pointer and byte count, so it comes before the
        // destructor.
        n->Refund(n->mBytes, 1);
        n->~DomNode();
        KivGetGeneralPool()->MemFree(n, sizeof(DomNode));
        n = next;
    }
    // What remains is the charge for the document's own texts, such as its document type. The node
    // count is 0 because the document was never counted.
    Refund(mBytes, 0);
}

// Takes the node off the chain and returns its charge and block. Parent and sibling links
// elsewhere are left as they are, so callers must already be done with them.
void DomNode::Free(DomNode* node) {
    if (node->mMadePrevious != nullptr) node->mMadePrevious->mMadeNext = node->mMadeNext;
    if (node->mMadeNext != nullptr) node->mMadeNext->mMadePrevious = node->mMadePrevious;
    node->Refund(node->mBytes, 1);
    node->~DomNode();
    KivGetGeneralPool()->MemFree(node, sizeof(DomNode));
}

void DomNode::FreeSubtree(DomNode* root) {
    // The list of nodes still to free is threaded through mWork, so a deep tree needs neither
    // recursion nor extra memory.
    DomNode* work = root;
    root->mWork = nullptr;
    while (work != nullptr) {
        DomNode* n = work;
        work = n->mWork;
        // Children are queued before their parent is freed, since its first-child link is the way
        // to them.
        for (DomNode* c = n->mFirstChild; c != nullptr; c = c->mNext) {
            c->mWork = work;
            work = c;
        }
        Free(n);
    }
}

DomNode* DomNode::Top() {
    DomNode* n = this;
    while (n->mParent != nullptr) n = n->mParent;
    return n;
}

void DomNode::Hold() {
    ++mHolds;
    // In the current tree the hold is noted on the node alone, and RetireTree adds such holds up
    // later. In a part already cut off, the part's root must count it now.
    DomNode* top = Top();
    if (!top->IsDocument()) ++top->mPartHolds;
}

void DomNode::Drop() {
    // Keeps the count from going below zero when there is no hold to give back.
    if (mHolds <= 0) return;
    --mHolds;
    DomNode* top = Top();
    // The last hold in a cut-off part frees the whole part, which may include this node, so
    // nothing may follow this line. In the current tree a drop to zero frees nothing.
    if (!top->IsDocument() && --top->mPartHolds == 0) FreeSubtree(top);
}

void DomNode::RetireTree() {
    DomNode* work = nullptr;
    // The top-level nodes are queued through mWork before the document lets go of them; their
    // sibling links are still needed for this loop.
    for (DomNode* c = mFirstChild; c != nullptr; c = c->mNext) {
        c->mWork = work;
        work = c;
    }
    mFirstChild = nullptr;
    mLastChild = nullptr;
    mChildCursor = nullptr;
    while (work != nullptr) {
        DomNode* n = work;
        work = n->mWork;
        n->mWork = nullptr;
        // A held node becomes the root of its own part. Its descendants are not queued, so a held
        // node further down stays inside this part and does not start another.
        if (n->mHolds > 0) {
            // Kept with what lies below it; its parent and siblings go.
            n->mParent = nullptr;
            n->mPrevious = nullptr;
            n->mNext = nullptr;
            int32_t holds = 0;
            // Visits the part in document order without recursion to add up its holds. If the root
            // has 1 and a grandchild 2, the part starts with 3 and goes at the third Drop.
            for (DomNode* m = n; m != nullptr;) {
                holds += m->mHolds;
                if (m->mFirstChild != nullptr) {
                    m = m->mFirstChild;
                    continue;
                }
                while (m != n && m->mNext == nullptr) m = m->mParent;
                // Climbing back to the part's root ends the walk; its sibling link was cut above,
                // so the walk cannot leave the part.
                m = m != n ? m->mNext : nullptr;
            }
            n->mPartHolds = holds;
            continue;
        }
        // An unheld node goes, but its children are queued first because one of them may be held.
        for (DomNode* c = n->mFirstChild; c != nullptr; c = c->mNext) {
            c->mWork = work;
            work = c;
        }
        Free(n);
    }
}

void DomNode::SetAttribute(const char* name, const char* value) {
    // Text nodes and the document take no attributes. The status of AddAttribute is dropped, so a
    // refused change leaves the old value without a sign to the caller.
    if (name == nullptr || value == nullptr || mType != kKivXmlElement || IsDocument()) return;
    AddAttribute(name, value);
}

int32_t DomNode::AddAttribute(const char* name, const char* value) {
    for (Attribute* a = mFirstAttribute; a != nullptr; a = a->next) {
        // A repeated name replaces the value in place, so the last value wins and the attribute
        // keeps its position.
        if (a->name.Equal(name)) return SetText(a->value, value, Length(value));
    }
    const int32_t nameLength = Length(name);
    const int32_t valueLength = Length(value);
    if (nameLength > kVyStringMaxLength || valueLength > kVyStringMaxLength) return kKivXmlTooLarge;
    // A 2-byte name and a 3-byte value take 14 + 15 = 29 bytes on top of the list entry. The whole
    // sum is charged before the block is requested.
    const int64_t bytes = static_cast<int64_t>(sizeof(Attribute)) + TextBytes(nameLength) + TextBytes(valueLength);
    if (!Charge(bytes, 0)) return kKivXmlTooLarge;
    Attribute* a = NewBlock<Attribute>();
    // The tests run left to right, so the strings are touched only if the block exists. A failure
    // undoes block and charge, and the list has not been changed yet.
    if (a == nullptr || !AppendChecked(a->name, name, nameLength) || !AppendChecked(a->value, value, valueLength)) {
        DeleteBlock(a);
        Refund(bytes, 0);
        return kKivXmlOutOfMemory;
    }
    if (mLastAttribute != nullptr) {
        mLastAttribute->next = a;
    } else {
        mFirstAttribute = a;
    }
    mLastAttribute = a;
    return kKivXmlOk;
}

// Expects a node that has no parent or siblings yet; its own next link is not reset here.
void DomNode::AppendChild(DomNode* child) {
    child->mParent = this;
    child->mPrevious = mLastChild;
    if (mLastChild != nullptr) {
        mLastChild->mNext = child;
    } else {
        mFirstChild = child;
    }
    mLastChild = child;
}

// Escapes the characters that cannot stand in text or attribute values.
bool AppendEscaped(VyStringC& out, const VyStringC& text) {
    const char* p = text.c_str();
    // Plain characters are gathered into runs and copied in one piece when an entity or the end
    // comes. Two special characters in a row leave an empty run, which AppendChecked accepts.
    const char* run = p;
    for (; *p != '\0'; ++p) {
        const char* entity = nullptr;
        switch (*p) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            default: break;
        }
        if (entity == nullptr) continue;
        if (!AppendChecked(out, run, static_cast<int32_t>(p - run))) return false;
        if (!AppendChecked(out, entity, static_cast<int32_t>(std::strlen(entity)))) return false;
        run = p + 1;
    }
    return AppendChecked(out, run, static_cast<int32_t>(p - run));
}

bool AppendText(VyStringC& out, const char* text) {
    return AppendChecked(out, text, static_cast<int32_t>(std::strlen(text)));
}

// Prints the subtree without recursion: down through first children, then
// along siblings, closing elements on the way up.
bool DomNode::Print(VyStringC& out) {
    DomNode* node = this;
    // True when a node is reached from above or from its left sibling, false when the walk comes
    // back up to it from its last child.
    bool entering = true;
    while (node != nullptr) {
        if (entering) {
            if (node->mType == kKivXmlText) {
                if (!AppendEscaped(out, node->mValue)) return false;
            } else if (!node->IsDocument()) {
                if (!AppendText(out, "<") || !AppendText(out, node->mName.c_str())) return false;
                for (Attribute* a = node->mFirstAttribute; a != nullptr; a = a->next) {
                    if (!AppendText(out, " ") || !AppendText(out, a->name.c_str()) || !AppendText(out, "=\"") ||
                        !AppendEscaped(out, a->value) || !AppendText(out, "\"")) {
                        return false;
                    }
                }
                // An element without children is closed at once. The walk never climbs back to it,
                // so no end tag follows.
                if (!AppendText(out, node->mFirstChild != nullptr ? ">" : " />")) return false;
            } else if (node->mDocType.GetLength() > 0 && !AppendText(out, node->mDocType.c_str())) {
                return false;
            }
            if (node->mFirstChild != nullptr) {
                node = node->mFirstChild;
                continue;
            }
        } else if (node->mType == kKivXmlElement && !node->IsDocument()) {
            if (!AppendText(out, "</") || !AppendText(out, node->mName.c_str()) || !AppendText(out, ">")) return false;
        }
        // Stops at the starting node before its siblings are looked at, so printing an inner node
        // gives its own subtree only.
        if (node == this) break;
        if (node->mNext != nullptr) {
            node = node->mNext;
            entering = true;
        } else {
            node = node->mParent;
            entering = false;
        }
    }
    return true;
}

const char* DomNode::ToString() {
    VyStringC text;
    // A failed print leaves the previous text in place.
    if (!Print(text)) return nullptr;
    // The result is shared by the nodes of a document. The returned pointer holds until the next
    // ToString on any of them or the next parse, so callers must copy the text.
    mDocument->mText = text;
    return mDocument->mText.c_str();
}

// The parser: one pass over the text with the open element as the only
// state; faults stop it and leave the status.
class Parser {
  public:
    Parser(DomNode* document, const char* text) : mDocument(document), mOpen(document), p(text) {}

    int32_t Run() {
        while (*p != '\0') {
            // Both branches take at least one character or return a fault, so the loop ends.
            const int32_t status = *p == '<' ? Markup() : Text();
            if (status != kKivXmlOk) return status;
        }
        // The text may end only with no element open. Nodes made so far stay in the tree either
        // way.
        return mOpen == mDocument ? kKivXmlOk : kKivXmlMissingEndTag;
    }

  private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsNameStart(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are accepted undecoded, which lets names in multi-byte UTF-8 through.
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
    }
    static bool IsNameChar(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return IsNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    }
    void SkipSpace() {
        while (IsSpace(*p)) ++p;
    }
    bool StartsWith(const char* prefix) const { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

    // Decodes [from, to) into `out`: the named entities and character
    // references; anything else after '&' is kept as written.
    static bool Decode(const char* from, const char* to, VyStringC& out) {
        out.Clear();
        const char* run = from;
        for (const char* q = from; q < to; ++q) {
            if (*q != '&') continue;
            const char* semi = static_cast<const char*>(std::memchr(q, ';', static_cast<size_t>(to - q)));
            // The semicolon may be at most 12 bytes after the ampersand. Anything longer is
            // ordinary text and stays in the current run.
            if (semi == nullptr || semi - q > 12) continue;
            char encoded[8];
            int32_t size = 0;
            const int32_t n = static_cast<int32_t>(semi - q - 1);
            const char* e = q + 1;
            if (n == 2 && std::strncmp(e, "lt", 2) == 0) { encoded[0] = '<'; size = 1; }
            else if (n == 2 && std::strncmp(e, "gt", 2) == 0) { encoded[0] = '>'; size = 1; }
            else if (n == 3 && std::strncmp(e, "amp", 3) == 0) { encoded[0] = '&'; size = 1; }
            else if (n == 4 && std::strncmp(e, "quot", 4) == 0) { encoded[0] = '"'; size = 1; }
            else if (n == 4 && std::strncmp(e, "apos", 4) == 0) { encoded[0] = '\''; size = 1; }
            else if (n >= 2 && e[0] == '#') {
                const bool hex = e[1] == 'x' || e[1] == 'X';
                uint32_t code = 0;
                bool digits = false;
                bool ok = true;
                // For #x41 the digits give 4 and then 4 * 16 + 1 = 65, the letter A. Stopping
                // above 0x10FFFF at each digit also keeps the 32-bit value from overflowing.
                for (const char* d = e + (hex ? 2 : 1); d < semi && ok; ++d) {
                    const char c = *d;
                    uint32_t v = 0;
                    if (c >= '0' && c <= '9') v = static_cast<uint32_t>(c - '0');
                    else if (hex && c >= 'a' && c <= 'f') v = static_cast<uint32_t>(c - 'a' + 10);
                    else if (hex && c >= 'A' && c <= 'F') v = static_cast<uint32_t>(c - 'A' + 10);
                    else ok = false;
                    code = code * (hex ? 16u : 10u) + v;
                    if (code > 0x10FFFF) ok = false;
                    digits = true;
                }
                if (ok && digits && code != 0) size = VyStringC::UTF8_Encode(encoded, code);
            }
            // Nothing was recognised, so run stays where it was and the ampersand is copied later
            // with the text around it.
            if (size == 0) continue;
            if (!AppendChecked(out, run, static_cast<int32_t>(q - run)) || !AppendChecked(out, encoded, size)) return false;
            run = semi + 1;
            // Continues behind the semicolon. Decoded characters are not looked at again, so an
            // escaped ampersand cannot start a second entity.
            q = semi;
        }
        return AppendChecked(out, run, static_cast<int32_t>(to - run));
    }

    int32_t AddText(const char* from, const char* to, bool decode) {
        if (from == to) return kKivXmlOk;
        // With this flag on, a run of nothing but white space makes no node; text with any other
        // character keeps its spaces.
        if (mDocument->mIgnoreWhite) {
            const char* q = from;
            while (q < to && IsSpace(*q)) ++q;
            if (q == to) return kKivXmlOk;
        }
        DomNode* node = nullptr;
        const int32_t made = Make(kKivXmlText, node);
        if (made != kKivXmlOk) return made;
        VyStringC value;
        if (to - from > kVyStringMaxLength) return kKivXmlTooLarge;
        if (decode ? !Decode(from, to, value) : !AppendChecked(value, from, static_cast<int32_t>(to - from))) {
            return kKivXmlOutOfMemory;
        }
        return node->SetText(node->mValue, value.c_str(), value.GetLength());
    }

    // A new node under the open element, within the bounds.
    int32_t Make(int32_t type, DomNode*& node) {
        // Create answers null for a passed bound as well as for a refused block. Testing the bound
        // first lets the two get different statuses, which matters because ParseXml discards the
        // tree only for kKivXmlTooLarge.
        if (!mDocument->CanCharge(sizeof(DomNode), 1)) return kKivXmlTooLarge;
        node = DomNode::Create(mDocument, type);
        if (node == nullptr) return kKivXmlOutOfMemory;
        // The node joins the tree before it has a name or text, so a later fault leaves it there,
        // and RetireTree can still find it.
        mOpen->AppendChild(node);
        return kKivXmlOk;
    }

    int32_t Text() {
        const char* start = p;
        while (*p != '\0' && *p != '<') ++p;
        // Entities are decoded here, while CDATA passes false and keeps its characters as written.
        return AddText(start, p, true);
    }

    // Skips past `terminator`; false when the text ends first.
    bool SkipPast(const char* terminator) {
        const char* end = std::strstr(p, terminator);
        if (end == nullptr) return false;
        p = end + std::strlen(terminator);
        return true;
    }

    int32_t Markup() {
        // Comments and CDATA begin like a document type, so they must be tested before the shorter
        // prefix.
        if (StartsWith("<!--")) {
            p += 4;
            return SkipPast("-->") ? kKivXmlOk : kKivXmlUnterminatedComment;
        }
        if (StartsWith("<![CDATA[")) {
            p += 9;
            const char* end = std::strstr(p, "]]>");
            if (end == nullptr) return kKivXmlUnterminatedCData;
            const int32_t status = AddText(p, end, false);
            p = end + 3;
            return status;
        }
        if (StartsWith("<!")) return DocType();
        if (StartsWith("<?")) {
            p += 2;
            return SkipPast("?>") ? kKivXmlOk : kKivXmlUnterminatedDeclaration;
        }
        if (StartsWith("</")) return EndTag();
        return StartTag();
    }

    int32_t DocType() {
        const char* start = p;
        int32_t depth = 0;
        for (p += 2; *p != '\0'; ++p) {
            // Square brackets are counted so that a closing angle bracket inside the internal
            // subset does not end the declaration. The text is stored whole, with its delimiters,
            // and a second declaration replaces the first.
            if (*p == '[') ++depth;
            if (*p == ']' && depth > 0) --depth;
            if (*p == '>' && depth == 0) {
                ++p;
                if (p - start > kVyStringMaxLength) return kKivXmlTooLarge;
                return mDocument->SetText(mDocument->mDocType, start, static_cast<int32_t>(p - start));
            }
        }
        return kKivXmlUnterminatedDocType;
    }

    // Returns the start of the name and leaves p just behind it, so callers take the length from
    // the difference.
    const char* Name() {
        if (!IsNameStart(*p)) return nullptr;
        const char* start = p;
        while (IsNameChar(*p)) ++p;
        return start;
    }

    int32_t EndTag() {
        p += 2;
        const char* name = Name();
        if (name == nullptr) return kKivXmlMalformedElement;
        const int32_t length = static_cast<int32_t>(p - name);
        SkipSpace();
        if (*p != '>') return kKivXmlMalformedElement;
        ++p;
        // Comparing lengths first keeps a name that merely begins like the open element's from
        // matching. With the document itself open there is nothing to close.
        if (mOpen == mDocument || mOpen->mName.GetLength() != length ||
            std::strncmp(mOpen->mName.c_str(), name, static_cast<size_t>(length)) != 0) {
            return kKivXmlUnexpectedEndTag;
        }
        mOpen = mOpen->mParent;
        --mDepth;
        return kKivXmlOk;
    }

    int32_t StartTag() {
        ++p;
        const char* name = Name();
        if (name == nullptr) return kKivXmlMalformedElement;
        // Tested before the node is made. Only open elements count, so any number of siblings may
        // stand at one level.
        if (mDepth >= KivXmlBounds::kDepth) return kKivXmlTooLarge;
        DomNode* element = nullptr;
        const int32_t made = Make(kKivXmlElement, element);
        if (made != kKivXmlOk) return made;
        if (p - name > kVyStringMaxLength) return kKivXmlTooLarge;
        const int32_t named = element->SetText(element->mName, name, static_cast<int32_t>(p - name));
        if (named != kKivXmlOk) return named;
        VyStringC attributeName;
        VyStringC attributeValue;
        for (;;) {
            // Noted before the spaces are skipped, since an attribute needs white space in front
            // of it. Two attributes written without a gap are malformed.
            const bool spaced = IsSpace(*p);
            SkipSpace();
            if (*p == '>') {
                ++p;
                // Only now does the element become the parent of what follows. The self-closed
                // form below returns without this, so depth and open element stay as they were.
                mOpen = element;
                ++mDepth;
                return kKivXmlOk;
            }
            if (p[0] == '/' && p[1] == '>') {
                p += 2;
                return kKivXmlOk;
            }
            const char* attribute = spaced ? Name() : nullptr;
            if (attribute == nullptr) return kKivXmlMalformedElement;
            attributeName.Clear();
            if (!AppendChecked(attributeName, attribute, static_cast<int32_t>(p - attribute))) return kKivXmlOutOfMemory;
            SkipSpace();
            if (*p != '=') return kKivXmlMalformedElement;
            ++p;
            SkipSpace();
            const char quote = *p;
            if (quote != '"' && quote != '\'') return kKivXmlMalformedElement;
            const char* value = ++p;
            while (*p != '\0' && *p != quote) ++p;
            if (*p == '\0') return kKivXmlUnterminatedAttribute;
            if (!Decode(value, p, attributeValue)) return kKivXmlOutOfMemory;
            ++p;
            // AddAttribute copies both texts, so the two strings can be reused for the next
            // attribute.
            const int32_t set = element->AddAttribute(attributeName.c_str(), attributeValue.c_str());
            if (set != kKivXmlOk) return set;
        }
    }

    DomNode* mDocument;
    DomNode* mOpen;
    int32_t mDepth = 0;  // elements open
    const char* p;
};

void DomNode::ParseXml(const char* text) {
    // The work is done on the document even when called on a node below it.
    DomNode* document = mDocument;
    document->RetireTree();
    // Emptying through SetText refunds the old declaration's charge. The printed text below is not
    // charged and can simply be cleared.
    document->SetText(document->mDocType, "", 0);
    document->mText.Clear();
    const int32_t status = text != nullptr ? Parser(document, text).Run() : kKivXmlOk;
    if (status == kKivXmlTooLarge) {
        // Refused whole: nothing of it was handed out yet.
        document->RetireTree();
        document->SetText(document->mDocType, "", 0);
    }
    document->mStatus = status;
    // Tells only that a text was given; whether it parsed is in the status.
    document->mLoaded = text != nullptr;
}

class DomImpl final : public KivXmlImpl {
  public:
    // Null means that no block was available. A text with faults still yields a document, with the
    // fault in its status.
    KivXmlImplNode* CreateDocument(const char* text) override {
        DomNode* document = DomNode::Create(nullptr, kKivXmlElement);
        if (document == nullptr) return nullptr;
        if (text != nullptr) document->ParseXml(text);
        return document;
    }
};

// Has no state of its own, so a single instance serves every document.
DomImpl sImpl;

}  // namespace

KivXmlImpl* KivGetDomXmlImpl() { return &sImpl; }
