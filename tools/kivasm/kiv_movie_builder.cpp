/*
 * Lays a movie out in one growing byte buffer where pieces refer to each other by offset. Texts,
 * frame controls and lists are appended at once and hand back their offsets, while character
 * records wait in memory until Build writes them. A piece must therefore be appended before
 * whatever holds its offset; the character table, known last, is patched in afterwards. When an
 * assembly is given, the buffer begins as a copy of its data, so the stream offsets it lists need
 * no adjustment.
 */
#include "tools/kivasm/kiv_movie_builder.h"

#include <cstring>

namespace {

// Writes the low byte first whatever the host's byte order: 0x09876543 becomes 43 65 87 09.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Stores the float's bit pattern, not its rounded value: 1.0f is written as 00 00 80 3F.
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
// Overwrites four bytes that must already exist, since nothing here grows the vector.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Six floats, 24 bytes: an identity 2x2 part, then the translation.
void PutMatrix(std::vector<uint8_t>& out, float tx = 0, float ty = 0) {
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, tx, ty}) PutF(out, f);
}

constexpr uint32_t kSentinel = 0x09876543;

}  // namespace

// Keeps the pointer as well as copying the data, because Stream and Build read the assembly later;
// it must outlive the builder.
KivMovieBuilder::KivMovieBuilder(const KivAssembly* actions) : mActions(actions) {
    if (actions != nullptr) mData = actions->data;
    // Makes room for the header bytes SetHeader writes, and keeps offset 0 from ever being handed
    // out by Append, so 0 can stand for "none".
    if (mData.size() < 16) mData.resize(16, 0);
    SetHeader(":1:6:4");
    // Takes ID 0, so the characters added by callers start at 1.
    mCharacters.push_back({9, {}, {}, 0, false});  // the movie; written by Build
}

// A shorter string leaves the remaining header bytes as they were, and characters past the sixth
// are ignored.
void KivMovieBuilder::SetHeader(const std::string& sixBytes) {
    for (size_t i = 0; i < 6 && i < sixBytes.size(); ++i) mData[8 + i] = static_cast<uint8_t>(sixBytes[i]);
}

// Pads to a multiple of four first: with 18 bytes in the buffer, two zeros are added and the
// result is 20. Empty input would return the offset of whatever comes next, so callers with an
// empty list store 0 instead of calling this.
uint32_t KivMovieBuilder::Append(const std::vector<uint8_t>& bytes) {
    while (mData.size() % 4 != 0) mData.push_back(0);
    const auto at = static_cast<uint32_t>(mData.size());
    mData.insert(mData.end(), bytes.begin(), bytes.end());
    return at;
}

// An empty text still gets an offset, to a lone zero byte. Callers for whom empty means absent
// test for that themselves.
uint32_t KivMovieBuilder::Text(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return Append(bytes);
}

// A negative index, or a builder without an assembly, gives 0; an index past the last stream
// throws from at().
uint32_t KivMovieBuilder::Stream(int32_t index) const {
    return index >= 0 && mActions != nullptr ? mActions->streams.at(static_cast<size_t>(index)) : 0;
}

// The ID is the position in mCharacters, which is also the position in the table Build writes, so
// entries must never be removed or reordered.
int32_t KivMovieBuilder::Add(Character c) {
    mCharacters.push_back(std::move(c));
    return static_cast<int32_t>(mCharacters.size() - 1);
}

int32_t KivMovieBuilder::AddShape(int32_t textureId, float size) {
    return AddShapeRect(textureId, 0.0f, 0.0f, size, size);
}

int32_t KivMovieBuilder::AddShapeRect(int32_t textureId, float x0, float y0, float x1, float y1) {
    // The texture ID does not go into the body: it is cut to 16 bits and Build writes it into the
    // record's header.
    Character c{1, {}, {}, static_cast<uint16_t>(textureId), false};
    for (float f : {x0, y0, x1, y1}) PutF(c.body, f);
    // The shape's own ID: the current size is the index Add will use, so no other character may be
    // added in between.
    Put32(c.body, static_cast<uint32_t>(mCharacters.size()));
    return Add(c);
}

