// The vector-font rasterizer over FreeType. Engine objects: an FT_Memory
// over the font allocator's engine hooks (the memory handler), one FreeType
// library instance over it, and one face for the selected typeface, which
// also scales and renders. Outline glyphs become FORMAT_A8 coverage images
// with `padding` empty columns and rows to the right and below.
#include "engine/font/fusion/fusion_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/font/font_globals.h"
#include "engine/font/geometry.h"
#include "engine/font/glyph_image.h"

namespace qv::graphics::font {

namespace {

// Turns characters of a vector font into coverage or colour images and reports the font's metrics
// and kerning through a table of static functions. Create sets up the engine memory, the library
// and the chosen face in that order, then measures the face at 24 points; the metric functions
// scale from those numbers. Release takes the same chain down in reverse. Rasterizing leaves its
// size and matrix on the one shared face, so calls on the same rasterizer must not overlap.
// Looking up a face by name goes through file statics, so two Create calls must not overlap
// either.
const IRasterizerVTable kFusionTable{&FusionRasterizer::GetKernThis, &FusionRasterizer::GetAscentThis,
                                     &FusionRasterizer::GetDescentThis, &FusionRasterizer::GetLeadingDistanceThis,
                                     &FusionRasterizer::GetTypefaceNameThis, &FusionRasterizer::RasterizeThis};

// Longer names are cut to this length. The buffers that hold them have one more element for the
// terminator.
constexpr uint32_t kMaxNameLength = 255;
// Larger bitmaps are cropped to this many columns and rows, and the width of a blank is capped to
// it.
constexpr int32_t kMaxGlyphSide = 254;

// --- Engine memory: FreeType allocates through the library's hooks ----------------

void* EngineAlloc(FT_Memory, long size) { return FontFusion_Alloc(static_cast<size_t>(size)); }
void EngineFree(FT_Memory, void* block) {
    // FontFusion_Free reads the words below its argument, so null must be kept from it.
    if (block) FontFusion_Free(block);
}
// The engine's idea of the old size is not needed, because the block's leader records it. A null
// block becomes a plain allocation.
void* EngineRealloc(FT_Memory, long, long newSize, void* block) {
    return FontFusion_Realloc(block, static_cast<size_t>(newSize));
}

// The memory handler and an engine instance over it; both null on failure.
bool CreateEngine(FT_Memory* memoryOut, FT_Library* libraryOut) {
    *memoryOut = nullptr;
    *libraryOut = nullptr;
    // The handler record comes from the same hooks it describes. It has to outlive the library,
    // which allocates and frees through it until the end.
    auto* memory = static_cast<FT_Memory>(FontFusion_Alloc(sizeof(FT_MemoryRec_)));
    int errCode = memory ? 0 : FT_Err_Out_Of_Memory;
    if (memory) {
        memory->user = nullptr;
        memory->alloc = &EngineAlloc;
        memory->free = &EngineFree;
        memory->realloc = &EngineRealloc;
        errCode = FT_New_Library(memory, libraryOut);
        // FT_New_Library gives a library without modules. Without the font drivers and renderers
        // added here, no font could be opened or drawn.
        if (errCode == 0) FT_Add_Default_Modules(*libraryOut);
    }
    QV_ASSERT_MSG(errCode == 0, "Unable to get FontFusion memory handler. (FF errno = %d)", errCode);
    if (errCode != 0) {
        if (memory) FontFusion_Free(memory);
        *libraryOut = nullptr;
        return false;
    }
    *memoryOut = memory;
    return true;
}

// The library goes first, since closing it frees its objects through the memory handler. Either
// argument may be null.
void DestroyEngine(FT_Memory memory, FT_Library library) {
    if (library) {
        [[maybe_unused]] const int errCode = FT_Done_Library(library);
        QV_ASSERT_MSG(errCode == 0, "Error releasing FontFusion memory handler. (FF errno = %d)", errCode);
    }
    if (memory) FontFusion_Free(memory);
}

// FreeType reads the data in place and makes no copy, so the font data must stay valid for as long
// as the face is open.
FT_Error OpenFace(FT_Library library, const void* data, uint32_t size, FT_Long index, FT_Face* face) {
    return FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), index, face);
}

