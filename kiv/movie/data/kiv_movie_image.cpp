// Fix-up, import resolution and un-fix of a delivered movie, and the
// look-ups over its imports and exports.
#include "kiv/movie/data/kiv_movie_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kiv/movie/data/kiv_free_textures.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

using namespace KivLayout;

namespace {

// Grows a pool array of trivially copyable items to hold `needed`.
template <typename T>
bool Grow(T*& items, uint32_t count, uint32_t& capacity, uint32_t needed) {
    // Capacity starts at 8 and then doubles, so asking for 9 items with room for 8 gives 16. The
    // new slots are uninitialized. On failure the old array and its capacity stay as they were, so
    // a caller can drop the new item and go on.
    if (needed <= capacity) return true;
    uint32_t next = capacity < 8 ? 8 : capacity * 2;
    if (next < needed) next = needed;
    T* grown = static_cast<T*>(KivAllocateSized(sizeof(T) * next));
    if (grown == nullptr) return false;
    if (items != nullptr) {
        std::memcpy(static_cast<void*>(grown), items, sizeof(T) * count);
        KivFreeSized(items);
    }
    items = grown;
    capacity = next;
    return true;
}

// Zero stands for a type without a known record layout, which FixupCharacter refuses.
uint32_t RecordSize(int32_t type) {
    switch (type) {
        case KivCharacterType_Shape: return kShapeSize;
        case KivCharacterType_Text: return kTextSize;
        case KivCharacterType_Font: return kFontSize;
        case KivCharacterType_Button: return kButtonSize;
        case KivCharacterType_Sprite: return kSpriteSize;
        case KivCharacterType_Sound:
        case KivCharacterType_Bitmap: return kSoundSize;
        case KivCharacterType_Morph: return kMorphSize;
        case KivCharacterType_Animation: return kAnimSize;
        case KivCharacterType_StaticText: return kStaticTextSize;
        case KivCharacterType_Unnamed: return kCharHeaderSize;
        default: return 0;
    }
}

// The header helpers index the buffer without a bounds check, so they may run only after Fixup has
// compared dataSize with kHeaderSize.
bool HeaderSaysDecoupled(const KivMovieBytes& b) { return b.base[8] == ':' && b.base[9] == '1'; }
// A header without the ':' mark passes; only a marked size other than '4' fails.
bool HeaderPointerSizeOk(const KivMovieBytes& b) { return b.base[12] != ':' || b.base[13] == '4'; }
// The bytes ":7" give 7. A missing ':' or a character that is no digit gives 6.
int32_t HeaderScriptVersion(const KivMovieBytes& b) {
    if (b.base[10] != ':') return 6;
    return b.base[11] >= '0' && b.base[11] <= '9' ? b.base[11] - '0' : 6;
}

}  // namespace