int32_t KivMovieBuilder::AddBitmap() {
    Character c{7, {}, {}, 0, false};
    Put32(c.body, static_cast<uint32_t>(mCharacters.size()));
    return Add(c);
}

int32_t KivMovieBuilder::AddSound() {
    Character c{6, {}, {}, 0, false};
    Put32(c.body, static_cast<uint32_t>(mCharacters.size()));
    return Add(c);
}

// Appends the control lists first and gathers a (count, offset) pair per frame, so that the pairs
// end up contiguous. Frames {a, b} and {} give the pairs (2, offset of the list) and (0, 0).
uint32_t KivMovieBuilder::Timeline(const Frames& frames) {
    std::vector<uint8_t> records;
    for (const auto& frame : frames) {
        std::vector<uint8_t> controls;
        for (uint32_t control : frame) Put32(controls, control);
        Put32(records, static_cast<uint32_t>(frame.size()));
        Put32(records, frame.empty() ? 0 : Append(controls));
    }
    return frames.empty() ? 0 : Append(records);
}

int32_t KivMovieBuilder::AddSprite(const Frames& frames) {
    Character c{5, {}, {}, 0, false};
    // Frame count, timeline and a zero word: the same three words that open the movie's own body
    // in Build.
    Put32(c.body, static_cast<uint32_t>(frames.size()));
    Put32(c.body, Timeline(frames));
    Put32(c.body, 0);
    return Add(c);
}

// A glyph's position in this list is the index that text records use to name it; the list itself
// holds character IDs.
int32_t KivMovieBuilder::AddFont(const std::string& name, const std::vector<int32_t>& glyphs) {
    std::vector<uint8_t> ids;
    for (int32_t g : glyphs) Put32(ids, static_cast<uint32_t>(g));
    Character c{3, {}, {}, 0, false};
    Put32(c.body, Text(name));
    Put32(c.body, static_cast<uint32_t>(glyphs.size()));
    Put32(c.body, glyphs.empty() ? 0 : Append(ids));
    return Add(c);
}

int32_t KivMovieBuilder::AddMorph(int32_t start, int32_t end) {
    Character c{8, {}, {}, 0, false};
    Put32(c.body, static_cast<uint32_t>(start));
    Put32(c.body, static_cast<uint32_t>(end));
    return Add(c);
}

// Gathers three separate blocks and appends them before filling the body with their counts and
// offsets. The IDs and conditions are written unchecked.
int32_t KivMovieBuilder::AddButton(const std::vector<int32_t>& recordCharacters,
                                   const std::vector<int32_t>& actionStreams, const std::vector<int32_t>& sounds,
                                   const std::vector<uint32_t>& actionConditions) {
    std::vector<uint8_t> records, actions, soundIds;
    for (size_t i = 0; i < recordCharacters.size(); ++i) {
        Put32(records, 1u | 2u | 4u | 8u);
        Put32(records, static_cast<uint32_t>(recordCharacters[i]));
        Put32(records, 0);
        PutMatrix(records);
        for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) PutF(records, f);
    }
    for (size_t i = 0; i < actionStreams.size(); ++i) {
        // Conditions pair with streams by position. Three streams with the conditions {0x08} get
        // 0x08, 1 and 1.
        Put32(actions, i < actionConditions.size() ? actionConditions[i] : 1u);
        Put32(actions, Stream(actionStreams[i]));
    }
    // The block has exactly four slots: missing sounds become 0, which cannot be a sound since ID
    // 0 is the movie, and a fifth or later one is dropped.
    for (size_t i = 0; i < 4; ++i) Put32(soundIds, i < sounds.size() ? static_cast<uint32_t>(sounds[i]) : 0);
    Character c{4, {}, {}, 0, false};
    Put32(c.body, 0);
    // These four floats are fixed and do not follow the size of the record characters.
    for (float f : {0.0f, 0.0f, 10.0f, 10.0f}) PutF(c.body, f);
    Put32(c.body, 0);
    Put32(c.body, 0);
    Put32(c.body, 0);
    Put32(c.body, 0);
    Put32(c.body, static_cast<uint32_t>(recordCharacters.size()));
    Put32(c.body, recordCharacters.empty() ? 0 : Append(records));
    Put32(c.body, static_cast<uint32_t>(actionStreams.size()));
    Put32(c.body, actionStreams.empty() ? 0 : Append(actions));
    Put32(c.body, sounds.empty() ? 0 : Append(soundIds));
    return Add(c);
}

