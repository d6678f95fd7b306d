// KivCharacter: the run-time side of one character record of a movie. The
// record itself stays in the data buffer as stored; this side record holds
// what loading gives it: the movie that holds it, the host's handle for its
// geometry, sound or texture, its reference count, its texture flags and
// the file that supplies its textures.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/data/kiv_geometry.h"
#include "kiv/movie/data/kiv_movie_layout.h"

class KivMovieImage;
class KivTimeline;

class KivCharacter {
  public:
    // Texture flags (m_textID): a shape whose movie still has to load its
    // textures; a bitmap's texture loaded and bound to another movie.
    static constexpr uint16_t kShapeTexturePending = 0x8000;
    static constexpr uint16_t kShapeTextureIdMask = 0x7FFF;
    static constexpr uint16_t kBitmapLoaded = 0x1;
    static constexpr uint16_t kBitmapBound = 0x2;
    static constexpr uint16_t kMaxRefCount = 0xFFFF;

    int32_t GetType() const { return eType; }
    int32_t GetIndex() const { return mIndex; }
    // The movie that holds the record.
    KivMovieImage* GetParentAnim() const { return pParentAnim; }
    // Offset of the record in its movie's data.
    uint32_t GetOffset() const { return mOffset; }
    // Checked access to the record's fields.
    const KivMovieBytes& Bytes() const;
    uint32_t Field32(uint32_t fieldOffset) const;
    float FieldFloat(uint32_t fieldOffset) const;
    // The sprite's or movie's timeline; null for other types.
    KivTimeline* GetTimeline() const { return mTimeline; }

    // The host's handle: geometry (shape), sound, or texture once loaded.
    void* GetHandle() const { return zID; }
    uint16_t GetTextureFlags() const { return m_textID.load(std::memory_order_relaxed); }

    // Atomic 16-bit count of the holds of instances' render items and of
    // movie instances; the last release drops the file reference. The count
    // never wraps nor stops counting (engine/core/ref/small_count.h).
    void AddRef();
    void Release();
    // Room for one more instance: none once the count reaches
    // kInstanceLimit (reported), which leaves the rest of the 16 bits to
    // the revisions that the render items of the instances already made
    // may still take.
    bool TakesInstance() const;
    static constexpr uint16_t kInstanceLimit = kMaxRefCount - 0x4000;
    uint16_t GetRefCount() const { return m_nRef.load(std::memory_order_relaxed); }

    const KivFilePtr& GetAnimFile() const { return m_pAnimFile; }
    void SetAnimFile(KivFile* file) { m_pAnimFile.Assign(file); }
    // A character being placed knows the file that supplies it, its movie's
    // (an imported one is its exporting movie's own), even once the
    // instances that first gave it one have gone.
    void KeepFile();

    // Draws a shape (loading its movie's textures first when pending); a
    // custom control draws nothing.
    void Render(int32_t maskMode, int32_t stencilLevel);
    // Widens `bounds` by the character's rectangle under `matrix`.
    void GetBounds(const KivMatrix& matrix, KivRect& bounds) const;

  private:
    friend class KivMovieImage;

    void SetUp(uint16_t storedTextId);
    void LoadTextures();

    int32_t eType = KivCharacterType_None;
    int32_t mIndex = -1;
    uint32_t mOffset = 0;
    KivMovieImage* pParentAnim = nullptr;
    std::atomic<uint16_t> m_nRef{0};
    std::atomic<uint16_t> m_textID{0};
    KivFilePtr m_pAnimFile;
    void* zID = nullptr;
    KivTimeline* mTimeline = nullptr;
};

// Marker matrix: GetBounds only translates by its tx, ty.
extern const KivMatrix kKivIdentityWithTranslation;