// Number of typefaces in the data; 0 when the engine does not know the format.
int32_t CountFaces(FT_Library library, const void* data, uint32_t size, int16_t* fontType) {
    FT_Face probe = nullptr;
    // A face index of -1 asks FreeType only to recognise the format and report the number of
    // faces. The probe is not used for glyphs and is closed below.
    const int errCode = OpenFace(library, data, size, -1, &probe);
    QV_ASSERT_MSG(errCode == 0, "FontFusion does not recognize this font type. (FF errno = %d)", errCode);
    if (errCode != 0) return 0;
    const int32_t count = static_cast<int32_t>(probe->num_faces);
    if (fontType) {
        const char* format = FT_Get_Font_Format(probe);
        *fontType = (format && std::strcmp(format, "TrueType") == 0) ? FusionRasterizer::kFontTypeTrueType
                    : (format && std::strcmp(format, "CFF") == 0)    ? FusionRasterizer::kFontTypeCFF
                                                                     : FusionRasterizer::kFontTypeOther;
    }
    FT_Done_Face(probe);
    return count;
}

// A face's full name: the UTF-16 Windows Unicode English entry of the name
// table when there is one (wide), else the engine's 8-bit family name
// (narrow). Both empty when the face has no name.
void GetFaceNames(FT_Face face, char16_t* wide, char* narrow) {
    wide[0] = 0;
    narrow[0] = 0;
    // Fonts without an SFNT name table report zero entries here and go straight to the family
    // name.
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.platform_id != TT_PLATFORM_MICROSOFT || name.encoding_id != TT_MS_ID_UNICODE_CS ||
            name.language_id != 1033 || name.name_id != TT_NAME_ID_FULL_NAME)
            continue;
        // The length is in bytes and the string has no terminator: 20 bytes make 10 UTF-16 units.
        uint32_t n = name.string_len / 2;
        if (n > kMaxNameLength) n = kMaxNameLength;
        // The high byte comes first, so the bytes 0x00 0x41 give 0x0041.
        for (uint32_t k = 0; k < n; ++k)
            wide[k] = static_cast<char16_t>((name.string[2 * k] << 8) | name.string[2 * k + 1]);  // big-endian
        wide[n] = 0;
        // An empty entry does not count as a name, and the search goes on. On success the narrow
        // name stays empty, so at most one of the two is ever filled.
        if (n > 0) return;
    }
    if (face->family_name) {
        std::strncpy(narrow, face->family_name, kMaxNameLength);
        // strncpy writes no terminator when the name fills the whole length.
        narrow[kMaxNameLength] = 0;
    }
}

// --- Face lookup (statics for one enumeration at a time) ---------------------------

const char16_t* sRequestedName = nullptr;
// Allocated by SelectName. FindFace either passes it to its caller, who must then free it, or
// frees it itself.
char16_t* sSelectedFaceName = nullptr;
// Stays -1 until a face matches.
int16_t sFaceIndex = -1;

