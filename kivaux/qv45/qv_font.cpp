/*
 * Loads fonts from files and finds them by name. The factory's constructor reads the extents
 * table, builds one glyph cache, loads the font files named in the list and then attaches extents
 * by name. A QvFont owns its file bytes, a rasterizer made over them and, where there is a cache,
 * an engine font that joins the two. Teardown releases the fonts before the cache.
 */
#include "kivaux/qv45/qv_font.h"

#include <cstring>

#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "engine/font/font.h"
#include "engine/font/font_globals.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {

namespace font = qv::graphics::font;
using qv::core::filesys::AsyncOp;

constexpr size_t kNameSize = 256;

// The font being named and whether its name is taken: the enumeration's
// callback has no user data, and fonts are loaded one at a time.
QvFont* spNamingFont = nullptr;
char* spNamingBuffer = nullptr;
// 0 while no name has come, -1 while one is being copied, 1 once it is taken.
int sNamingProgress = 0;

// Takes only the first typeface name and keeps the low byte of each UTF-16 unit, so U+0041 becomes
// 'A'. Names are cut at 255 characters to leave room for the terminator.
void OnTypeface(const char16_t* name) {
    if (spNamingBuffer == nullptr || sNamingProgress == 1 || name == nullptr) return;
    sNamingProgress = -1;
    size_t n = 0;
    while (n < kNameSize - 1 && name[n] != 0) {
        spNamingBuffer[n] = static_cast<char>(name[n] & 0xFF);
        ++n;
    }
    spNamingBuffer[n] = '\0';
    sNamingProgress = 1;
}

}  // namespace

// Returns a buffer the caller must free with CoreFree, or null with a size of 0 if the file is
// empty, is 2 GiB or larger, or cannot be opened, allocated for or read in full. A zero byte
// follows the contents and is not counted in the size.
uint8_t* ReadWholeFile(const char* path, uint32_t* size, const char* name) {
    *size = 0;
    AsyncOp open;
    open.Open(path, 0, nullptr, nullptr, 75);
    if (open.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE) return nullptr;
    qv::core::filesys::Handle* handle = open.GetResultHandle();
    const uint64_t bytes = qv::core::filesys::GetSize(handle);
    uint8_t* buffer = bytes > 0 && bytes < 0x80000000u ? static_cast<uint8_t*>(CoreAlloc(bytes + 1, name)) : nullptr;
    QVAUX_CHECK(bytes == 0 || buffer != nullptr, "buf != NULL", "Memory allocation failure.");
    if (buffer != nullptr) {
        AsyncOp read;
        read.Read(handle, buffer, 0, bytes, nullptr, nullptr, 0);
        if (read.WaitForCompletion() != AsyncOp::OPSTATUS_COMPLETE || read.GetResultSize() != bytes) {
            CoreFree(buffer);
            buffer = nullptr;
        } else {
            buffer[bytes] = 0;
            *size = static_cast<uint32_t>(bytes);
        }
    }
    // Reached after a failed read too, so the handle is closed either way.
    AsyncOp close;
    close.Close(handle);
    close.WaitForCompletion();
    return buffer;
}

// The font goes before the rasterizer it was created from, and the file bytes go last, since the
// rasterizer was made over them.
QvFont::~QvFont() {
    if (mpFont != nullptr) {
        font::Font::Release(mpFont);
        font::FreeFontMem(mpFont);
    }
    if (mpRasterizer != nullptr) {
        font::FusionRasterizer::Release(mpRasterizer);
        font::FreeFontMem(mpRasterizer);
    }
    CoreFree(mpName);
    CoreFree(mpData);
}

bool QvFont::Load(const char* path, font::FastGlyphCache* cache) {
    uint32_t size = 0;
    uint8_t* data = ReadWholeFile(path, &size, "Font File Buffer");
    if (data == nullptr) return false;
    return CreateFromMemory(data, size, cache);
}

// Takes over `data`, which the destructor frees, so call it once per object. It returns true even
// when the rasterizer or engine font could not be made; mpFont is then null, yet the object still
// joins the factory's list.
bool QvFont::CreateFromMemory(uint8_t* data, uint32_t size, font::FastGlyphCache* cache) {
    mpData = data;
    mSize = size;
    void* memory = font::AllocateFontMem(sizeof(font::FusionRasterizer), alignof(font::FusionRasterizer),
                                         "FusionRasterizer");
    if (memory != nullptr) {
        mpRasterizer = font::FusionRasterizer::Create(memory, data, size, font::FusionRasterizer::kFontTypeDetect,
                                                      nullptr, 0.0f, 1.0f, 72, 72, 1);
    }
    if (mpRasterizer != nullptr && cache != nullptr) {
        void* fontMemory = font::AllocateFontMem(sizeof(font::Font), alignof(font::Font), "Font");
        if (fontMemory != nullptr) mpFont = font::Font::Create(fontMemory, cache, mpRasterizer, 1.0f);
    }
    mpName = static_cast<char*>(CoreAlloc(kNameSize, "Font Name"));
    if (mpName != nullptr) {
        std::memset(mpName, 0, kNameSize);
        spNamingFont = this;
        spNamingBuffer = mpName;
        sNamingProgress = 0;
        // OnTypeface has to run within this call, as the buffer pointer is cleared straight after.
        font::FusionRasterizer::EnumerateTypefaces(data, size, OnTypeface, font::FusionRasterizer::kFontTypeDetect);
        spNamingFont = nullptr;
        spNamingBuffer = nullptr;
    }
    return true;
}

