#include "kivaux/qv45/independent/qv_font_extents.h"

#include <cstdlib>
#include <cstring>

#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

QvFontExtentsListImpl::~QvFontExtentsListImpl() {
    while (mpHead != nullptr) {
        Node* next = mpHead->next;
        CoreDelete(mpHead->extents);
        CoreFree(mpHead);
        mpHead = next;
    }
}

const QvFontExtents* QvFontExtentsListImpl::GetFontExtents(float pointSize) const {
    for (Node* n = mpHead; n != nullptr; n = n->next)
        if (n->pointSize == pointSize) return n->extents;
    return nullptr;
}

void QvFontExtentsListImpl::SetFontExtents(float pointSize, QvFontExtents* extents) {
    for (Node* n = mpHead; n != nullptr; n = n->next) {
        if (n->pointSize == pointSize) {
            QVAUX_CHECK(false, "(jt == mPointSizeTable.end())", "QvFontExtentsListImpl: duplicate extents");
            CoreDelete(n->extents);
            n->extents = extents;
            return;
        }
    }
    auto* node = static_cast<Node*>(CoreAlloc(sizeof(Node), "QvFontExtentsListImpl"));
    if (node == nullptr) {
        CoreDelete(extents);
        return;
    }
    *node = Node{pointSize, extents, mpHead};
    mpHead = node;
}

QvFontExtentsTable::~QvFontExtentsTable() {
    while (mpHead != nullptr) {
        Node* next = mpHead->next;
        CoreDelete(mpHead->list);
        CoreFree(mpHead->name);
        CoreFree(mpHead);
        mpHead = next;
    }
}

QvFontExtentsListImpl* QvFontExtentsTable::Find(const char* name) const {
    for (Node* n = mpHead; n != nullptr; n = n->next)
        if (std::strcmp(n->name, name) == 0) return n->list;
    return nullptr;
}

void QvFontExtentsTable::Add(const char* name, const QvFontExtents& extents) {
    QvFontExtentsListImpl* list = Find(name);
    if (list == nullptr) {
        auto* node = static_cast<Node*>(CoreAlloc(sizeof(Node), "QvFontExtentsTable"));
        const size_t length = std::strlen(name);
        auto* copy = static_cast<char*>(CoreAlloc(length + 1, "QvFontExtentsTable"));
        list = CoreNew<QvFontExtentsListImpl>("QvFontExtentsListImpl");
        if (node == nullptr || copy == nullptr || list == nullptr) {
            CoreFree(node);
            CoreFree(copy);
            CoreDelete(list);
            return;
        }
        std::memcpy(copy, name, length + 1);
        *node = Node{copy, list, mpHead};
        mpHead = node;
    }
    auto* record = CoreNew<QvFontExtents>("QvFontExtents", extents);
    if (record != nullptr) list->SetFontExtents(extents.pointSize, record);
}

namespace {

// A cursor over the text; every read is bounded by its end.
struct Cursor {
    const char* p;
    const char* end;

    bool AtEnd() const { return p >= end; }
    void SkipWhitespace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    }
    bool Take(char c) {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Up to 255 characters between double quotes, without escapes.
    bool ParseQuotedName(char* name) {
        if (!Take('"')) return false;
        size_t n = 0;
        while (p < end && *p != '"') {
            if (n == 255) return false;
            name[n++] = *p++;
        }
        if (!Take('"')) return false;
        name[n] = '\0';
        return true;
    }
    // At most 15 digits and points, read as a decimal fraction above 0.
    bool ParsePositiveNumber(float* value) {
        char digits[16];
        size_t n = 0;
        while (p < end && ((*p >= '0' && *p <= '9') || *p == '.')) {
            if (n == 15) return false;
            digits[n++] = *p++;
        }
        if (n == 0) return false;
        digits[n] = '\0';
        *value = std::strtof(digits, nullptr);
        return *value > 0.0f;
    }
    bool ParseExtents(QvFontExtents* extents) {
        if (!Take('[')) return false;
        SkipWhitespace();
        if (!ParsePositiveNumber(&extents->pointSize)) return false;
        SkipWhitespace();
        if (!ParsePositiveNumber(&extents->ascent)) return false;
        SkipWhitespace();
        if (!ParsePositiveNumber(&extents->descent)) return false;
        SkipWhitespace();
        return Take(']');
    }
};

}  // namespace

int32_t QvFontExtentsTable::Parse(const char* text, size_t size) {
    Cursor c{text, text + size};
    int32_t entries = 0;
    char name[256];
    for (;;) {
        c.SkipWhitespace();
        if (c.AtEnd() || !c.Take('{')) return entries;
        c.SkipWhitespace();
        if (!c.ParseQuotedName(name)) return entries;
        // An entry without groups closes right after the name.
        if (!c.Take('}')) {
            bool closed = false;
            for (bool first = true;; first = false) {
                c.SkipWhitespace();
                // Blanks may not stand between the name and the brace.
                if (!first && c.Take('}')) {
                    closed = true;
                    break;
                }
                QvFontExtents extents;
                if (!c.ParseExtents(&extents)) break;
                Add(name, extents);  // each well-formed group counts at once
            }
            if (!closed) return entries;
        }
        ++entries;
    }
}

}  // namespace Vy::kivaux::runtime
