// Timelines: checked frame and control access, the label table.
#include "kiv/movie/data/kiv_timeline.h"

#include <new>

#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"

using namespace KivLayout;

// Resolves frames and their controls to offsets in the movie's data buffer, reading the stored
// records again on each call instead of caching them. Fixup must run first: it sets the frame
// count and array offset that the accessors index with, then walks the controls through those same
// accessors to fill the label hash and hand action streams to the image. labelToFrame answers from
// that hash alone. Unfix destroys the hash and zeroes the count, so later frame queries see an
// empty timeline.
int32_t KivTimeline::GetControlCount(int32_t frame) const {
    if (frame < 0 || frame >= mFrameCount) return 0;
    const KivMovieBytes& bytes = mImage->Bytes();
    // A frame record is 8 bytes, a control count and then the offset of the control array: with
    // mFrames at 100, frame 3 is read at 124. The sum is 64-bit so that it cannot wrap.
    const uint64_t record = mFrames + uint64_t{kFrameSize} * static_cast<uint32_t>(frame);
    const int32_t count = bytes.I32(record);
    // The sign test comes before the cast, since a negative count would turn into a huge unsigned
    // one. An array that does not fit makes the frame read as empty, not cut short.
    if (count <= 0 || !bytes.Array(bytes.U32(record + 4), static_cast<uint32_t>(count), 4)) return 0;
    return count;
}

uint32_t KivTimeline::GetControl(int32_t frame, int32_t index) const {
    if (index < 0 || index >= GetControlCount(frame)) return 0;
    const KivMovieBytes& bytes = mImage->Bytes();
    const uint32_t controls = bytes.U32(mFrames + uint64_t{kFrameSize} * static_cast<uint32_t>(frame) + 4);
    const uint32_t control = bytes.U32(controls + 4ull * static_cast<uint32_t>(index));
    // Four bytes must fit before the type can be read, and the type then gives the full size to
    // check. A placement at offset 1000 needs bytes 1000 to 1063.
    if (!bytes.Record(control, 4)) return 0;
    const uint32_t size = ControlSize(bytes.I32(control));
    return size != 0 && bytes.Fits(control, size) ? control : 0;
}

int32_t KivTimeline::GetControlType(uint32_t control) const { return mImage->Bytes().I32(control); }

int32_t KivTimeline::labelToFrame(const char* label) const {
    if (label == nullptr) {
        KivMoviePrintf("WARNING: KivMovie::labelToFrame: movie not yet loaded\n");
        return -1;
    }
    if (phLabels == nullptr) return -1;
    KivValue* frame = phLabels->Lookup(VyStringC(label));
    return frame != nullptr ? frame->toInteger() : -1;
}

bool KivTimeline::Fixup(KivMovieImage* image, uint32_t offset) {
    KIV_ASSERT_AS(phLabels == nullptr, "!phLabels");
    mImage = image;
    mOffset = offset;
    const KivMovieBytes& bytes = image->Bytes();
    const int32_t frames = bytes.I32(uint64_t{offset} + kTimelineFrameCount);
    const uint32_t framesOffset = bytes.U32(uint64_t{offset} + kTimelineFrames);
    const bool fits = frames >= 0 && bytes.Array(framesOffset, static_cast<uint32_t>(frames), kFrameSize);
    KIV_ASSERT_AS(fits, "pFrames");
    // A frame array that does not fit leaves zero frames, so the walk below does nothing and
    // fix-up still succeeds.
    mFrameCount = fits ? frames : 0;
    mFrames = fits ? framesOffset : 0;

    void* storage = KivAllocateSized(sizeof(KivNativeHash));
    if (storage != nullptr) phLabels = new (storage) KivNativeHash(2);
    // Init actions are noted for the main timeline only; those in a sprite have their stream fixed
    // up but get no mark.
    const bool isMain = offset == image->mMain + kTimeline;
    for (int32_t f = 0; f < mFrameCount; ++f) {
        for (int32_t i = 0; i < GetControlCount(f); ++i) {
            const uint32_t control = GetControl(f, i);
            if (control == 0) continue;
            switch (bytes.I32(control)) {
                case KivControlType_Action:
                    image->FixupStream(bytes.U32(control + kActionStream));
                    break;
                case KivControlType_FrameLabel: {
                    const char* label = bytes.Text(bytes.U32(control + kLabelText));
                    if (label != nullptr && phLabels != nullptr) phLabels->Set(VyStringC(label), KivInteger::Create(f));
                    break;
                }
                case KivControlType_PlaceObject2: {
                    const uint32_t clipActions = bytes.U32(control + kPlaceClipActions);
                    // The clip action header holds a count and the offset of 12-byte records. With
                    // two records at 200, the stream offsets are read at 208 and 220.
                    if (!bytes.Record(clipActions, 8)) break;
                    const uint32_t count = bytes.U32(clipActions);
                    const uint32_t records = bytes.U32(clipActions + 4ull);
                    if (!bytes.Array(records, count, kClipActionRecordSize)) break;
                    for (uint32_t k = 0; k < count; ++k) {
                        image->FixupStream(bytes.U32(records + uint64_t{kClipActionRecordSize} * k + kClipActionStream));
                    }
                    break;
                }
                case KivControlType_InitAction:
                    image->FixupStream(bytes.U32(control + kInitActionStream));
                    if (isMain) image->NoteInitAction(control, bytes.I32(control + kInitActionSprite), f == 0);
                    break;
                default:
                    break;
            }
        }
    }
    return true;
}

void KivTimeline::Unfix() {
    if (phLabels != nullptr) {
        // The hash was built by placement new in sized storage, so its destructor has to be called
        // by hand before the storage is freed.
        phLabels->Clear();
        phLabels->~KivNativeHash();
        KivFreeSized(phLabels);
        phLabels = nullptr;
    }
    mFrameCount = 0;
    mFrames = 0;
}