KivMovieImage* KivMovieImage::Fixup(KivFile* file, const uint8_t* data, uint32_t dataSize, const uint8_t* constants,
                                    uint32_t constantSize, void* hostHandle, KivFileOwner* owner) {
    const char* name = file != nullptr ? file->GetName().c_str() : "";
    KivMovieBytes constantBytes{constants, constantSize};
    const bool buffersOk = data != nullptr && dataSize >= kHeaderSize && constants != nullptr &&
                           constantBytes.Fits(0, kConstHeaderSize);
    KIV_ASSERT_AS(buffersOk, "pKivData && pConstantFile");
    if (!buffersOk) return nullptr;
    KivMovieBytes bytes{data, dataSize};
    // The main character's offset comes from the constant buffer but points into the data buffer,
    // so it is checked against the data before anything is read through it.
    const uint32_t main = constantBytes.U32(kConstMainCharacter);
    const bool mainOk = bytes.Record(main, kAnimSize) && bytes.I32(main) == KivCharacterType_Animation;
    KIV_ASSERT_AS(mainOk, "pMainCharacter->eType == KivCharacterType_Animation");
    if (!mainOk) return nullptr;

    // Unlike the checks above, a header mismatch is reported without a return, so the fix-up goes
    // on.
    if (!HeaderSaysDecoupled(bytes)) {
        KivMoviePrintf(
            "FILE[%s.swf] IS NOT BUILT FOR DECOUPLING, PLEASE REBUILD THIS FILE USING THE --decouple OPTION IN "
            "MORVIC\n",
            name);
        KIV_ASSERT_AS(false, "IsBuiltForDecoupling(pKivData) && \"THIS FILE IS NOT BUILT FOR DECOUPLING, PLEASE "
                             "REBUILD THIS FILE USING THE --decouple OPTION IN MORVIC\"");
    }
    if (!HeaderPointerSizeOk(bytes)) {
        KivMoviePrintf(
            "FILE[%s.swf] IS NOT BUILT WITH CORRECT POINTER SIZE, PLEASE REBUILD THIS FILE USING --ptrsize=%i IN "
            "MORVIC\n",
            name, 4);
        KIV_ASSERT_AS(false, "CheckCorrectPtrSize(pKivData) && \"THIS FILE IS NOT BUILT WITH CORRECT POINTER SIZE, "
                             "PLEASE REBUILD THIS FILE USING THE --ptrsize OPTION IN MORVIC\"");
    }

    void* storage = KivAllocateSized(sizeof(KivMovieImage));
    if (storage == nullptr) return nullptr;
    auto* image = new (storage) KivMovieImage();
    image->mBytes = bytes;
    image->mFile = file;
    image->mHostHandle = hostHandle;
    image->mScriptVersion = HeaderScriptVersion(bytes);
    image->mMain = main;

    // The constant table runs from its offset to the end of the buffer; only
    // the items the streams name are read.
    const uint32_t table = constantBytes.U32(kConstTableOffset);
    // A table offset at or past the end gives zero items instead of a wrapped subtraction. A tail
    // shorter than one item is not counted.
    const uint32_t tableItems = table < constantSize ? (constantSize - table) / kConstItemSize : 0;
    // The actions are bound before the characters are fixed up, because button records reach
    // FixupStream, which works on mActions.
    if (!KivBindMovieActions(image->mActions, data, dataSize, constants, constantSize, table, tableItems) ||
        !image->FixupCharacters()) {
        Unfix(image);  // gives back what the characters fixed so far took
        return nullptr;
    }
    // Imported files are requested after the last step that can refuse the movie, so a refused
    // movie asks its owner for none.
    image->FixupImports(owner);
    // Stream look-ups by start offset from here on.
    std::sort(image->mStreams, image->mStreams + image->mStreamCount,
              [](const KivActionStream& a, const KivActionStream& b) { return a.start < b.start; });
    // The constant buffer goes back to the host after this.
    image->mActions.constantFile = nullptr;
    image->mActions.constantFileSize = 0;
    return image;
}