int32_t KivMovieBuilder::AddEditText(const std::string& initial, const std::string& variable, uint32_t colour,
                                     float width, float height, float fontHeight, bool wrap) {
    Character c{2, {}, {}, 0, false};
    for (float f : {0.0f, 0.0f, width, height}) PutF(c.body, f);
    Put32(c.body, 0);  // font
    Put32(c.body, 0);  // alignment
    Put32(c.body, colour);
    PutF(c.body, fontHeight);
    Put32(c.body, 0);
    Put32(c.body, wrap ? 1 : 0);  // multiline
    Put32(c.body, wrap ? 1 : 0);  // word wrap
    // An empty string is stored as offset 0 rather than as the offset of an empty text.
    Put32(c.body, initial.empty() ? 0 : Text(initial));
    Put32(c.body, variable.empty() ? 0 : Text(variable));
    return Add(c);
}

// Each record's glyph list goes into the buffer while the 56-byte records collect in `bytes`,
// which keeps the records contiguous when they are appended at the end.
int32_t KivMovieBuilder::AddStaticText(const std::vector<TextRecord>& records) {
    std::vector<uint8_t> bytes;
    for (const TextRecord& r : records) {
        std::vector<uint8_t> glyphs;
        for (const auto& [index, advance] : r.glyphs) {
            // Four bytes a glyph, both halves low byte first: index 3 with advance 480 becomes 03
            // 00 E0 01.
            glyphs.push_back(static_cast<uint8_t>(index));
            glyphs.push_back(static_cast<uint8_t>(static_cast<uint16_t>(index) >> 8));
            glyphs.push_back(static_cast<uint8_t>(advance));
            glyphs.push_back(static_cast<uint8_t>(static_cast<uint16_t>(advance) >> 8));
        }
        Put32(bytes, static_cast<uint32_t>(r.font));
        for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) PutF(bytes, f);
        PutF(bytes, r.x);
        PutF(bytes, r.y);
        PutF(bytes, r.height);
        Put32(bytes, static_cast<uint32_t>(r.glyphs.size()));
        Put32(bytes, r.glyphs.empty() ? 0 : Append(glyphs));
    }
    Character c{10, {}, {}, 0, false};
    for (float f : {0.0f, 0.0f, 50.0f, 20.0f}) PutF(c.body, f);
    PutMatrix(c.body);
    Put32(c.body, static_cast<uint32_t>(records.size()));
    Put32(c.body, records.empty() ? 0 : Append(bytes));
    return Add(c);
}

// Uses up an ID but gets no record: Build writes 0 for it in the character table.
int32_t KivMovieBuilder::AddImportSlot() { return Add({0, {}, {}, 0, true}); }

int32_t KivMovieBuilder::AddRaw(int32_t type, const std::vector<uint8_t>& body) { return Add({type, body, {}, 0, false}); }

// mImports and mImportIds must grow together, as Build pairs them by index.
void KivMovieBuilder::AddImport(const std::string& movie, const std::string& exportName, int32_t id) {
    mImports.emplace_back(Text(movie), Text(exportName));
    mImportIds.push_back(id);
}

void KivMovieBuilder::AddExport(const std::string& name, int32_t id) { mExports.emplace_back(Text(name), id); }
// Only remembered here; Build writes the timeline, and a later call replaces the frames.
void KivMovieBuilder::SetMainFrames(const Frames& frames) { mMainFrames = frames; }
void KivMovieBuilder::SetStageSize(int32_t width, int32_t height) {
    mWidth = width;
    mHeight = height;
}

uint32_t KivMovieBuilder::ActionControl(int32_t stream) {
    std::vector<uint8_t> c;
    Put32(c, 1);
    Put32(c, Stream(stream));
    return Append(c);
}

