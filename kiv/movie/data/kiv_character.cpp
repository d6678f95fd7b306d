// Character side records: counting, set-up, drawing with the lazy texture
// load, and bounds.
#include "kiv/movie/data/kiv_character.h"

#include <algorithm>

#include "engine/core/ref/small_count.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"

// GetBounds recognises this object by its address, not its contents, so an equal copy takes the
// full matrix path there.
const KivMatrix kKivIdentityWithTranslation = {};

const KivMovieBytes& KivCharacter::Bytes() const { return pParentAnim->Bytes(); }
// Offsets count from the start of the character's own record; the sum is made in 64 bits so it
// cannot wrap at 32.
uint32_t KivCharacter::Field32(uint32_t fieldOffset) const { return Bytes().U32(uint64_t{mOffset} + fieldOffset); }
float KivCharacter::FieldFloat(uint32_t fieldOffset) const { return Bytes().F32(uint64_t{mOffset} + fieldOffset); }

void KivCharacter::KeepFile() {
    // A file already held is not replaced; only SetUp or the last Release empties the member.
    if (!m_pAnimFile && pParentAnim != nullptr) m_pAnimFile.Assign(pParentAnim->GetFile());
}

void KivCharacter::AddRef() {
    const bool isMovie = this == pParentAnim->GetMainCharacter();
    // Shapes and bitmaps need the file whatever their flags; another type needs it only while its
    // kBitmapLoaded bit is clear. The movie's main character is exempt.
    const bool needsFile = eType == KivCharacterType_Shape || eType == KivCharacterType_Bitmap ||
                           (GetTextureFlags() & kBitmapLoaded) == 0;
    // Every hold keeps the file: a placement that replaces the last
    // instance of its own character (a clip duplicated over itself) lets
    // the file go between the placement's KeepFile and the new instance's
    // hold.
    if (!isMovie && needsFile) KeepFile();
    KIV_ASSERT_AS(isMovie || !needsFile || m_pAnimFile,
                  "this->m_pAnimFile.pData != NULL && \"pData should not be NULL!\"");
    // Instances are refused well before the count fills (TakesInstance):
    // only the revisions of the render items already made could fill it,
    // and then it stays full, the character and its file kept for good.
    if (!qv::core::ref::StickyHold(m_nRef)) {
        KIV_ASSERT_AS(false, "m_nRef < kMaxRefCount && \"pCharacter held for good\"");
    }
}

void KivCharacter::Release() {
    const qv::core::ref::DropResult dropped = qv::core::ref::Drop(m_nRef);
    KIV_ASSERT_AS(dropped != qv::core::ref::DropResult::kNotHeld,
                  "m_nRef > 0 && \"pCharacter ref count hitting negative values\"");
    // The last drop lets only the file go. The record itself is not freed here and can be held
    // again, when AddRef takes the file anew.
    if (dropped == qv::core::ref::DropResult::kLast) m_pAnimFile.Reset();
}

// Only tests for room and takes no hold; a count equal to kInstanceLimit is already refused.
bool KivCharacter::TakesInstance() const {
    const bool room = GetRefCount() < kInstanceLimit;
    KIV_ASSERT_AS(room, "false && \"KIV_RENDER_MAX_REFCOUNT hit for pCharacter\"");
    return room;
}

void KivCharacter::SetUp(uint16_t storedTextId) {
    m_pAnimFile.Reset();
    // The count is overwritten, not dropped, so this has to run before anyone holds the character.
    m_nRef.store(0, std::memory_order_relaxed);
    switch (eType) {
        case KivCharacterType_Shape:
            // A shape without a texture id gets no pending flag, so Render draws it without
            // calling LoadTextures.
            m_textID.store((storedTextId & kShapeTextureIdMask) != 0 ? storedTextId | kShapeTexturePending
                                                                     : storedTextId & kShapeTextureIdMask,
                           std::memory_order_relaxed);
            break;
        case KivCharacterType_Bitmap:
            // Both bits record work done at run time; left set from the stored id, they would make
            // LoadTextures take the bitmap for loaded.
            m_textID.store(static_cast<uint16_t>(storedTextId & ~(kBitmapLoaded | kBitmapBound)),
                           std::memory_order_relaxed);
            break;
        default:
            KIV_ASSERT_AS(eType >= KivCharacterType_Shape && eType <= KivCharacterType_Unnamed, "false");
            m_textID.store(storedTextId, std::memory_order_relaxed);
            break;
    }
}