// Builds two parallel arrays indexed by character id: mOwn holds this movie's side records by
// value, and mTable points either at one of those or, after import resolution, at another movie's
// character. False means that memory ran out or the main character could not be set up.
bool KivMovieImage::FixupCharacters() {
    const int32_t count = mBytes.I32(mMain + uint64_t{kAnimCharacterCount});
    const uint32_t table = mBytes.U32(mMain + uint64_t{kAnimCharacters});
    const bool tableOk = count > 0 && mBytes.Array(table, static_cast<uint32_t>(count), 4);
    KIV_ASSERT_AS(tableOk, "apCharacters");
    // With an unusable table the movie shrinks to its main character alone: the count becomes 1,
    // and mCharacters 0 makes the last loop take mMain for index 0.
    mCharacterCount = tableOk ? count : 1;
    mCharacters = tableOk ? table : 0;

    const int32_t exports = mBytes.I32(mMain + uint64_t{kAnimExportCount});
    const uint32_t exportsOffset = mBytes.U32(mMain + uint64_t{kAnimExports});
    if (exports > 0 && mBytes.Array(exportsOffset, static_cast<uint32_t>(exports), kExportSize)) {
        mExportCount = exports;
        mExports = exportsOffset;
    }
    const size_t n = static_cast<size_t>(mCharacterCount);
    mOwn = static_cast<KivCharacter*>(KivAllocateSized(sizeof(KivCharacter) * n));
    if (mOwn == nullptr) {
        mCharacterCount = 0;
        return false;
    }
    // Every entry is constructed before the next allocation can fail, because Release runs the
    // destructor on all of them as soon as mOwn is set.
    for (size_t i = 0; i < n; ++i) new (&mOwn[i]) KivCharacter();
    mTable = static_cast<KivCharacter**>(KivAllocateSized(sizeof(KivCharacter*) * n));
    // The extra byte keeps the request above zero for a movie without exports, so a null result
    // still means that the pool refused.
    mExportRan = static_cast<uint8_t*>(KivAllocateSized(static_cast<size_t>(mExportCount) + 1));
    if (mTable == nullptr || mExportRan == nullptr) return false;
    std::memset(mTable, 0, sizeof(KivCharacter*) * n);
    std::memset(mExportRan, 0, static_cast<size_t>(mExportCount) + 1);

    // Timelines cannot move once characters point at them: count first.
    uint32_t timelines = 1;
    // The count starts at 1 for the main movie's timeline in slot 0, and each sprite record adds
    // one: three sprites give four timelines. FixupCharacter checks records more strictly than
    // this loop does, so it may use fewer slots but not more.
    for (int32_t i = 1; i < mCharacterCount; ++i) {
        const uint32_t at = mBytes.U32(mCharacters + 4ull * static_cast<uint32_t>(i));
        if (mBytes.Record(at, 4) && mBytes.I32(at) == KivCharacterType_Sprite) ++timelines;
    }
    mTimelines = static_cast<KivTimeline*>(KivAllocateSized(sizeof(KivTimeline) * timelines));
    if (mTimelines == nullptr) return false;
    for (uint32_t i = 0; i < timelines; ++i) new (&mTimelines[i]) KivTimeline();
    // Set only after every timeline is constructed, since Release destroys exactly this many.
    mTimelineCapacity = static_cast<int32_t>(timelines);

    for (int32_t i = 0; i < mCharacterCount; ++i) {
        uint32_t at = mCharacters != 0 ? mBytes.U32(mCharacters + 4ull * static_cast<uint32_t>(i)) : mMain;
        // Index 0 has to be the main character. Another offset there is reported and replaced by
        // mMain.
        if (i == 0 && at != mMain) {
            KIV_ASSERT_AS(false, "apCharacters[0] == pMainCharacter");
            at = mMain;
        }
        if (at == 0) continue;  // imported: filled by import resolution
        // The result is ignored on purpose of the final test: a refused record leaves its slot
        // null, and only an empty slot 0 fails the whole movie.
        FixupCharacter(i, at);
    }
    return mTable[0] != nullptr;
}