uint32_t KivMovieBuilder::LabelControl(const std::string& label) {
    // The text has to be in the buffer first, because the control stores its offset.
    const uint32_t text = Text(label);
    std::vector<uint8_t> c;
    Put32(c, 2);
    Put32(c, text);
    return Append(c);
}

uint32_t KivMovieBuilder::PlaceControl(int32_t depth, int32_t character, const std::string& name, uint32_t flags,
                                       const std::vector<std::pair<uint32_t, int32_t>>& clipActions,
                                       int32_t clipDepth) {
    return Place(depth, character, name, flags, clipActions, clipDepth, {1, 0, 0, 1, 0, 0});
}

uint32_t KivMovieBuilder::PlaceControlAt(int32_t depth, int32_t character, float tx, float ty, const std::string& name,
                                         float scale) {
    // Bit 0x04 accompanies a matrix that carries a position, here as in MoveControl;
    // PlaceControl's default flags leave it out.
    return Place(depth, character, name, 0x02 | 0x04, {}, -1, {scale, 0, 0, scale, tx, ty});
}

// Writes the 64-byte control behind both placement methods. Clip actions take two steps: the
// 12-byte records, then a head with their count and offset, whose own offset goes into the
// control.
uint32_t KivMovieBuilder::Place(int32_t depth, int32_t character, const std::string& name, uint32_t flags,
                                const std::vector<std::pair<uint32_t, int32_t>>& clipActions, int32_t clipDepth,
                                const float (&matrix)[6]) {
    const uint32_t nameOffset = name.empty() ? 0 : Text(name);
    uint32_t clipOffset = 0;
    if (!clipActions.empty()) {
        std::vector<uint8_t> records;
        for (const auto& [events, stream] : clipActions) {
            Put32(records, events);
            Put32(records, 0);
            Put32(records, Stream(stream));
        }
        const uint32_t recordOffset = Append(records);
        std::vector<uint8_t> head;
        Put32(head, static_cast<uint32_t>(clipActions.size()));
        Put32(head, recordOffset);
        clipOffset = Append(head);
        // Set here, like 0x20 for a name, so that flags and offsets agree whatever the caller
        // passed: 0x02 with a name and clip actions becomes 0xA2.
        flags |= 0x80;
    }
    if (!name.empty()) flags |= 0x20;
    std::vector<uint8_t> c;
    Put32(c, 3);
    Put32(c, flags);
    Put32(c, static_cast<uint32_t>(depth));
    Put32(c, static_cast<uint32_t>(character));
    for (float f : matrix) PutF(c, f);
    Put32(c, 0xFFFFFFFF);
    Put32(c, 0);
    PutF(c, 0);
    Put32(c, nameOffset);
    // The default of -1 is stored as 0xFFFFFFFF, meaning no clip depth.
    Put32(c, static_cast<uint32_t>(clipDepth));
    Put32(c, clipOffset);
    return Append(c);
}

// Has the same 64-byte layout as Place, so a field added to one must be added to the other. The
// matrix has unit scale, whatever scale the item was placed with.
uint32_t KivMovieBuilder::MoveControl(int32_t depth, float tx, float ty) {
    std::vector<uint8_t> c;
    Put32(c, 3);
    Put32(c, 0x01 | 0x04);
    Put32(c, static_cast<uint32_t>(depth));
    Put32(c, 0xFFFFFFFF);
    PutMatrix(c, tx, ty);
    Put32(c, 0xFFFFFFFF);
    Put32(c, 0);
    PutF(c, 0);
    Put32(c, 0);
    Put32(c, 0xFFFFFFFF);  // no clip depth
    Put32(c, 0);
    return Append(c);
}

uint32_t KivMovieBuilder::RemoveControl(int32_t depth) {
    std::vector<uint8_t> c;
    Put32(c, 4);
    Put32(c, static_cast<uint32_t>(depth));
    return Append(c);
}

uint32_t KivMovieBuilder::BackgroundControl(uint32_t colour) {
    std::vector<uint8_t> c;
    Put32(c, 5);
    Put32(c, colour);
    return Append(c);
}

uint32_t KivMovieBuilder::StartSoundControl(int32_t sound) {
    std::vector<uint8_t> c;
    Put32(c, 6);
    Put32(c, static_cast<uint32_t>(sound));
    return Append(c);
}

