// Byte layout of compiled movie data and its constant buffer, and a reader
// that checks every access against the buffer. Movie data is stored with
// 32-bit offsets from the start of the data buffer (0 = null) and is never
// rewritten: what loading produces (addresses, host handles, counts) lives
// in side records, and every stored offset is checked before it is followed.
#pragma once

#include <cstdint>
#include <cstring>

namespace KivLayout {

// Data buffer header: ":1" (decoupled), ":<script version>", ":4" (pointer size).
constexpr uint32_t kHeaderSize = 14;
constexpr uint32_t kParentSentinel = 0x09876543;

// Constant buffer.
constexpr uint32_t kConstMainCharacter = 20;
constexpr uint32_t kConstTableOffset = 28;
constexpr uint32_t kConstHeaderSize = 32;
constexpr uint32_t kConstItemSize = 8;

// Character header.
constexpr uint32_t kCharType = 0;
constexpr uint32_t kCharParent = 4;
constexpr uint32_t kCharRefCount = 8;
constexpr uint32_t kCharTextId = 10;
constexpr uint32_t kCharAnimFile = 12;
constexpr uint32_t kCharHeaderSize = 16;

// Shape (1).
constexpr uint32_t kShapeBounds = 16;
constexpr uint32_t kShapeZid = 32;
constexpr uint32_t kShapeSize = 36;
// Dynamic text field (2).
constexpr uint32_t kTextBounds = 16;
constexpr uint32_t kTextFont = 32;
constexpr uint32_t kTextAlign = 36;
constexpr uint32_t kTextColour = 40;
constexpr uint32_t kTextHeight = 44;
constexpr uint32_t kTextMultiline = 52;
constexpr uint32_t kTextWordWrap = 56;
constexpr uint32_t kTextInitial = 60;
constexpr uint32_t kTextVariable = 64;
constexpr uint32_t kTextSize = 68;
// Font (3).
constexpr uint32_t kFontName = 16;
constexpr uint32_t kFontGlyphCount = 20;
constexpr uint32_t kFontGlyphs = 24;
constexpr uint32_t kFontSize = 28;
// Button (4).
constexpr uint32_t kButtonHitBounds = 20;
constexpr uint32_t kButtonTriangleCount = 36;
constexpr uint32_t kButtonVertexCount = 40;
constexpr uint32_t kButtonVertices = 44;
constexpr uint32_t kButtonTriangles = 48;
constexpr uint32_t kButtonRecordCount = 52;
constexpr uint32_t kButtonRecords = 56;
constexpr uint32_t kButtonActionCount = 60;
constexpr uint32_t kButtonActions = 64;
constexpr uint32_t kButtonSounds = 68;
constexpr uint32_t kButtonSize = 72;
constexpr uint32_t kButtonRecordSize = 68;
constexpr uint32_t kButtonRecordFlags = 0;
constexpr uint32_t kButtonRecordCharacter = 4;
constexpr uint32_t kButtonRecordMatrix = 12;
constexpr uint32_t kButtonRecordColourMul = 36;
constexpr uint32_t kButtonRecordColourAdd = 52;
constexpr uint32_t kButtonActionSize = 8;
constexpr uint32_t kButtonSoundCount = 4;
// Sprite (5) and the movie (9): a timeline at 16.
constexpr uint32_t kTimeline = 16;
constexpr uint32_t kTimelineFrameCount = 0;
constexpr uint32_t kTimelineFrames = 4;
constexpr uint32_t kTimelineSize = 12;
constexpr uint32_t kFrameSize = 8;
constexpr uint32_t kSpriteSize = kTimeline + kTimelineSize;
// Sound (6) and bitmap (7).
constexpr uint32_t kSoundZid = 16;
constexpr uint32_t kBitmapZid = 16;
constexpr uint32_t kSoundSize = 20;
// Morph (8).
constexpr uint32_t kMorphStart = 16;
constexpr uint32_t kMorphEnd = 20;
constexpr uint32_t kMorphSize = 24;
// The movie (9).
constexpr uint32_t kAnimCharacterCount = 28;
constexpr uint32_t kAnimCharacters = 32;
constexpr uint32_t kAnimWidth = 36;
constexpr uint32_t kAnimHeight = 40;
constexpr uint32_t kAnimFrameDuration = 44;  // milliseconds per frame
constexpr uint32_t kAnimImportCount = 48;
constexpr uint32_t kAnimImports = 52;
constexpr uint32_t kAnimExportCount = 56;
constexpr uint32_t kAnimExports = 60;
constexpr uint32_t kAnimSize = 68;
constexpr uint32_t kImportSize = 16;
constexpr uint32_t kImportMovieName = 0;
constexpr uint32_t kImportExportName = 4;
constexpr uint32_t kImportId = 8;
constexpr uint32_t kExportSize = 8;
constexpr uint32_t kExportName = 0;
constexpr uint32_t kExportId = 4;
// Static text (10).
constexpr uint32_t kStaticTextBounds = 16;
constexpr uint32_t kStaticTextMatrix = 32;
constexpr uint32_t kStaticTextRecordCount = 56;
constexpr uint32_t kStaticTextRecords = 60;
constexpr uint32_t kStaticTextSize = 64;
constexpr uint32_t kTextRecordSize = 56;
constexpr uint32_t kTextRecordGlyphCount = 48;
constexpr uint32_t kTextRecordGlyphs = 52;
constexpr uint32_t kGlyphEntrySize = 4;

// Frame controls.
constexpr uint32_t kControlType = 0;
constexpr uint32_t kActionStream = 4;
constexpr uint32_t kLabelText = 4;
constexpr uint32_t kRemoveDepth = 4;
constexpr uint32_t kBackgroundColour = 4;
constexpr uint32_t kStartSoundId = 4;
constexpr uint32_t kInitActionSprite = 4;
constexpr uint32_t kInitActionStream = 8;
constexpr uint32_t kPlaceFlags = 4;
constexpr uint32_t kPlaceDepth = 8;
constexpr uint32_t kPlaceCharacter = 12;
constexpr uint32_t kPlaceMatrix = 16;
constexpr uint32_t kPlaceColourMul = 40;
constexpr uint32_t kPlaceColourAdd = 44;
constexpr uint32_t kPlaceRatio = 48;
constexpr uint32_t kPlaceName = 52;
constexpr uint32_t kPlaceClipDepth = 56;
constexpr uint32_t kPlaceClipActions = 60;
constexpr uint32_t kPlaceSize = 64;
constexpr uint32_t kClipActionRecordSize = 12;
constexpr uint32_t kClipActionEvents = 0;
constexpr uint32_t kClipActionKey = 4;
constexpr uint32_t kClipActionStream = 8;

// The smallest record of each control type (0 for unknown types).
constexpr uint32_t ControlSize(int32_t type) {
    switch (type) {
        case 1: case 2: case 4: case 5: case 6: return 8;
        case 7: return 4;
        case 8: return 12;
        case 3: return kPlaceSize;
        default: return 0;
    }
}

}  // namespace KivLayout