bool KivMovieImage::FixupCharacter(int32_t i, uint32_t at) {
    // The header must fit before the type is read from it; otherwise the type counts as None,
    // which has no record size.
    const int32_t type = mBytes.Record(at, kCharHeaderSize) ? mBytes.I32(at) : KivCharacterType_None;
    const uint32_t size = RecordSize(type);
    // The last test ties the animation type to index 0 in both directions: an animation at index 3
    // is refused, and so is a sprite at index 0.
    if (size == 0 || !mBytes.Fits(at, size) || (type == KivCharacterType_Animation) != (i == 0)) {
        KIV_ASSERT_AS(type != KivCharacterType_Animation || i == 0, "i == 0");
        KIV_ASSERT_AS(type == KivCharacterType_Animation || size != 0, "NOT_REACHED");
        return false;
    }
    // The stored parent field is only compared with its marker. The real parent goes into the side
    // record, as the data buffer is const and stays as delivered.
    KIV_ASSERT_AS(mBytes.U32(uint64_t{at} + kCharParent) == kParentSentinel,
                  "(uintptr_t)apCharacters[i]->pParentAnim == 0x09876543");
    KivCharacter& c = mOwn[i];
    c.eType = type;
    c.mIndex = i;
    c.mOffset = at;
    c.pParentAnim = this;
    // The slot is filled only after all refusals are past, so a non-null entry has a record of
    // known type that fits the data.
    mTable[i] = &c;
    switch (type) {
        case KivCharacterType_Shape:
            KIV_ASSERT_AS(mBytes.I32(uint64_t{at} + kShapeZid) == i, "(intptr_t)apCharacters[i]->shape.zID == i");
            // The host's handle goes into the side record. Without a callback it stays null.
            if (gKivFuncs.pfnLoadRenderingUnit) c.zID = gKivFuncs.pfnLoadRenderingUnit(mHostHandle, i);
            break;
        case KivCharacterType_Button: {
            const int32_t actions = mBytes.I32(uint64_t{at} + kButtonActionCount);
            const uint32_t actionsOffset = mBytes.U32(uint64_t{at} + kButtonActions);
            if (actions > 0 && mBytes.Array(actionsOffset, static_cast<uint32_t>(actions), kButtonActionSize)) {
                for (int32_t k = 0; k < actions; ++k) {
                    // The stream offset lies 4 bytes into each button action, so action k is read
                    // at actionsOffset + k * kButtonActionSize + 4.
                    FixupStream(mBytes.U32(actionsOffset + uint64_t{kButtonActionSize} * static_cast<uint32_t>(k) + 4));
                }
            }
            break;
        }
        case KivCharacterType_Sprite:
        case KivCharacterType_Animation: {
            // The main movie takes slot 0. The pre-increment moves sprites past it, in table
            // order.
            KivTimeline* timeline = &mTimelines[type == KivCharacterType_Animation ? 0 : ++mTimelineCount];
            c.mTimeline = timeline;
            timeline->Fixup(this, at + kTimeline);
            break;
        }
        case KivCharacterType_Sound:
            KIV_ASSERT_AS(mBytes.I32(uint64_t{at} + kSoundZid) == i, "(intptr_t)apCharacters[i]->sound.zID == i");
            if (gKivFuncs.pfnLoadSound) c.zID = gKivFuncs.pfnLoadSound(mHostHandle, i, SoundExportName(i));
            break;
        case KivCharacterType_Bitmap:
            KIV_ASSERT_AS(mBytes.I32(uint64_t{at} + kBitmapZid) == i, "(intptr_t)apCharacters[i]->bitmap.zID == i");
            // No texture is loaded here; zID stays null for now, and UnfixCharacter frees it only
            // when the loaded flag is set.
            break;
        default:
            break;
    }
    c.SetUp(mBytes.U16(uint64_t{at} + kCharTextId));
    return true;
}

// The loop does not stop at a match, so the last export of an id wins: with id 5 exported as "a"
// and then "b", the result is "b". An id that is not exported gives null.
const char* KivMovieImage::SoundExportName(int32_t id) const {
    const char* name = nullptr;
    for (int32_t e = 0; e < mExportCount; ++e) {
        if (GetExportId(e) == id) name = GetExportName(e);
    }
    return name;
}

void KivMovieImage::FixupImports(KivFileOwner* owner) {
    const int32_t imports = mBytes.I32(mMain + uint64_t{kAnimImportCount});
    const uint32_t importsOffset = mBytes.U32(mMain + uint64_t{kAnimImports});
    if (imports <= 0 || !mBytes.Array(importsOffset, static_cast<uint32_t>(imports), kImportSize)) return;
    mImportFiles = static_cast<KivFilePtr*>(KivAllocateSized(sizeof(KivFilePtr) * static_cast<uint32_t>(imports)));
    if (mImportFiles == nullptr) return;
    mImportCount = imports;
    mImports = importsOffset;
    for (int32_t i = 0; i < imports; ++i) {
        // Pool storage is raw, so the pointer must be constructed before the assignment below,
        // which would otherwise release whatever bits it found there.
        new (&mImportFiles[i]) KivFilePtr();
        const char* movie = GetImportMovieName(i);
        // The move assignment takes over the returned reference. An import without a readable name
        // or an owner keeps a null file, and ResolveImports then leaves its slot null.
        if (movie != nullptr && owner != nullptr) mImportFiles[i] = owner->FindOrCreate(movie);
    }
}