bool SameWide(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so this holds only when both
    // strings end together. "ab" against "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

// A wide name takes precedence; narrow must be non-null when wide is null.
void SelectName(const char16_t* wide, const char* narrow) {
    uint32_t length = 0;
    if (wide) {
        while (wide[length]) ++length;
    } else {
        length = static_cast<uint32_t>(std::strlen(narrow));
    }
    sSelectedFaceName = static_cast<char16_t*>(
        AllocateFontMem((length + 1) * sizeof(char16_t), 2, "qv::graphics::font::FindFaceCallback"));
    QV_ASSERT_MSG(sSelectedFaceName != 0, "Memory allocation failure.");
    // The face index is already recorded by now, so the face is still used, only with a null name.
    if (sSelectedFaceName == nullptr) return;
    // Narrow bytes pass through unsigned char so that those from 0x80 up are not sign-extended:
    // 0xE9 becomes 0x00E9, not 0xFFE9.
    for (uint32_t i = 0; i < length; ++i)
        sSelectedFaceName[i] = wide ? wide[i] : static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    sSelectedFaceName[length] = 0;
}

// Returns 1 to end the enumeration with this face selected and 0 to go on to the next.
int FindFaceCallback(int16_t faceIndex, const char* narrow, const char16_t* wide) {
    sFaceIndex = -1;
    if (sSelectedFaceName) FreeFontMem(sSelectedFaceName);
    sSelectedFaceName = nullptr;
    const bool hasWide = wide && wide[0];
    const bool hasNarrow = narrow && narrow[0];
    // Without a requested name the first face that opens is taken, even if it has no name.
    if (sRequestedName == nullptr) {
        sFaceIndex = faceIndex;
        if (hasWide || hasNarrow) SelectName(hasWide ? wide : nullptr, narrow);
        return 1;
    }
    // A face with a wide name is judged by that alone. The match is exact, including case.
    if (hasWide) {
        if (!SameWide(sRequestedName, wide)) return 0;
        sFaceIndex = faceIndex;
        SelectName(wide, nullptr);
        return 1;
    }
    if (hasNarrow) {
        uint32_t i = 0;
        for (; narrow[i] && sRequestedName[i]; ++i)
            if (static_cast<char16_t>(static_cast<unsigned char>(narrow[i])) != sRequestedName[i]) return 0;
        // Both strings must end here. A request for "Arial" against the face "Arial Bold" leaves
        // the loop at index 5, where the face's name still goes on, and is turned down.
        if (narrow[i] != 0 || sRequestedName[i] != 0) return 0;
        sFaceIndex = faceIndex;
        SelectName(nullptr, narrow);
        return 1;
    }
    return 0;
}

// Visits the faces until the visitor returns 1.
template <class Visitor>
void ForEachFace(FT_Library library, const void* data, uint32_t size, int32_t count, Visitor visit) {
    char16_t wide[kMaxNameLength + 1];
    char narrow[kMaxNameLength + 1];
    // The second bound keeps the index within the int16_t the visitor receives.
    for (int32_t i = 0; i < count && i < 0x7FFF; ++i) {
        FT_Face face = nullptr;
        // A face that fails to open is skipped, and the faces after it keep their own indices.
        if (OpenFace(library, data, size, i, &face) != 0) continue;
        GetFaceNames(face, wide, narrow);
        // The names are already copied into the local buffers, so the face can close before the
        // visit. The visitor may use the strings only during its call.
        FT_Done_Face(face);
        if (visit(static_cast<int16_t>(i), narrow, wide) == 1) return;
    }
}

int16_t FindFace(FT_Library library, const void* data, uint32_t size, int32_t count, const char16_t* requested,
                 char16_t** selectedName) {
    sRequestedName = requested;
    sFaceIndex = -1;
    sSelectedFaceName = nullptr;
    ForEachFace(library, data, size, count, &FindFaceCallback);
    // With selectedName given, ownership of the string moves to the caller. The static is cleared
    // below either way, so no later lookup can free it.
    if (selectedName) {
        *selectedName = sSelectedFaceName;
    } else if (sSelectedFaceName) {
        FreeFontMem(sSelectedFaceName);
    }
    sSelectedFaceName = nullptr;
    sRequestedName = nullptr;
    return sFaceIndex;
}

// The cast holds because these functions are reached through kFusionTable, which Create installs
// in a FusionRasterizer.
FusionRasterizer* Self(IRasterizer* r) { return static_cast<FusionRasterizer*>(r); }

}  // namespace

// --- Life cycle ------------------------------------------------------------------------