// Loads every bitmap of the shape's movie at once and binds the textures to
// the files that draw with them.
void KivCharacter::LoadTextures() {
    KivMovieImage* movie = pParentAnim;
    const int32_t textureId = GetTextureFlags() & kShapeTextureIdMask;
    const KivCharacter* texture = movie->GetCharacter(textureId);
    KIV_ASSERT_AS(texture != nullptr && texture->eType == KivCharacterType_Bitmap,
                  "pParentAnim->animation.apCharacters[m_shapeData.m_textID]->eType == KivCharacterType_Bitmap");
    // Host under which this shape's textures are bound: that of the file it holds, or the movie's
    // own when it holds none.
    void* const shapeHost = m_pAnimFile ? m_pAnimFile->GetHostHandle() : movie->GetHostHandle();
    for (int32_t i = 0; i < movie->GetCharacterCount(); ++i) {
        KivCharacter* c = movie->GetCharacter(i);
        if (c == nullptr) continue;
        // Read again on each pass because the walk clears the flag when it reaches this shape's
        // own entry. For a shape at id 5, bitmaps at 1 to 4 see it set and those from 6 on see it
        // clear.
        const bool pending = (GetTextureFlags() & kShapeTexturePending) != 0;
        if (c->eType == KivCharacterType_Shape) {
            // This one walk serves the movie's other shapes too, so their pending flags go as well
            // and only the texture id stays.
            c->m_textID.fetch_and(kShapeTextureIdMask, std::memory_order_relaxed);
            continue;
        }
        if (c->eType != KivCharacterType_Bitmap) continue;
        const uint16_t flags = c->GetTextureFlags();
        if ((flags & kBitmapLoaded) == 0) {
            if (!movie->IsImported(i)) {
                KivFile* file = m_pAnimFile.Get();
                // Without a file of its own, the shape borrows the one held by the first exported
                // character that has any; if none has, this is reported and the movie's host
                // handle is used.
                if (file == nullptr) {
                    int32_t ii = 0;
                    for (; ii < movie->GetExportCount(); ++ii) {
                        const KivCharacter* exported = movie->GetCharacter(movie->GetExportId(ii));
                        if (exported != nullptr && exported->m_pAnimFile) {
                            file = exported->m_pAnimFile.Get();
                            break;
                        }
                    }
                    KIV_ASSERT_AS(ii != movie->GetExportCount(), "ii != pParentAnim->animation.nExports");
                }
                void* const host = file != nullptr ? file->GetHostHandle() : movie->GetHostHandle();
                void* handle = gKivFuncs.pfnLoadTexture ? gKivFuncs.pfnLoadTexture(host, i) : nullptr;
                if (gKivFuncs.pfnBindTexture) gKivFuncs.pfnBindTexture(host, i, handle);
                c->zID = handle;
                // Set even when the handle is null, so a failed load is not tried again on a later
                // walk.
                c->m_textID.fetch_or(kBitmapLoaded, std::memory_order_relaxed);
            } else {
                // An imported bitmap is loaded from the movie that owns it, under its id there,
                // then bound twice: as i for the shape's host and under the owner's id for the
                // owner.
                const int32_t exported = movie->FindImportedExport(movie->FindImport(i));
                void* const own = c->pParentAnim->GetHostHandle();
                void* handle = gKivFuncs.pfnLoadTexture ? gKivFuncs.pfnLoadTexture(own, exported) : nullptr;
                if (gKivFuncs.pfnBindTexture) {
                    gKivFuncs.pfnBindTexture(shapeHost, i, handle);
                    gKivFuncs.pfnBindTexture(own, exported, handle);
                }
                c->zID = handle;
                c->m_textID.fetch_or(kBitmapLoaded | kBitmapBound, std::memory_order_relaxed);
            }
        } else if (!c->m_pAnimFile || c->m_pAnimFile == m_pAnimFile) {
            if (!c->m_pAnimFile && pending && gKivFuncs.pfnBindTexture) {
                gKivFuncs.pfnBindTexture(shapeHost, i, c->zID);
            }
        } else if ((flags & kBitmapBound) == 0 || pending) {
            if (gKivFuncs.pfnBindTexture) gKivFuncs.pfnBindTexture(shapeHost, i, c->zID);
            c->m_textID.fetch_or(kBitmapBound, std::memory_order_relaxed);
        }
    }
}

void KivCharacter::Render(int32_t maskMode, int32_t stencilLevel) {
    if (eType == KivCharacterType_CustomControl) return;
    KIV_ASSERT_AS(eType == KivCharacterType_Shape, "false");
    if (eType != KivCharacterType_Shape) return;
    // Loading comes before the draw so the host has the textures bound; the walk clears the flag,
    // so later draws skip it.
    if ((GetTextureFlags() & kShapeTexturePending) != 0) LoadTextures();
    if (gKivFuncs.pfnDrawRenderingUnit) gKivFuncs.pfnDrawRenderingUnit(zID, maskMode, stencilLevel);
}

// Widens the caller's rectangle and does not reset it, so several characters can be gathered into
// one; a custom control leaves it untouched.
void KivCharacter::GetBounds(const KivMatrix& matrix, KivRect& bounds) const {
    if (eType == KivCharacterType_CustomControl) return;
    KIV_ASSERT_AS(eType == KivCharacterType_Shape || eType == KivCharacterType_StaticText, "false");
    if (eType != KivCharacterType_Shape && eType != KivCharacterType_StaticText) return;
    const KivRect r = KivReadRect(Bytes(), uint64_t{mOffset} + KivLayout::kShapeBounds);
    // All four corners are needed, as a rotation can make any of them the extreme. With a=0, b=1,
    // c=-1, d=0 and no translation, a rectangle from (0,0) to (10,20) spans x from -20 to 0 and y
    // from 0 to 10.
    const float xs[4] = {r.xMin, r.xMax, r.xMin, r.xMax};
    const float ys[4] = {r.yMin, r.yMin, r.yMax, r.yMax};
    const bool translateOnly = &matrix == &kKivIdentityWithTranslation;
    for (int k = 0; k < 4; ++k) {
        const float x = translateOnly ? xs[k] + matrix.tx : matrix.a * xs[k] + matrix.c * ys[k] + matrix.tx;
        const float y = translateOnly ? ys[k] + matrix.ty : matrix.b * xs[k] + matrix.d * ys[k] + matrix.ty;
        bounds.xMin = std::min(bounds.xMin, x);
        bounds.yMin = std::min(bounds.yMin, y);
        bounds.xMax = std::max(bounds.xMax, x);
        bounds.yMax = std::max(bounds.yMax, y);
    }
}