void KivMovieImage::FixupStream(uint32_t offset) {
    // Offset 0 means that the record has no stream.
    if (offset == 0) return;
    // This search is linear because the array is sorted only at the end of Fixup; FindStream
    // cannot be used yet.
    for (uint32_t i = 0; i < mStreamCount; ++i) {
        if (mStreams[i].start == offset) return;  // shared by two records: fixed once
    }
    if (!Grow(mStreams, mStreamCount, mStreamCapacity, mStreamCount + 1)) return;
    // The stream is fixed up directly in the free slot behind the last one, and the count takes it
    // in afterwards.
    FixUpActions(mActions, offset, mStreams[mStreamCount]);
    ++mStreamCount;
}

void KivMovieImage::NoteInitAction(uint32_t control, int32_t sprite, bool firstFrame) {
    if (!Grow(mInitMarks, mInitMarkCount, mInitMarkCapacity, mInitMarkCount + 1)) return;
    // The two flags are `ran`, which starts false, and `firstFrame`. RunFrameInitAction looks
    // marks up by control offset, FindInitMark by sprite id.
    mInitMarks[mInitMarkCount++] = {control, sprite, false, firstFrame};
}

void KivMovieImage::ReleaseUnresolvedImports() {
    // Once resolved, the table points at characters inside those files' movies, so their
    // references must stay until the un-fix.
    if (mResolved) return;
    for (int32_t i = 0; i < mImportCount; ++i) mImportFiles[i].Reset();
}

void KivMovieImage::ResolveImports() {
    KIV_ASSERT_AS(!mResolved, "!bResolved");
    if (mResolved) return;
    mResolved = true;
    for (int32_t i = 0; i < mImportCount; ++i) {
        const int32_t id = GetImportId(i);
        // Id 0 is refused along with those out of range, since slot 0 holds this movie's main
        // character.
        if (id <= 0 || id >= mCharacterCount) {
            KIV_ASSERT_AS(false, "aImports[i].nID < nCharacters");
            continue;
        }
        KIV_ASSERT_AS(mTable[id] == nullptr, "apCharacters[aImports[i].nID] == NULL");
        // An occupied slot keeps its character. A second import with the same id thus takes no
        // reference, which matches Unfix releasing each slot once.
        if (mTable[id] != nullptr) continue;
        KivFile* file = mImportFiles[i].Get();
        const char* exportName = GetImportExportName(i);
        KivCharacter* character = file != nullptr && exportName != nullptr ? file->FindExport(exportName) : nullptr;
        mTable[id] = character;
        if (character != nullptr) {
            // The character holds the file that supplies it, and the AddRef is this table's own
            // hold. Unfix pairs it with one Release.
            character->SetAnimFile(file);
            character->AddRef();
        }
    }
}

bool KivMovieImage::IsImported(int32_t id) const {
    // A character is imported when its parent is another movie. A slot that is still null does not
    // count as imported.
    return id >= 0 && id < mCharacterCount && mTable[id] != nullptr && mTable[id]->pParentAnim != this;
}

KivCharacter* KivMovieImage::GetCharacter(int32_t id) const {
    // Null has two causes: an id out of range, or a slot left empty by an unresolved import or a
    // refused record.
    return id >= 0 && id < mCharacterCount ? mTable[id] : nullptr;
}

int32_t KivMovieImage::GetStageWidth() const { return mBytes.I32(mMain + uint64_t{kAnimWidth}); }
int32_t KivMovieImage::GetStageHeight() const { return mBytes.I32(mMain + uint64_t{kAnimHeight}); }
int32_t KivMovieImage::GetFrameDuration() const { return mBytes.I32(mMain + uint64_t{kAnimFrameDuration}); }