uint32_t KivMovieBuilder::StartSoundStreamControl() {
    std::vector<uint8_t> c;
    Put32(c, 7);
    return Append(c);
}

uint32_t KivMovieBuilder::InitActionControl(int32_t sprite, int32_t stream) {
    std::vector<uint8_t> c;
    Put32(c, 8);
    Put32(c, static_cast<uint32_t>(sprite));
    Put32(c, Stream(stream));
    return Append(c);
}

// Appends to the builder's buffer and returns a copy; calling it again appends a fresh set of
// tables and records after the earlier ones.
KivBuiltMovie KivMovieBuilder::Build() {
    std::vector<uint8_t> imports, exports;
    for (size_t i = 0; i < mImports.size(); ++i) {
        Put32(imports, mImports[i].first);
        Put32(imports, mImports[i].second);
        Put32(imports, static_cast<uint32_t>(mImportIds[i]));
        Put32(imports, 0);
    }
    for (const auto& [name, id] : mExports) {
        Put32(exports, name);
        Put32(exports, static_cast<uint32_t>(id));
    }
    const uint32_t importsOffset = imports.empty() ? 0 : Append(imports);
    const uint32_t exportsOffset = exports.empty() ? 0 : Append(exports);

    // The reference stays valid because nothing below adds a character; Timeline and Append only
    // grow mData.
    Character& main = mCharacters[0];
    // Without this a second Build would add its fields after those of the first.
    main.body.clear();
    Put32(main.body, static_cast<uint32_t>(mMainFrames.size()));
    Put32(main.body, Timeline(mMainFrames));
    Put32(main.body, 0);
    // Counts the movie itself and the empty import slots, matching the table's length.
    Put32(main.body, static_cast<uint32_t>(mCharacters.size()));
    // Remembers where the placeholder sits, here 16 bytes into the body, since the table can only
    // follow the records it points to.
    const size_t tableField = main.body.size();
    Put32(main.body, 0);  // the character table, patched below
    Put32(main.body, static_cast<uint32_t>(mWidth));
    Put32(main.body, static_cast<uint32_t>(mHeight));
    Put32(main.body, static_cast<uint32_t>(mFrameDuration));
    Put32(main.body, static_cast<uint32_t>(mImports.size()));
    Put32(main.body, importsOffset);
    Put32(main.body, static_cast<uint32_t>(mExports.size()));
    Put32(main.body, exportsOffset);
    Put32(main.body, 0);

    std::vector<uint32_t> offsets;
    for (const Character& c : mCharacters) {
        if (c.empty) {
            // The slot keeps its place in the table, so the IDs after it still match their
            // positions.
            offsets.push_back(0);
            continue;
        }
        std::vector<uint8_t> record;
        // The header is 16 bytes: type, sentinel, two zero bytes, the 16-bit texture ID and a zero
        // word. The patch below relies on that size.
        Put32(record, static_cast<uint32_t>(c.type));
        Put32(record, kSentinel);
        record.push_back(0);
        record.push_back(0);
        record.push_back(static_cast<uint8_t>(c.textId));
        record.push_back(static_cast<uint8_t>(c.textId >> 8));
        Put32(record, 0);
        record.insert(record.end(), c.body.begin(), c.body.end());
        offsets.push_back(Append(record));
    }
    std::vector<uint8_t> table;
    for (uint32_t o : offsets) Put32(table, o);
    const uint32_t tableOffset = Append(table);
    // Skips the record's header to reach the placeholder: 16 + 16, so byte 32 of the movie's
    // record.
    Patch32(mData, offsets[0] + 16 + tableField, tableOffset);

    KivBuiltMovie out;
    out.data = mData;
    if (mActions != nullptr) {
        out.constants = mActions->constantFile;
    } else {
        // Without an assembly the constants are a minimal 32-byte block, zero except for the words
        // patched here and below.
        out.constants.assign(32, 0);
        Patch32(out.constants, 28, 32);
    }
    // Links the constants to the movie's record. The patch goes into the copy, so the assembly
    // stays unchanged.
    Patch32(out.constants, 20, offsets[0]);
    return out;
}