FusionRasterizer* FusionRasterizer::Create(void* memory, const void* fontData, uint32_t size, int16_t fontType,
                                           const char16_t* typefaceName, float slantDegrees, float, int32_t dpiX,
                                           int32_t dpiY, int32_t paddingPixels) {
    // Null comes back only for null memory. Every later failure returns the object as far as it
    // was built, with mFontClass null when no face was opened, and Release can take down any of
    // these states.
    if (memory == nullptr) return nullptr;
    FusionRasterizer* r = new (memory) FusionRasterizer();
    r->m_vTable = &kFusionTable;
    r->mFontData = static_cast<const uint8_t*>(fontData);
    r->mFontSize = size;
    r->mDpiX = dpiX;
    r->mDpiY = dpiY;
    r->mPadding = paddingPixels;
    // Degrees to radians: 12 degrees become about 0.209.
    r->mSlant = slantDegrees * 0.017453292f;
    QV_ASSERT_MSG(fontData != 0, "No vector font data provided.");
    QV_ASSERT_MSG(size > 0, "Zero-length vector font data.");
    QV_ASSERT_MSG(dpiX > 0 && dpiY > 0, "Invalid rasterization DPI settings.");
    QV_ASSERT_MSG(paddingPixels >= 0, "Invalid padding amount.");
    if (fontData == nullptr || size == 0 || dpiX <= 0 || dpiY <= 0) return r;
    if (paddingPixels < 0) r->mPadding = 0;

    FT_Memory engineMemory = nullptr;
    FT_Library library = nullptr;
    if (!CreateEngine(&engineMemory, &library)) return r;
    r->mMemoryHandler = engineMemory;
    r->mLibrary = library;
    int16_t detected = fontType;
    const int32_t count = CountFaces(library, fontData, size, fontType == kFontTypeDetect ? &detected : nullptr);
    if (count <= 0) return r;
    // The rasterizer takes ownership of the selected name and frees it in Release.
    const int16_t fontIndex = FindFace(library, fontData, size, count, typefaceName, &r->mTypefaceName);
    QV_ASSERT_MSG(fontIndex != -1, "The named typeface was not found in the font file.");
    if (fontIndex == -1) return r;
    FT_Face face = nullptr;
    if (OpenFace(library, fontData, size, fontIndex, &face) != 0) face = nullptr;
    // Has to be stored before SetTransformation is called, which works on mFontClass.
    r->mFontClass = face;
    QV_ASSERT_MSG(r->mFontClass != 0, "Error creating FontFusion font class.");
    if (face == nullptr) return r;

    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    // The metrics are measured at 24 points without rotation or stretch. The metric functions
    // divide by the same 24, so the two must change together.
    r->SetTransformation(24.0f, identity);
    // Characters are later looked up by their UTF-16 code, which needs the Unicode map selected.
    [[maybe_unused]] int errCode = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    QV_ASSERT_MSG(errCode == 0, "Error setting FontFusion character map. (FF errno = %d)", errCode);
    errCode = FT_Load_Char(face, 101, FT_LOAD_DEFAULT);
    QV_ASSERT_MSG(errCode == 0, "Internal: Failed to rasterize glyph. (FF errno = %d)", errCode);
    const FT_Size_Metrics& metrics = face->size->metrics;
    // 26.6 values floored to whole pixels before taking their size.
    r->mAscent = std::abs(static_cast<int32_t>(metrics.ascender >> 6));
    // The descender is normally negative, and the shift rounds it away from zero: -352, or -5.5
    // pixels, becomes -6 and is kept as 6.
    r->mDescent = std::abs(static_cast<int32_t>(metrics.descender >> 6));
    r->mLeadingDistance = std::abs(static_cast<int32_t>(metrics.height >> 6));
    // A line height under 24 pixels gives way to ascent plus descent: a height of 20 with an
    // ascent of 18 and a descent of 5 gives 23.
    if (r->mLeadingDistance < 24) r->mLeadingDistance = r->mAscent + r->mDescent;
    return r;
}