const char* KivMovieImage::GetImportMovieName(int32_t i) const {
    // The import and export getters do not check the index, so callers keep it below the matching
    // count. FixupImports and FixupCharacters have checked that the arrays lie within the data.
    return mBytes.Text(mBytes.U32(mImports + uint64_t{kImportSize} * static_cast<uint32_t>(i) + kImportMovieName));
}
const char* KivMovieImage::GetImportExportName(int32_t i) const {
    return mBytes.Text(mBytes.U32(mImports + uint64_t{kImportSize} * static_cast<uint32_t>(i) + kImportExportName));
}
int32_t KivMovieImage::GetImportId(int32_t i) const {
    return mBytes.I32(mImports + uint64_t{kImportSize} * static_cast<uint32_t>(i) + kImportId);
}
KivFile* KivMovieImage::GetImportFile(int32_t i) const { return mImportFiles[i].Get(); }
const char* KivMovieImage::GetExportName(int32_t i) const {
    return mBytes.Text(mBytes.U32(mExports + uint64_t{kExportSize} * static_cast<uint32_t>(i) + kExportName));
}
int32_t KivMovieImage::GetExportId(int32_t i) const {
    return mBytes.I32(mExports + uint64_t{kExportSize} * static_cast<uint32_t>(i) + kExportId);
}

int32_t KivMovieImage::FindImport(int32_t characterId) const {
    for (int32_t i = 0; i < mImportCount; ++i) {
        if (GetImportId(i) == characterId) return i;
    }
    return -1;
}

// The result is the id in this movie's table. For an imported character it can differ from
// GetIndex, which is its place in the movie that holds it.
int32_t KivMovieImage::FindCharacterIndex(const KivCharacter* character) const {
    for (int32_t i = 0; i < mCharacterCount; ++i) {
        if (mTable[i] == character) return i;
    }
    KIV_ASSERT_AS(false, "NOT_REACHED");
    return -1;
}

// Translates an import into the character id of the exporting movie by matching names: if the
// import asks for "icon" and the other movie exports "icon" as 7, the result is 7. Unlike
// KivFile::FindExport, a miss gives -1 without a message.
int32_t KivMovieImage::FindImportedExport(int32_t importIndex) const {
    if (importIndex < 0 || importIndex >= mImportCount) return -1;
    const KivFile* file = mImportFiles[importIndex].Get();
    const char* name = GetImportExportName(importIndex);
    if (file == nullptr || file->GetImage() == nullptr || name == nullptr) return -1;
    const KivMovieImage* other = file->GetImage();
    for (int32_t e = 0; e < other->mExportCount; ++e) {
        const char* exported = other->GetExportName(e);
        if (exported != nullptr && std::strcmp(exported, name) == 0) return other->GetExportId(e);
    }
    return -1;
}

// Binary search, valid only once Fixup has sorted the streams. lower_bound stops at the first
// start not below the offset, so equality is tested as well: with starts 100 and 250, asking for
// 200 lands on 250 and gives null.
const KivActionStream* KivMovieImage::FindStream(uint32_t offset) const {
    const KivActionStream* begin = mStreams;
    const KivActionStream* end = mStreams + mStreamCount;
    const KivActionStream* found = std::lower_bound(
        begin, end, offset, [](const KivActionStream& s, uint32_t at) { return s.start < at; });
    return found != end && found->start == offset ? found : nullptr;
}

bool KivMovieImage::HasInitActionRun(uint32_t control) const {
    for (uint32_t i = 0; i < mInitMarkCount; ++i) {
        if (mInitMarks[i].control == control) return mInitMarks[i].ran;
    }
    // A control without a mark reports false, the same as one that has not run yet.
    return false;
}

KivMovieImage::InitMark* KivMovieImage::FindInitMark(int32_t sprite) {
    for (uint32_t i = 0; i < mInitMarkCount; ++i) {
        const InitMark& m = mInitMarks[i];
        // Marks that have run are left out, so null means either that the sprite has no
        // first-frame init action or that none is still due.
        if (!m.ran && m.firstFrame && m.sprite == sprite) return &mInitMarks[i];
    }
    return nullptr;
}

void KivMovieImage::RunFrameInitAction(uint32_t control, KivValue* instance) {
    for (uint32_t i = 0; i < mInitMarkCount; ++i) {
        InitMark& mark = mInitMarks[i];
        if (mark.control != control) continue;
        if (mark.ran) return;
        // Marked before the stream runs, so a script that leads back to this control does not run
        // it again.
        mark.ran = true;
        RunStream(mBytes.U32(control + uint64_t{kInitActionStream}), instance, "KivDoFrameControls");
        return;
    }
}

