// The font renderer: screen transforms, state uploads, drawing records page
// by page through direct dispatch, and drawing into images.
#include "engine/font/render/font_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/font/render/compiled_draw_list.h"
#include "engine/font/render/glyph_blit.h"
#include "engine/font/render/raster_texture.h"
#include "engine/font/text_draw_list.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/imageadapter/image_adapter.h"
#include "engine/imageoperate/filters/maprectangle/maprectangle.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::font {

namespace {

// The camera's projection settings, read through member pointers formed in
// a derived scope (the camera keeps them protected).
struct CameraSettings : Camera {
    // Naming the member through CameraSettings satisfies the protected check, yet the resulting
    // pointer applies to a plain Camera. No CameraSettings object is ever created.
    static constexpr auto kType = &CameraSettings::m_projectionType;
    static constexpr auto kNear = &CameraSettings::m_nearClip;
    static constexpr auto kFar = &CameraSettings::m_farClip;
    static constexpr auto kViewport = &CameraSettings::m_viewport;
};

// Stores the axes as rows, with the translation in row 3, so points multiply from the left as row
// vectors throughout this code.
void Load(const math::Matrix44& m, float out[4][4]) {
    const math::Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = rows[r]->GetElement(c);
}

// With row vectors, a is applied first and b second. The product is built in a local array so that
// out may be the same array as a or b.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
    float t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
    std::memcpy(out, t, sizeof t);
}

// The fourth column is filled in as 0, 0, 0, 1 and not read from the axes, so whatever an affine
// matrix holds there has no effect.
void AffineRows(const math::Matrix44Affine& m, float out[4][4]) {
    const math::Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) out[r][c] = rows[r]->GetElement(c);
        out[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

// Receives the vertex room for one BeginBatch call through SetData; data must not be used when
// BeginBatch returns false.
struct VertexIterator {
    FontVertex* data = nullptr;
    uint32_t GetStride() const { return sizeof(FontVertex); }
    void SetData(void* address) { data = static_cast<FontVertex*>(address); }
};

}  // namespace

// --- Shared pieces ----------------------------------------------------------------------

bool ComputeFontMatrix(const math::Matrix44Affine& transform, int32_t renderSpace, float out[4][4]) {
    // Builds transform * space. Space 3 uses the active view and projection; every other value is
    // treated as pixels of the current camera's viewport, with the origin at the top left and y
    // pointing down.
    float t[4][4], s[4][4];
    AffineRows(transform, t);
    if (renderSpace == 3) {
        float view[4][4], projection[4][4];
        Load(D3D9ActiveState::m_viewMatrix, view);
        Load(D3D9ActiveState::m_projectionMatrix, projection);
        Multiply(view, projection, s);
    } else {
        const Camera* camera = D3D9ActiveState::m_currentCamera;
        if (camera == nullptr) return false;  // pixels map to nothing without a camera
        const float w = (camera->*CameraSettings::kViewport).Width;
        const float h = (camera->*CameraSettings::kViewport).Height;
        if (camera->*CameraSettings::kType == Camera::PROJECTION_PERSPECTIVE) {
            float p[4][4];
            Load(D3D9ActiveState::m_projectionMatrix, p);
            // The depth of the whole text is taken from the transform's translation, so the pixel
            // scale below is exact for points at that z.
            const float z = t[3][2];
            // These factors cancel the projection and its divide by w, so that x ends at 2x/w - 1
            // and y at 1 - 2y/h whatever the depth. In a viewport 1280 wide, x = 320 lands at -0.5
            // and x = 640 at 0.
            const float kx = z * p[2][3] / p[0][0], ky = z * p[2][3] / p[1][1];
            const float r[4][4] = {{2 * kx / w, 0, 0, 0}, {0, -2 * ky / h, 0, 0}, {0, 0, 1, 0}, {-kx, ky, 0, 1}};
            Multiply(r, p, s);
        } else {
            const float n = camera->*CameraSettings::kNear, f = camera->*CameraSettings::kFar;
            // Moves the origin to the centre of the viewport and flips y. The orthographic matrix
            // below is then built from the viewport and clip planes, not taken from the active
            // projection. Depth becomes (z - n) / (f - n): with n = 1 and f = 101, z = 51 gives
            // 0.5.
            const float r[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {-w / 2, h / 2, 0, 1}};
            const float o[4][4] = {{2 / w, 0, 0, 0}, {0, 2 / h, 0, 0}, {0, 0, 1 / (f - n), 0}, {0, 0, n / (n - f), 1}};
            Multiply(r, o, s);
        }
    }
    Multiply(t, s, out);
    return true;
}