// Frees what the object holds but not the object itself or the font data, which belong to the
// caller. The fields are cleared, so a second call finds nothing left to free.
void FusionRasterizer::Release(FusionRasterizer* r) {
    if (r == nullptr) return;
    if (r->mFontClass) {
        // The face belongs to the library and must be closed before the library goes.
        [[maybe_unused]] const int errCode = FT_Done_Face(r->mFontClass);
        QV_ASSERT_MSG(errCode == 0, "Error deleting FontFusion font class. (FF errno = %d)", errCode);
        r->mFontClass = nullptr;
    }
    if (r->mLibrary || r->mMemoryHandler) DestroyEngine(r->mMemoryHandler, r->mLibrary);
    r->mLibrary = nullptr;
    r->mMemoryHandler = nullptr;
    if (r->mTypefaceName) FreeFontMem(r->mTypefaceName);
    r->mTypefaceName = nullptr;
}

// Runs on an engine of its own and leaves the lookup statics alone, so it needs no rasterizer. The
// string given to the callback lives only for that call.
void FusionRasterizer::EnumerateTypefaces(const void* fontData, uint32_t size, TypefaceCallback callback,
                                          int16_t fontType) {
    if (fontData == nullptr || size == 0 || callback == nullptr) return;
    FT_Memory engineMemory = nullptr;
    FT_Library library = nullptr;
    if (!CreateEngine(&engineMemory, &library)) return;
    // An unknown format counts as zero faces: the callback is not called, and the engine is still
    // taken down below.
    const int32_t count = CountFaces(library, fontData, size, nullptr);
    ForEachFace(library, fontData, size, count, [&](int16_t, const char* narrow, const char16_t* wide) {
        if (wide[0] != 0) {
            callback(wide);
            return 0;
        }
        if (narrow[0] == 0) return 1;  // a face without a name ends the enumeration
        // Fits any narrow name, which GetFaceNames has already cut to 255 characters.
        char16_t widened[kMaxNameLength + 1];
        uint32_t i = 0;
        for (; narrow[i]; ++i) widened[i] = static_cast<unsigned char>(narrow[i]);
        widened[i] = 0;
        callback(widened);
        return 0;
    });
    DestroyEngine(engineMemory, library);
}

// --- Metrics and kerning -------------------------------------------------------------

bool FusionRasterizer::SetTransformation(float size, const double matrix[4]) {
    // The em is `size` points at the rasterizer's dpi; the matrix adds the
    // rotation, stretch and slant around it.
    const FT_F26Dot6 em = static_cast<FT_F26Dot6>(size * 64.0f);
    // The em is in 26.6 points: size 12 gives 768, which at 96 dpi makes an em of 16 pixels.
    int errCode = FT_Set_Char_Size(mFontClass, em, em, static_cast<FT_UInt>(mDpiX), static_cast<FT_UInt>(mDpiY));
    QV_ASSERT_MSG(errCode == 0, "Error setting up glyph transformation. (FF errno = %d)", errCode);
    FT_Matrix m;
    // The matrix is row by row in 16.16 fixed point, so 1.0 becomes 65536.
    m.xx = static_cast<FT_Fixed>(matrix[0] * 65536.0);
    m.xy = static_cast<FT_Fixed>(matrix[1] * 65536.0);
    m.yx = static_cast<FT_Fixed>(matrix[2] * 65536.0);
    m.yy = static_cast<FT_Fixed>(matrix[3] * 65536.0);
    // FreeType applies the matrix when a glyph is loaded and keeps it on the face until the next
    // call. The size metrics of the face are not affected by it.
    FT_Set_Transform(mFontClass, &m, nullptr);
    return errCode == 0;
}

// Scales linearly from the 24-point measurement: a stored ascent of 22 gives 11 at size 12. The
// result is not rounded here.
float FusionRasterizer::GetAscentThis(IRasterizer* self, float size) {
    return static_cast<float>(static_cast<double>(Self(self)->mAscent) * size / 24.0);
}
float FusionRasterizer::GetDescentThis(IRasterizer* self, float size) {
    return static_cast<float>(static_cast<double>(Self(self)->mDescent) * size / 24.0);
}
float FusionRasterizer::GetLeadingDistanceThis(IRasterizer* self, float size) {
    return static_cast<float>(static_cast<double>(Self(self)->mLeadingDistance) * size / 24.0);
}
// The string stays the rasterizer's property and is gone after Release. It is null when the face
// has no name.
const char16_t* FusionRasterizer::GetTypefaceNameThis(IRasterizer* self) { return Self(self)->mTypefaceName; }