enum KivCharacterType : int32_t {
    KivCharacterType_None = 0,
    KivCharacterType_Shape = 1,
    KivCharacterType_Text = 2,
    KivCharacterType_Font = 3,
    KivCharacterType_Button = 4,
    KivCharacterType_Sprite = 5,
    KivCharacterType_Sound = 6,
    KivCharacterType_Bitmap = 7,
    KivCharacterType_Morph = 8,
    KivCharacterType_Animation = 9,
    KivCharacterType_StaticText = 10,
    KivCharacterType_CustomControl = 11,
    KivCharacterType_Unnamed = 12,
};

enum KivControlType : int32_t {
    KivControlType_Action = 1,
    KivControlType_FrameLabel = 2,
    KivControlType_PlaceObject2 = 3,
    KivControlType_RemoveObject2 = 4,
    KivControlType_BackgroundColour = 5,
    KivControlType_StartSound = 6,
    KivControlType_StartSoundStream = 7,
    KivControlType_InitAction = 8,
};

// Checked little-endian access to one buffer. Reads outside it yield 0.
struct KivMovieBytes {
    const uint8_t* base = nullptr;
    uint32_t size = 0;

    bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    // A non-null offset of a record of `bytes` inside the buffer.
    bool Record(uint32_t offset, uint64_t bytes) const { return offset != 0 && Fits(offset, bytes); }
    // A non-null offset of `count` items of `itemSize` bytes.
    bool Array(uint32_t offset, uint64_t count, uint64_t itemSize) const {
        return count == 0 || (offset != 0 && Fits(offset, count * itemSize));
    }
    uint32_t U32(uint64_t offset) const {
        if (!Fits(offset, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, base + offset, 4);
        return v;
    }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint16_t U16(uint64_t offset) const {
        if (!Fits(offset, 2)) return 0;
        uint16_t v;
        std::memcpy(&v, base + offset, 2);
        return v;
    }
    float F32(uint64_t offset) const {
        const uint32_t bits = U32(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The zero-terminated text at `offset`, or null when the offset is null or
    // the text is not terminated inside the buffer.
    const char* Text(uint32_t offset) const {
        if (offset == 0 || offset >= size) return nullptr;
        if (std::memchr(base + offset, 0, size - offset) == nullptr) return nullptr;
        return reinterpret_cast<const char*>(base + offset);
    }
    // A null offset, or a terminated text.
    bool TextOk(uint32_t offset) const { return offset == 0 || Text(offset) != nullptr; }
};