// Turns one record into the corner order that WriteGlyphQuad expects: top left, bottom left,
// bottom right, top right. iw and ih are the reciprocals of the page size, worked out once per
// page by the caller. CompiledDrawList::Compile stores the same numbers in advance.
void GlyphQuad(const RenderInfo& r, float iw, float ih, float p[8], float tex[4]) {
    const float positions[8] = {r.cornerX[0],     r.cornerY[0],     r.cornerX[2],     r.cornerY[2] + 1,
                                r.cornerX[3] + 1, r.cornerY[3] + 1, r.cornerX[1] + 1, r.cornerY[1]};
    std::memcpy(p, positions, sizeof positions);
    tex[0] = (r.texLeft - 0.5f) * iw;
    tex[1] = (r.texTop - 0.5f) * ih;
    tex[2] = (r.texRight + 0.5f) * iw;
    tex[3] = (r.texBottom + 0.5f) * ih;
}

// Writes exactly six vertices, so the caller must have reserved that many. The triangles are top
// left, bottom left, bottom right and then top right, top left, bottom right; both turn the same
// way. z is 0 because the depth comes from the matrix. The colour must already have passed through
// ToD3DColor.
void WriteGlyphQuad(FontVertex* out, const float p[8], const float tex[4], uint32_t color) {
    const FontVertex tl{p[0], p[1], 0.0f, color, tex[0], tex[1]};
    const FontVertex bl{p[2], p[3], 0.0f, color, tex[0], tex[3]};
    const FontVertex br{p[4], p[5], 0.0f, color, tex[2], tex[3]};
    const FontVertex tr{p[6], p[7], 0.0f, color, tex[2], tex[1]};
    out[0] = tl;
    out[1] = bl;
    out[2] = br;
    out[3] = tr;
    out[4] = tl;
    out[5] = br;
}

// --- Life cycle ----------------------------------------------------------------------------

FontRenderer* FontRenderer::GetInstance() {
    if (sInstance != nullptr) return sInstance;
    // Does nothing if the states were kept by an earlier ReleaseInstance(false), so a new renderer
    // picks them up again.
    CompiledStateMgr::Initialize();
    void* memory = AllocateFontMem(sizeof(FontRenderer), alignof(FontRenderer),
                                   "qv::graphics::font::FontRenderer::operator new");
    // sInstance stays null on failure, so a later call tries again.
    if (memory == nullptr) return nullptr;
    sInstance = new (memory) FontRenderer();
    SetRenderer(sInstance);
    Init();
    return sInstance;
}

// Shutdown and the cleared renderer pointer come before the object is destroyed, and they happen
// even if there is no instance. With releaseStates false the loaded font states stay for the next
// instance.
void FontRenderer::ReleaseInstance(bool releaseStates) {
    Shutdown();
    SetRenderer(nullptr);
    if (sInstance == nullptr) return;
    if (releaseStates) CompiledStateMgr::Release();
    FontRenderer* renderer = sInstance;
    sInstance = nullptr;
    // The object was built with placement new in font memory, so it is destroyed and freed in two
    // steps.
    renderer->~FontRenderer();
    FreeFontMem(renderer);
}

FontRenderer::~FontRenderer() {
    if (mScratch) FreeFontMem(mScratch);
    mScratch = nullptr;
}