bool FusionRasterizer::GetKernThis(IRasterizer* self, uint16_t left, uint16_t right, float* x, float* y) {
    FusionRasterizer* r = Self(self);
    *x = *y = 0.0f;
    FT_Face face = r->mFontClass;
    // False means that the font has no kerning to offer, while a pair without kerning returns true
    // with zeros.
    if (face == nullptr || !FT_HAS_KERNING(face)) return false;
    FT_Vector kern{0, 0};
    // Unscaled values are in font units, so the size and matrix left on the face by the last
    // rasterization do not matter here.
    const int errCode =
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_UNSCALED, &kern);
    QV_ASSERT_MSG(errCode == 0, "Error setting up glyph transformation. (FF errno = %d)", errCode);
    // An engine error or a zero em leaves both kerns at zero and avoids the division. Otherwise a
    // kern of -100 in a 1000-unit em gives -0.1 pixel per point at 72 dpi and -0.2 at 144.
    if (errCode != 0 || face->units_per_EM == 0) return true;
    // Font units to pixels of a one-point em at the rasterizer's dpi.
    *x = static_cast<float>(kern.x) / face->units_per_EM * static_cast<float>(r->mDpiX) / 72.0f;
    *y = static_cast<float>(kern.y) / face->units_per_EM * static_cast<float>(r->mDpiY) / 72.0f;
    return true;
}

// --- Rasterizing -------------------------------------------------------------------------

