// Fixed line metrics per point size for each font, read from the font
// extents file: entries {"Name"[size ascent descent]...}, blanks, tabs and
// line breaks allowed around the pieces. Parsing stops at the first entry
// that is not well formed; what was read before stays. Also the font list
// reader: one file name per line, only lines that end in a line break.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::kivaux::runtime {

struct QvFontExtents {
    float pointSize;
    float ascent;
    float descent;
};

// The extents of one font, by exact point size; owns its records.
class QvFontExtentsListImpl {
  public:
    QvFontExtentsListImpl() = default;
    virtual ~QvFontExtentsListImpl();
    QvFontExtentsListImpl(const QvFontExtentsListImpl&) = delete;
    QvFontExtentsListImpl& operator=(const QvFontExtentsListImpl&) = delete;

    virtual const QvFontExtents* GetFontExtents(float pointSize) const;
    // A second record for a point size is reported and replaces the first.
    void SetFontExtents(float pointSize, QvFontExtents* extents);

  private:
    struct Node {
        float pointSize;
        QvFontExtents* extents;
        Node* next;
    };
    Node* mpHead = nullptr;
};

// Font name (case matters) to its extents list; owns the lists.
class QvFontExtentsTable {
  public:
    QvFontExtentsTable() = default;
    virtual ~QvFontExtentsTable();
    QvFontExtentsTable(const QvFontExtentsTable&) = delete;
    QvFontExtentsTable& operator=(const QvFontExtentsTable&) = delete;

    virtual QvFontExtentsListImpl* Find(const char* name) const;
    void Add(const char* name, const QvFontExtents& extents);
    // Reads every well-formed entry of the text; returns the entries read.
    int32_t Parse(const char* text, size_t size);

  private:
    struct Node {
        char* name;
        QvFontExtentsListImpl* list;
        Node* next;
    };
    Node* mpHead = nullptr;
};

// Calls line(text, length) for each line of a font list that ends in a line
// break (LF or CR; runs of breaks are one break); empty lines are skipped.
template <class F>
void ForEachFontListLine(const char* text, size_t size, F&& line) {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        if (i > start) line(text + start, i - start);
        start = i + 1;
    }
}

}  // namespace Vy::kivaux::runtime