void KivMovieImage::RunStream(uint32_t streamOffset, KivValue* instance, const char* blockName) {
    const KivActionStream* stream = FindStream(streamOffset);
    // An offset without a fixed-up stream, 0 among them, runs nothing.
    if (stream == nullptr) return;
    // A named local, so the scope lasts until Execute has returned.
    KivExecuteScope run(blockName, nullptr, KivRunKind::kFrameControls);
    gKivActionInterpreter.Execute(*stream, stream->start, instance, -1, nullptr);
}

void KivMovieImage::RunPackageInitActions(KivValue* instance) {
    // The walk ends at the first export already marked instead of skipping it. The pass that
    // marked it goes on to the later packages itself, so a nested or repeated call has nothing to
    // add. Exports that are no packages are not marked and are simply passed over.
    for (int32_t e = 0; e < mExportCount && !mExportRan[e]; ++e) {
        const char* name = GetExportName(e);
        if (name == nullptr || std::strstr(name, "__Packages.") == nullptr) continue;
        // The mark is set before the stream runs, which ends nested calls here, and it is set even
        // when the package has no init action due.
        mExportRan[e] = 1;
        if (InitMark* mark = FindInitMark(GetExportId(e))) {
            mark->ran = true;
            RunStream(mBytes.U32(mark->control + uint64_t{kInitActionStream}), instance, "KivImported_Init_Actions");
        }
    }
}

void KivMovieImage::RunInitActionsOf(KivValue* instance, int32_t characterId) {
    InitMark* mark = FindInitMark(characterId);
    // The packages run only when this character still has an action due. `mark` stays usable
    // across that call as long as no NoteInitAction regrows the array.
    if (mark == nullptr) return;
    RunPackageInitActions(instance);
    if (mark->ran) return;  // a package export of the same sprite ran it
    mark->ran = true;
    RunStream(mBytes.U32(mark->control + uint64_t{kInitActionStream}), instance, "KivImported_Init_Actions");
}

void KivMovieImage::RunInitActions(KivValue* instance, int32_t characterId) {
    // An imported character's init actions are recorded in the movie that exports it, so the work
    // moves to that movie and to the id used there. When the export cannot be found, this movie
    // and the given id are kept.
    KivMovieImage* movie = this;
    int32_t id = characterId;
    const int32_t import = FindImport(characterId);
    if (import >= 0) {
        const int32_t exported = FindImportedExport(import);
        if (exported >= 0) {
            movie = mImportFiles[import]->GetImage();
            id = exported;
        }
    }
    const KivCharacter* character = movie->GetCharacter(id);
    // Control offsets have meaning only in the data of the movie that holds the timeline. If the
    // exporting movie itself imported the character, the parent differs and the frame is not
    // walked.
    if (character != nullptr && character->pParentAnim == movie && character->mTimeline != nullptr) {
        const KivTimeline* timeline = character->mTimeline;
        // Characters placed on frame 0 run their init actions before the character itself. The
        // walk goes one level deep: what those children place in turn is not visited.
        for (int32_t i = 0; i < timeline->GetControlCount(0); ++i) {
            const uint32_t control = timeline->GetControl(0, i);
            if (control == 0 || movie->mBytes.I32(control) != KivControlType_PlaceObject2) continue;
            // The character field is read only when this flag bit is set.
            if ((movie->mBytes.U32(control + uint64_t{kPlaceFlags}) & 0x02u) == 0) continue;
            movie->RunInitActionsOf(instance, movie->mBytes.I32(control + uint64_t{kPlaceCharacter}));
        }
    }
    movie->RunInitActionsOf(instance, id);
}

void KivMovieImage::RearmInitActions() {
    for (uint32_t i = 0; i < mInitMarkCount; ++i) mInitMarks[i].ran = false;
    // The export flags have to be cleared together with the marks, because RunPackageInitActions
    // stops at the first flagged export and would leave the packages unrun.
    for (int32_t e = 0; e < mExportCount; ++e) mExportRan[e] = 0;
}