GlyphImage* FusionRasterizer::RasterizeThis(IRasterizer* self, uint16_t character, float w, float s,
                                            const Angle& angle, int32_t* status) {
    // The status is 1 for an image with pixels, 2 for a blank and -1 for failure, which comes with
    // a null result.
    FusionRasterizer* r = Self(self);
    *status = -1;
    FT_Face face = r->mFontClass;
    // Sizes below one 64th of a point cannot be given to the engine.
    if (face == nullptr || !(s * 64.0f >= 1.0f)) return nullptr;
    *status = 1;
    double theta = angle.Radians();
    double sinT = std::sin(theta), cosT = std::cos(theta);
    // A horizontal stretch turns a slanted baseline away from its angle. At a sine of zero the
    // baseline lies along the stretch and needs no correction.
    if (sinT != 0.0 && w != 1.0f) {
        // Correct the angle for the horizontal stretch.
        const double phi = std::atan2(sinT, cosT * w);
        // Moves the angle as far the other way as the stretch would pull it. For 45 degrees and w
        // = 2, phi is about 26.6 degrees and theta becomes 63.4; the baseline direction (2 *
        // 0.447, 0.894) then lies at 45 degrees again.
        theta = 2.0 * theta - phi;
        sinT = std::sin(theta);
        cosT = std::cos(theta);
    }
    // The first and third values say where the baseline direction goes, the second and fourth
    // where the upright goes. At angle 0 with w = 1 and a slant of 12 degrees the second value is
    // about 0.208, so a point 100 units up moves about 21 to the right.
    const double matrix[4] = {w * cosT, (std::sin(static_cast<double>(r->mSlant)) - sinT) * w, sinT, cosT};
    // Has to come before the glyph is loaded, because that is when the matrix takes effect.
    r->SetTransformation(s, matrix);

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    // Index 0 is the font's missing-glyph entry. It is reported as a failure, so no placeholder
    // box is drawn.
    if (glyphIndex == 0) {
        *status = -1;
        return nullptr;
    }
    const bool mono = r->mGreyScaleLevel == 0;
    // Embedded bitmaps are left out because the matrix can act only on outlines.
    int errCode = FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT));
    // A glyph that loads as a bitmap already has its pixels and skips the rendering.
    if (errCode == 0 && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        errCode = FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
    QV_ASSERT_MSG(errCode == 0, "Internal: Failed to rasterize glyph. (FF errno = %d)", errCode);
    if (errCode != 0) {
        *status = -1;
        return nullptr;
    }
    const FT_GlyphSlot slot = face->glyph;
    // The advance was turned by the matrix too, so its length is the step along the baseline at
    // any angle. An advance of (384, 512) in 26.6 is (6, 8) pixels and gives 10.
    const double ax = slot->advance.x / 64.0, ay = slot->advance.y / 64.0;
    const int32_t advance = static_cast<int32_t>(std::floor(std::sqrt(ax * ax + ay * ay) + 0.5));
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool bits = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    const bool colour = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    // Only these three pixel modes are copied. An empty bitmap, such as that of a space, goes on
    // to the blank below.
    if ((grey || bits || colour) && bitmap.width > 0 && bitmap.rows > 0 && bitmap.buffer != nullptr) {
        const int32_t width = bitmap.width > kMaxGlyphSide ? kMaxGlyphSide : static_cast<int32_t>(bitmap.width);
        const int32_t height = bitmap.rows > kMaxGlyphSide ? kMaxGlyphSide : static_cast<int32_t>(bitmap.rows);
        const uint32_t format = colour ? imageoperate::Image::FORMAT_A8R8G8B8 : imageoperate::Image::FORMAT_A8;
        // The padding enlarges only the image. The width and height recorded later leave it out.
        GlyphImage* image = GlyphImage::Create(width + r->mPadding, height + r->mPadding, format);
        if (image == nullptr || image->mImage == nullptr) {
            // The wrapper can exist without its pixels, and then it has to be destroyed here.
            if (image) GlyphImage::Destroy(image);
            *status = -1;
            return nullptr;
        }
        imageoperate::Image& pixels = *image->mImage;
        const uint32_t pitch = pixels.GetPitch(0);
        uint8_t* out = pixels.GetPixelBuffer();
        // The copy below writes only the glyph's own columns and rows, so the padding and the
        // spare bytes of each row get their zeros here.
        std::memset(out, 0, static_cast<size_t>(pitch) * pixels.GetHeight());
        // FreeType's rows run down from the top when the pitch is positive.
        const int32_t sourcePitch = bitmap.pitch;
        // With a negative pitch the top row is the last in memory. For 10 rows and a pitch of -16
        // it starts 144 bytes in, and adding the pitch steps down to 128. The full row count is
        // used, not the cropped height, so cropping cuts off the bottom.
        const uint8_t* top =
            sourcePitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1) * -sourcePitch;
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* in = top + static_cast<ptrdiff_t>(row) * sourcePitch;
            uint8_t* dst = out + static_cast<size_t>(row) * pitch;
            if (grey) {
                std::memcpy(dst, in, static_cast<size_t>(width));
            } else if (bits) {
                // One bit per pixel, highest bit first: column 10 is in byte 1 under the mask
                // 0x20. Set bits become full coverage.
                for (int32_t x = 0; x < width; ++x) dst[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                // Four bytes per pixel, copied without reordering: blue, green, red, alpha is how
                // a little-endian machine stores an A8R8G8B8 word.
                std::memcpy(dst, in, static_cast<size_t>(width) * 4);
            }
        }
        image->width = width;
        image->height = height;
        // The distance in pixels from the pen position to the left column; the next value is the
        // height of the top row above the baseline, positive upwards.
        image->xOffset = slot->bitmap_left;
        image->yOffset = slot->bitmap_top;
        image->advance = advance;
        return image;
    }
    // The font maps the character to a glyph without pixels: a blank.
    GlyphImage* image = GlyphImage::Create(0, 0, imageoperate::Image::FORMAT_NA);
    if (image == nullptr) {
        *status = -1;
        return nullptr;
    }
    // A blank carries its advance as its width, so it still takes up room. An advance of 300 gives
    // a width of 254, while the advance field keeps 300.
    image->width = advance < kMaxGlyphSide ? advance : kMaxGlyphSide;
    image->height = 0;
    image->advance = advance;
    *status = 2;
    return image;
}

}  // namespace qv::graphics::font