// The buffer only grows and belongs to the renderer. A request for 100 bytes and then 60 returns
// the same memory; a following 200 frees it, so earlier pointers and contents are lost. On failure
// the size drops to 0 and null is returned.
void* FontRenderer::GetScratchBuffer(uint32_t n) {
    if (mScratch != nullptr && mScratchSize >= n) return mScratch;
    if (mScratch) FreeFontMem(mScratch);
    mScratch = AllocateFontMem(n, 4, "qv::graphics::font::FontRenderer::GetScratchBuffer");
    mScratchSize = mScratch ? n : 0;
    return mScratch;
}

void FontRenderer::BatchStart() {
    QV_ASSERT_MSG(!mInBatch,
                  "qv::graphics::font::FontRenderer::BatchEnd() must be called before "
                  "qv::graphics::font::FontRenderer::BatchStart() can be called again.");
    // Just a flag that the drawing calls check; pairs do not nest.
    mInBatch = true;
}

void FontRenderer::GetCameraRasterSize(const Camera* camera, uint32_t* width, uint32_t* height) {
    QV_ASSERT_MSG(camera != 0, "Cannot access a NULL camera.");
    if (camera == nullptr) {
        *width = *height = 0;
        return;
    }
    *width = (camera->*CameraSettings::kViewport).Width;
    *height = (camera->*CameraSettings::kViewport).Height;
}

// --- Draw lists -----------------------------------------------------------------------------

CompiledDrawList* FontRenderer::CompileDrawList(const RenderInfo* records, int32_t count) {
    void* memory = AllocateFontMem(sizeof(CompiledDrawList), alignof(CompiledDrawList),
                                   "qv::graphics::font::CompiledDrawList::operator new");
    // Null means that there was no memory for the object itself. If the records hold no texture,
    // or the glyph block cannot be allocated, the caller still gets a list, one with no batches.
    // It must go back through ReleaseDrawList.
    return memory ? new (memory) CompiledDrawList(records, count) : nullptr;
}

CompiledDrawList* FontRenderer::CloneDrawList(const CompiledDrawList* drawList) {
    if (drawList == nullptr) return nullptr;
    void* memory = AllocateFontMem(sizeof(CompiledDrawList), alignof(CompiledDrawList),
                                   "qv::graphics::font::CompiledDrawList::operator new");
    return memory ? new (memory) CompiledDrawList(*drawList) : nullptr;
}

void FontRenderer::ReleaseDrawList(CompiledDrawList* drawList) {
    if (drawList == nullptr) return;
    drawList->~CompiledDrawList();
    // Matches the AllocateFontMem in CompileDrawList and CloneDrawList; a plain delete would not.
    FreeFontMem(drawList);
}

// --- Drawing ---------------------------------------------------------------------------------