QvFontFactory::QvFontFactory(const char* fontListPath, const char* extentsPath, uint32_t pageWidth,
                             uint32_t pageHeight, font::CreateTextureFunction createPage,
                             font::ReleaseTextureFunction releasePage)
    : mPageWidth(pageWidth), mPageHeight(pageHeight) {
    LoadFontExtentsFile(extentsPath);
    LoadFonts(fontListPath, createPage, releasePage);
    for (QvFont* f = mpFirst; f != nullptr; f = f->GetNext()) f->SetExtents(mExtents.Find(f->GetName()));
}

QvFontFactory::~QvFontFactory() {
    while (mpFirst != nullptr) {
        QvFont* next = mpFirst->GetNext();
        CoreDelete(mpFirst);
        mpFirst = next;
    }
    if (mpCache != nullptr) font::FastGlyphCache::Release(mpCache);
    // Tested apart from the cache, because Create may fail and leave only the memory.
    if (mpCacheMemory != nullptr) font::FreeFontMem(mpCacheMemory);
}

// A missing file is no error. The text is freed after parsing, so mExtents must keep no pointer
// into it.
void QvFontFactory::LoadFontExtentsFile(const char* path) {
    if (path == nullptr || !qv::core::filesys::Exists(path)) return;
    uint32_t size = 0;
    uint8_t* buffer = ReadWholeFile(path, &size, "FontExtentsFileBuffer");
    QVAUX_CHECK(buffer == nullptr || size > 0, "(nFileSize > 0)", "Empty file");
    if (buffer == nullptr) return;
    mExtents.Parse(reinterpret_cast<const char*>(buffer), size);
    CoreFree(buffer);
}

void QvFontFactory::LoadFonts(const char* listPath, font::CreateTextureFunction createPage,
                              font::ReleaseTextureFunction releasePage) {
    if (createPage != nullptr && releasePage != nullptr) {
        // These arguments must match those given to Create, since they size the memory it builds
        // in.
        const qv::ResourceDescriptor d =
            font::FastGlyphCache::GetResourceDescriptor(createPage, releasePage, 50, mPageWidth, mPageHeight);
        mpCacheMemory = font::AllocateFontMem(d.GetSize(), d.GetAlignment(), "FontResource");
        if (mpCacheMemory != nullptr)
            mpCache = font::FastGlyphCache::Create(mpCacheMemory, createPage, releasePage, 50, mPageWidth,
                                                   mPageHeight);
    }
    if (listPath == nullptr) return;
    uint32_t size = 0;
    uint8_t* list = ReadWholeFile(listPath, &size, "File Buffer");
    if (list == nullptr) return;
    // File names in the list are relative to the list's directory.
    size_t prefix = 0;
    // For "data/ui/fonts.txt" the prefix is 8, so the line "a.ttf" gives "data/ui/a.ttf". A path
    // without a separator leaves it 0.
    for (size_t i = 0; listPath[i] != '\0'; ++i)
        if (listPath[i] == '/' || listPath[i] == '\\') prefix = i + 1;
    QvFont* last = nullptr;
    ForEachFontListLine(reinterpret_cast<const char*>(list), size, [&](const char* line, size_t length) {
        char path[1024];
        // Skips this one line only; the equal case is refused to keep a byte for the terminator.
        if (prefix + length >= sizeof path) return;
        std::memcpy(path, listPath, prefix);
        std::memcpy(path + prefix, line, length);
        path[prefix + length] = '\0';
        auto* f = CoreNew<QvFont>("Font");
        if (f == nullptr) return;
        if (!f->Load(path, mpCache)) {
            CoreDelete(f);
            return;
        }
        // Appending keeps the list file's order, so the first font that loads becomes mpFirst, the
        // fallback in FindFont.
        if (last == nullptr) {
            mpFirst = f;
        } else {
            last->SetNext(f);
        }
        last = f;
    });
    CoreFree(list);
}

// The match is case-sensitive, and of two fonts with one name the earlier wins. An unknown or null
// name gives the first font, so null comes back only if none is loaded.
QvFont* QvFontFactory::FindFont(const char* name) {
    for (QvFont* f = mpFirst; f != nullptr; f = f->GetNext())
        if (name != nullptr && std::strcmp(f->GetName(), name) == 0) return f;
    return mpFirst;
}

// `record` must point to a KivTextFieldRecord or be null, which selects the first font.
IFont* QvFontFactory::GetFont(const void* record) {
    QVAUX_CHECK(mpFirst != nullptr, "FALSE", "No fonts are loaded, is there a fonts.txt file?");
    const char* name = record != nullptr ? static_cast<const KivTextFieldRecord*>(record)->fontName : nullptr;
    return FindFont(name);
}

}  // namespace Vy::kivaux::runtime