void KivMovieImage::UnfixCharacter(KivCharacter& c) {
    switch (c.eType) {
        case KivCharacterType_Shape:
            // Clears the pending bit and keeps the id bits until the end, so 0x8005 becomes
            // 0x0005.
            c.m_textID.fetch_and(KivCharacter::kShapeTextureIdMask, std::memory_order_relaxed);
            if (gKivFuncs.pfnFreeRenderingUnit) gKivFuncs.pfnFreeRenderingUnit(c.zID);
            break;
        case KivCharacterType_Sound:
            if (gKivFuncs.pfnFreeSound) gKivFuncs.pfnFreeSound(c.zID);
            break;
        case KivCharacterType_Bitmap:
            // zID holds a texture only while the loaded flag is set. KivReleaseTexture decides
            // whether it is queued for the render side or freed at once.
            if ((c.GetTextureFlags() & KivCharacter::kBitmapLoaded) != 0) KivReleaseTexture(c.zID);
            break;
        case KivCharacterType_Sprite:
        case KivCharacterType_Animation:
            if (c.mTimeline != nullptr) c.mTimeline->Unfix();
            break;
        default:
            break;
    }
    c.zID = nullptr;
    // Cleared only after the switch, since the bitmap case still needs the flags and the handle.
    c.m_textID.store(0, std::memory_order_relaxed);
}

void KivMovieImage::Unfix(KivMovieImage* image) {
    if (image == nullptr) return;
    // Imported characters lose the reference resolution gave them.
    if (image->mResolved) {
        // Imported characters go first: their memory belongs to other movies, which the references
        // in mImportFiles help keep alive, and Release drops those later.
        for (int32_t i = 0; i < image->mImportCount; ++i) {
            const int32_t id = image->GetImportId(i);
            // The test also skips a slot emptied by an earlier import with the same id, so each
            // hold is released once.
            if (image->IsImported(id)) {
                image->mTable[id]->Release();
                image->mTable[id] = nullptr;
            }
        }
    }
    for (int32_t i = 0; image->mTable != nullptr && i < image->mCharacterCount; ++i) {
        KivCharacter* c = image->mTable[i];
        // Only characters of this movie are undone here; the movie that holds an imported one does
        // that for it.
        if (c != nullptr && c->pParentAnim == image) image->UnfixCharacter(*c);
    }
    image->Release();
}

// Frees everything the image holds (also after a failed fix-up).
void KivMovieImage::Release() {
    for (int32_t i = 0; i < mTimelineCapacity; ++i) {
        // Timelines reached through a character were already undone by UnfixCharacter, so
        // KivTimeline::Unfix has to accept a second call. This pass also covers those that no
        // character uses.
        mTimelines[i].Unfix();
        mTimelines[i].~KivTimeline();
    }
    if (mTimelines != nullptr) KivFreeSized(mTimelines);
    // The streams are undone while mActions is still bound, since UnfixActions works on it.
    for (uint32_t i = 0; i < mStreamCount; ++i) UnfixActions(mActions, mStreams[i]);
    KivUnbindMovieActions(mActions);
    if (mStreams != nullptr) KivFreeSized(mStreams);
    if (mInitMarks != nullptr) KivFreeSized(mInitMarks);
    // Destroying the pointers drops the file references, and the last reference to an imported
    // file may go here.
    for (int32_t i = 0; i < mImportCount; ++i) mImportFiles[i].~KivFilePtr();
    if (mImportFiles != nullptr) KivFreeSized(mImportFiles);
    if (mOwn != nullptr) {
        // The destructor also drops the reference each character may hold on the file that
        // supplies it.
        for (int32_t i = 0; i < mCharacterCount; ++i) mOwn[i].~KivCharacter();
        KivFreeSized(mOwn);
    }
    if (mTable != nullptr) KivFreeSized(mTable);

    if (mExportRan != nullptr) KivFreeSized(mExportRan);
    // The image was made by placement new in pool storage, so it is destroyed by hand and then
    // freed. No member may be used after this.
    this->~KivMovieImage();
    KivFreeSized(this);
}