void FontRenderer::UploadState(CompiledState* state, const float m[4][4], uint32_t color, int32_t depthCompare) {
    auto* embedded = static_cast<EmbeddedState*>(state);
    if (embedded->HasShaderState(300)) {
        alignas(16) float transposed[16];
        // The matrices here are for row vectors, so the shader gets the transpose, in which each
        // group of four floats is one column of m.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) transposed[r * 4 + c] = m[c][r];
        embedded->D3D9SetShaderData(300, transposed, sizeof transposed, true);
    }
    if (embedded->HasShaderState(301)) {
        // Red is the lowest byte and alpha the highest: 0x80FF0000 becomes red 0, green 0, blue 1
        // and alpha 128 / 255, about 0.5.
        const float tint[4] = {(color & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                               ((color >> 16) & 0xFF) / 255.0f, (color >> 24) / 255.0f};
        embedded->D3D9SetShaderData(301, tint, sizeof tint, true);
    }
    // The setting counts from 0 and the device value from 1, so less-or-equal goes from 3 to 4.
    if (embedded->HasDeviceState(23)) embedded->SetDeviceState(23, uint32_t(depthCompare + 1));
}

void FontRenderer::Render(const TextDrawList* list) {
    if (list == nullptr) return;
    QV_ASSERT_MSG(mInBatch, "Must be inside a BatchStart/BatchEnd pair in order to render.");
    QV_ASSERT_MSG((list->IsClosed() || list->IsCompiled()),
                  "Cannot render an open TextDrawList. Call Close() or Compile() first.");
    math::Matrix44Affine transform = list->GetTransform();
    const Camera* camera = D3D9ActiveState::m_currentCamera;
    // Works on the local copy, so the list keeps its own depth. Putting z on the near clip plane
    // applies to render space 1 only.
    if (list->GetRenderSpace() == 1 && list->GetAtNearPlane() && camera != nullptr)
        transform.GetWAxis().SetElement(2, camera->*CameraSettings::kNear);
    if (list->IsCompiled()) {
        if (CompiledDrawList* compiled = list->GetCompiledDrawList())
            compiled->Dispatch(transform, list->GetColor(), list->GetRenderSpace(), list->GetDepthCompare());
        return;
    }
    Render(list->GetRenderInfo(), list->GetLength(), transform, list->GetColor(), list->GetRenderSpace(),
           list->GetDepthCompare());
}

void FontRenderer::Render(const RenderInfo* glyphs, int32_t count, const math::Matrix44Affine& transform,
                          uint32_t color, int32_t renderSpace, int32_t depthCompare) {
    QV_ASSERT_MSG(mInBatch, "Must be inside a BatchStart/BatchEnd pair in order to render.");
    QV_ASSERT_MSG(glyphs != 0, "No data to render.");
    if (glyphs == nullptr) return;
    // Lists without a single textured record end here, before a matrix or state is touched.
    int32_t first = 0;
    while (first < count && glyphs[first].texture == nullptr) ++first;
    if (first >= count) return;
    float matrix[4][4];
    if (!ComputeFontMatrix(transform, renderSpace, matrix)) return;

    ITexture* seen[256];
    uint32_t numSeen = 0;
    CompiledState* previousState = nullptr;
    // One pass per page, in order of first appearance. Glyphs of different pages are therefore
    // drawn in page order, not record order, which shows where they overlap.
    while (first >= 0) {
        ITexture* page = glyphs[first].texture;
        if (numSeen < 256) seen[numSeen++] = page;
        // The records of this page, and where the next unseen page starts.
        int32_t next = -1, onPage = 0;
        // Counts the page's records and finds the next page in a single scan. For pages A B A C,
        // the first pass counts 2 and sets next to 1; the pass for B skips the known A and sets
        // next to 3; C finds nothing and leaves -1. As next always lies beyond first, the loop
        // ends.
        for (int32_t i = first; i < count; ++i) {
            ITexture* t = glyphs[i].texture;
            if (t == page) {
                ++onPage;
            } else if (t != nullptr && next < 0) {
                bool known = false;
                for (uint32_t k = 0; k < numSeen && !known; ++k) known = seen[k] == t;
                if (!known) next = i;
            }
        }
        auto* tables = static_cast<RasterTextureTables*>(page);
        page->SyncRaster();
        Raster* raster = tables->GetRaster();
        CompiledState* state = raster ? CompiledStateMgr::GetCompiledState(raster->GetFormat()) : nullptr;
        if (raster != nullptr && state != nullptr) {
            // Matrix, tint and depth test are the same for the whole call, so they are sent again
            // only when the page's format switches the state.
            if (state != previousState) UploadState(state, matrix, color, depthCompare);
            previousState = state;
            const float iw = 1.0f / raster->GetWidth(), ih = 1.0f / raster->GetHeight();
            static_cast<EmbeddedState*>(state)->SetRaster(raster);
            DirectDispatch::Begin(state);
            const int32_t perBatch = int32_t(DirectDispatch::GetMaxVerticesBatch(state) / 6);
            int32_t remaining = perBatch > 0 ? onPage : 0;  // a device that cannot take one glyph draws nothing
            int32_t i = first;
            while (remaining > 0) {
                const int32_t n = remaining < perBatch ? remaining : perBatch;
                VertexIterator it;
                if (!DirectDispatch::BeginBatch(uint32_t(6 * n), it)) break;
                // i carries on across batches and moves past records of other pages, while written
                // counts only the matches. No check against count is needed, because remaining
                // comes from onPage and a further match must therefore exist.
                for (int32_t written = 0; written < n; ++i) {
                    if (glyphs[i].texture != page) continue;
                    float positions[8], tex[4];
                    GlyphQuad(glyphs[i], iw, ih, positions, tex);
                    WriteGlyphQuad(it.data + 6 * written, positions, tex, ToD3DColor(glyphs[i].color));
                    ++written;
                }
                DirectDispatch::EndBatch();
                remaining -= n;
            }
            DirectDispatch::End();
        }
        first = next;
    }
}

void FontRenderer::DrawTexture(ITexture* texture, float x, float y, uint32_t color, float scale) {
    if (texture == nullptr) return;
    const Camera* camera = D3D9ActiveState::m_currentCamera;
    math::Matrix44Affine transform = math::GetMatrix44Affine_Identity();
    // Just behind the near plane, so that the quad is not clipped. The value used without a camera
    // never reaches the screen, as ComputeFontMatrix then returns false for space 1.
    transform.GetWAxis().SetElement(2, camera ? camera->*CameraSettings::kNear + 0.0001f : 10.0f);
    transform.GetWAxis().SetElement(3, 1.0f);
    float matrix[4][4];
    if (!ComputeFontMatrix(transform, 1, matrix)) return;
    auto* tables = static_cast<RasterTextureTables*>(texture);
    texture->SyncRaster();
    Raster* raster = tables->GetRaster();
    CompiledState* state = raster ? CompiledStateMgr::GetCompiledState(raster->GetFormat()) : nullptr;
    if (state == nullptr) return;
    UploadState(state, matrix, 0xFFFFFFFFu, 3);  // less-or-equal, white tint
    static_cast<EmbeddedState*>(state)->SetRaster(raster);
    DirectDispatch::Begin(state);
    VertexIterator it;
    if (DirectDispatch::GetMaxVerticesBatch(state) >= 6 && DirectDispatch::BeginBatch(6, it)) {
        // Direct3D 9 has pixel centres at whole coordinates, so the half-pixel shift lines texels
        // up with pixels: a texture 256 wide at x = 10 and scale 1 covers 9.5 to 265.5.
        const float x0 = x - 0.5f, y0 = y - 0.5f;
        const float x1 = x0 + raster->GetWidth() * scale, y1 = y0 + raster->GetHeight() * scale;
        const float positions[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
        const float tex[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        WriteGlyphQuad(it.data, positions, tex, ToD3DColor(color));
        DirectDispatch::EndBatch();
    }
    DirectDispatch::End();
}

// --- Drawing into images ----------------------------------------------------------------------


void FontRenderer::RenderToImage(const TextDrawList* list, imageoperate::Image& image) {
    if (list == nullptr) return;
    QV_ASSERT_MSG(image.IsValid(), "Invalid input texture.");
    QV_ASSERT_MSG((image.GetFormat() == imageoperate::Image::FORMAT_A8R8G8B8), "Invalid input texture.");
    QV_ASSERT_MSG(!(list->IsCompiled()), "Cannot render to texture for a compiled TextDrawList.");
    QV_ASSERT_MSG(list->IsClosed(), "Cannot render to texture for an open TextDrawList. Call Close() first.");
    // A compiled list is refused, since the path below works from glyph records and not from
    // batches.
    if (list->IsCompiled()) return;
    RenderToImage(list->GetRenderInfo(), list->GetLength(), list->GetTransform(), list->GetColor(), image);
}

namespace {
// Colours of records are A8B8G8R8 words (red lowest).
imageoperate::ARGB8 GlyphRecordColour(uint32_t abgr) {
    // ARGB8 takes alpha first, then red, green and blue: 0xFF0000C8 becomes alpha 255 and red 200.
    return imageoperate::ARGB8(uint8_t(abgr >> 24), uint8_t(abgr), uint8_t(abgr >> 8), uint8_t(abgr >> 16));
}
}  // namespace

void FontRenderer::RenderToImage(const RenderInfo* glyphs, int32_t count, const math::Matrix44Affine& transform,
                                 uint32_t color, imageoperate::Image& image) {
    QV_ASSERT_MSG(glyphs != 0, "No data to render.");
    // Drawing on the processor needs neither a camera nor a batch, but the target must be a valid
    // A8R8G8B8 image.
    if (glyphs == nullptr || !image.IsValid() || image.GetFormat() != imageoperate::Image::FORMAT_A8R8G8B8) return;
    float t[4][4];
    AffineRows(transform, t);
    // The 2D affine part for row vectors.
    const float a = t[0][0], b = t[0][1], c = t[1][0], d = t[1][1], e = t[3][0], f = t[3][1];
    imageoperate::MapRectangle map;
    map.SetBlendMode(imageoperate::MapRectangle::BLEND_OVER);
    map.SetSampleMode(imageoperate::MapRectangle::SAMPLE_BILINEAR);
    const imageoperate::ARGB8 tint = GlyphRecordColour(color);

    // Page by page: each page is locked once for the records that use it.
    for (int32_t first = 0; first < count; ++first) {
        ITexture* pageTexture = glyphs[first].texture;
        if (pageTexture == nullptr) continue;
        bool done = false;
        // A page is handled at its first record, so a texture found earlier in the list is already
        // done.
        for (int32_t earlier = 0; earlier < first && !done; ++earlier) done = glyphs[earlier].texture == pageTexture;
        if (done) continue;
        auto* tables = static_cast<RasterTextureTables*>(pageTexture);
        pageTexture->SyncRaster();
        Raster* raster = tables->GetRaster();
        LockedRaster locked;
        // A page that has no raster or cannot be locked loses its glyphs; the other pages are
        // still drawn.
        if (raster == nullptr || raster->Lock(QVGRASTERLOCK_READ, 0, locked) == nullptr) continue;
        imageoperate::Image::Descriptor descriptor = GetRasterImageDescriptor(*raster);
        // An L8 page holds coverage: read as alpha.
        if (descriptor.GetFormat() == imageoperate::Image::FORMAT_L8) descriptor.SetFormat(imageoperate::Image::FORMAT_A8);
        // The row pitch is known only from the lock and may be larger than the width suggests.
        descriptor.SetPitch(locked.rowPitch);
        imageoperate::Image page;
        page.SetImageDescriptor(descriptor);
        // The page image points straight at the locked pixels, so it can be used only until the
        // Unlock below.
        page.SetPixelBuffer(locked.pixels);
        map.SetSourceImage(page);
        for (int32_t i = first; i < count; ++i) {
            const RenderInfo& r = glyphs[i];
            if (r.texture != pageTexture) continue;
            const imageoperate::ARGB8 own = GlyphRecordColour(r.color);
            // Multiplies two channels on a 0 to 255 scale and rounds down: 255 leaves the other
            // value as it is, and 128 with 128 gives 64.
            auto product = [](uint8_t x, uint8_t y) { return uint8_t(x * y / 255); };
            map.SetColor(imageoperate::ARGB8(product(tint.GetA(), own.GetA()), product(tint.GetR(), own.GetR()),
                                             product(tint.GetG(), own.GetG()), product(tint.GetB(), own.GetB())));
            // The source rectangle sits with its top-left texel at the record's corner 0.
            const float ox = r.cornerX[0] - r.texLeft, oy = r.cornerY[0] - r.texTop;
            // The offset is applied in text space before the 2D transform, so it passes through a,
            // b, c and d as well. With an identity transform moved by e = 5, texLeft 40 and corner
            // x 100 give ox = 60, and texel 40 lands at 40 + 60 + 5 = 105.
            map.SetTransform(math::Matrix33(math::Vector3(a, b, 0.0f), math::Vector3(c, d, 0.0f),
                                            math::Vector3(ox * a + oy * c + e, ox * b + oy * d + f, 1.0f)));
            map.SetSourceRectangle(int32_t(r.texLeft), int32_t(r.texTop), int32_t(r.texRight) - 1,
                                   int32_t(r.texBottom) - 1);
            map.Apply(image);
        }
        // Reached for every page that was locked, after its last glyph has been drawn.
        raster->Unlock(locked);
    }
}

}  // namespace qv::graphics::font
