// Text objects of the engine adapter: a dynamic text field laid out once,
// at creation, into a text draw list of the font library with the field's
// font, size, alignment, word wrap and scroll position. The measured size
// and scroll limit go back into the runtime's record. Each draw puts the
// optional background and border through the render manager and then the
// glyphs through the font renderer under the current transform entry.
//
// Built on the simulation thread, drawn on the render thread; nothing but
// the reference count changes after construction.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "kivaux/core/render_interfaces.h"

struct KivTextFieldRecord;

namespace qv::graphics::font {
class Baseline;
class Layout;
class TextDrawList;
}  // namespace qv::graphics::font

namespace Vy::kivaux::runtime {

class QvFont;
class QvRenderManager;

// The runtime's alignments, used both for the text and for the box.
enum KivStringAlignment : int32_t {
    KivStringAlignment_Left = 0,
    KivStringAlignment_Right = 1,
    KivStringAlignment_Center = 2,
    KivStringAlignment_None = 3,  // as box alignment: the box stays fixed and clips
};

class QvString final : public IString {
  public:
    QvString(KivTextFieldRecord* params, QvFont* font, QvRenderManager* renderManager);
    ~QvString() override;
    QvString(const QvString&) = delete;
    QvString& operator=(const QvString&) = delete;

    void Render(const BaseRenderParams& params) override;
    void AddRef() override { ++mRefCount; }
    // Destroys the string when the count falls from 1 to 0.
    void Release() override;

    struct Box {
        float xmin, ymin, xmax, ymax;
    };
    const Box& GetBox() const { return mBox; }
    float GetBaselineOffsetX() const { return mBaselineOffsetX; }
    float GetAscent() const { return mAscent; }
    const qv::graphics::font::TextDrawList* GetDrawList() const { return mpDrawList; }

    // The pen's start on the first line for a text of `textWidth` in a field
    // of `fieldWidth`, by text and box alignment (both measured before the
    // final width correction).
    static float GetBaselineOffsetX(int32_t alignment, int32_t boxAlignment, bool wordWrap, float fieldWidth,
                                    float textWidth);
    // Decodes `length` bytes of UTF-8 (a final line feed left out) into a
    // new buffer of 2 * length + 2 bytes; the caller frees it with CoreFree.
    static uint16_t* CreateUCS2String(const char* text, int32_t length, int32_t* count);

  private:
    void CreateLayout(int32_t alignment);
    void CreateBaseline(float x, float y, float lineHeight);
    void ClipGlyphs(float x0, float y0, float x1, float y1);

    Box mBox;
    uint32_t mTextColour;        // engine order, alpha 255
    uint32_t mBackgroundColour;
    uint32_t mBorderColour;
    uint32_t mFlags = 0;         // bit 0 background, bit 1 border
    float mBaselineOffsetX = 0.0f;
    float mAscent = 0.0f;
    qv::graphics::font::TextDrawList* mpDrawList = nullptr;
    qv::Resource mDrawListResource;
    qv::graphics::font::Layout* mpLayout = nullptr;
    qv::Resource mLayoutResource;
    qv::graphics::font::Baseline* mpBaseline = nullptr;
    qv::Resource mBaselineResource;
    QvRenderManager* mpRenderManager;
    int32_t mRefCount = 0;
};

class QvStringFactory final : public StringFactory {
  public:
    explicit QvStringFactory(QvRenderManager* renderManager) : mpRenderManager(renderManager) {}
    // Null when there is no font.
    IString* CreateString(void* record, IFont* font) override;

  private:
    QvRenderManager* mpRenderManager;
};

}  // namespace Vy::kivaux::runtime
