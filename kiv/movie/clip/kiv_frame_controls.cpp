// Frame controls: one-frame advance, jumps through a pseudo display list,
// and frame actions.
#include "kiv/movie/clip/kiv_frame_controls.h"

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/data/kiv_timeline.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_native_hash.h"

namespace {

// Applies the controls of a clip's timeline frames to its live display list, and runs or queues
// the frames' actions. DoFrameControls carries out one frame's controls directly on the list.
// ReplayFrames serves a jump: SeekFrame folds a range of frames into a PseudoDisplayList, and
// ApplyPseudoDisplayList then merges that with the live list by depth. Init actions run before the
// placements that need them. Placements, removals and actions can run scripts that take the clip's
// movie away, so StillShows must be asked again after them before the movie's data is read.
constexpr int32_t kScriptDepths = 16383;

KivTimeline* TimelineOf(const KivCIH* clip) {
    KivCharacter* c = clip->GetCharacter();
    return c != nullptr ? c->GetTimeline() : nullptr;
}

// One depth of a pseudo display list: what the replayed frames leave there.
struct PseudoEntry {
    int32_t depth;
    int32_t type;  // PlaceObject2 or RemoveObject2
    uint32_t flags;
    // -1 when the entry came from a control that names no character; PlacePseudoEntry then places
    // nothing.
    int32_t characterId;
    KivMatrix matrix;
    uint32_t colours[2];
    uint32_t clipActions;
    float ratio;
    // Points into the movie's own text, or is null; the list never frees it, and it is good only
    // while the movie's data is there.
    const char* name;
    // The frame whose control made the entry. Later moves leave it alone, so it can be compared
    // with the frame a live item was created on.
    int32_t frame;
    int32_t clipDepth;
};

// Entries sorted by depth in a block of the general pool.
class PseudoDisplayList {
  public:
    ~PseudoDisplayList() {
        if (mEntries != nullptr) KivFreeSized(mEntries);
    }
    // The pointer holds until the next Replace, which may shift the entries or free the block they
    // are in.
    PseudoEntry* Find(int32_t depth) {
        for (int32_t i = 0; i < mCount; ++i) {
            if (mEntries[i].depth == depth) return &mEntries[i];
        }
        return nullptr;
    }
    // The entry at the depth, made (cleared) when missing; null when refused.
    PseudoEntry* Replace(int32_t depth) {
        // An entry already at the depth is wiped before reuse, so no matrix, flag or name of the
        // earlier placement survives. This path needs no memory and cannot be refused.
        if (PseudoEntry* e = Find(depth)) {
            *e = PseudoEntry{};
            e->depth = depth;
            return e;
        }
        if (mCount == mCapacity && !Grow()) return nullptr;
        int32_t at = mCount;
        // Shifts deeper entries up by one from the back. With depths 3, 7 and 12, adding 5 moves
        // 12 and 7 and leaves index 1 free. ApplyPseudoDisplayList relies on this rising order.
        while (at > 0 && mEntries[at - 1].depth > depth) {
            mEntries[at] = mEntries[at - 1];
            --at;
        }
        ++mCount;
        // The freed slot still holds the entry that was just shifted up, so it is cleared first.
        mEntries[at] = PseudoEntry{};
        mEntries[at].depth = depth;
        return &mEntries[at];
    }
    int32_t Count() const { return mCount; }
    PseudoEntry& At(int32_t i) { return mEntries[i]; }

  private:
    // Capacity goes 16, 32, 64 and so on. The old block is freed after its entries are copied, and
    // a refused allocation leaves the list as it was.
    bool Grow() {
        const int32_t capacity = mCapacity == 0 ? 16 : mCapacity * 2;
        auto* entries = static_cast<PseudoEntry*>(KivAllocateSized(sizeof(PseudoEntry) * static_cast<size_t>(capacity)));
        if (entries == nullptr) return false;
        for (int32_t i = 0; i < mCount; ++i) entries[i] = mEntries[i];
        if (mEntries != nullptr) KivFreeSized(mEntries);
        mEntries = entries;
        mCapacity = capacity;
        return true;
    }
    PseudoEntry* mEntries = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
};

// Folds one frame's controls into the pseudo list without touching live items. If frame 2 places
// character 5 at depth 3 and frame 4 moves it, one entry is left: character 5, frame 2, with the
// matrix of frame 4.
void SeekFrame(KivCIH* clip, PseudoDisplayList& pseudo, int32_t frame) {
    KivTimeline* timeline = TimelineOf(clip);
    KivMovieImage* movie = clip->GetMovie();
    if (timeline == nullptr || movie == nullptr) return;
    const KivMovieBytes& bytes = movie->Bytes();
    const int32_t count = timeline->GetControlCount(frame);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t control = timeline->GetControl(frame, i);
        if (control == 0) continue;
        const int32_t type = timeline->GetControlType(control);
        if (type == KivControlType_PlaceObject2) {
            const uint32_t flags = bytes.U32(control + KivLayout::kPlaceFlags);
            const int32_t depth = bytes.I32(control + KivLayout::kPlaceDepth);
            PseudoEntry* entry = pseudo.Find(depth);
            // Without flag 0x02 the control names no character and changes what is already at the
            // depth: just the parts its flags announce are overwritten, the rest stays from
            // earlier frames.
            if ((flags & 0x02) == 0 && entry != nullptr) {
                KIV_ASSERT_AS(entry->type == KivControlType_PlaceObject2,
                              "pItem->pControl->eType == KivControlType_PlaceObject2");
                if (entry->type != KivControlType_PlaceObject2) continue;
                if ((flags & 0x04) != 0) entry->matrix = KivReadMatrix(bytes, control + KivLayout::kPlaceMatrix);
                if ((flags & 0x08) != 0) {
                    entry->colours[0] = bytes.U32(control + KivLayout::kPlaceColourMul);
                    entry->colours[1] = bytes.U32(control + KivLayout::kPlaceColourAdd);
                }
                if ((flags & 0x80) != 0) entry->clipActions = bytes.U32(control + KivLayout::kPlaceClipActions);
                if ((flags & 0x10) != 0) entry->ratio = bytes.F32(control + KivLayout::kPlaceRatio);
                // Flags add up, so the entry remembers what the frames gave it between them: a
                // placement with 0x06 followed by a move with 0x08 ends as 0x0E, and both matrix
                // and colours are applied.
                entry->flags |= flags;
                continue;
            }
            entry = pseudo.Replace(depth);
            if (entry == nullptr) continue;
            entry->type = KivControlType_PlaceObject2;
            entry->flags = flags;
            entry->characterId = (flags & 0x02) != 0 ? bytes.I32(control + KivLayout::kPlaceCharacter) : -1;
            entry->matrix = KivReadMatrix(bytes, control + KivLayout::kPlaceMatrix);
            entry->colours[0] = bytes.U32(control + KivLayout::kPlaceColourMul);
            entry->colours[1] = bytes.U32(control + KivLayout::kPlaceColourAdd);
            entry->clipActions = (flags & 0x80) != 0 ? bytes.U32(control + KivLayout::kPlaceClipActions) : 0;
            entry->ratio = (flags & 0x10) != 0 ? bytes.F32(control + KivLayout::kPlaceRatio) : 0.0f;
            entry->name = (flags & 0x20) != 0 ? bytes.Text(bytes.U32(control + KivLayout::kPlaceName)) : nullptr;
            entry->frame = frame;
            entry->clipDepth = bytes.I32(control + KivLayout::kPlaceClipDepth);
        } else if (type == KivControlType_RemoveObject2) {
            // A removal is kept as an entry instead of dropping the depth, because the live list
            // may hold an item there from before the replayed frames, and the merge has to remove
            // it.
            PseudoEntry* entry = pseudo.Replace(bytes.I32(control + KivLayout::kRemoveDepth));
            if (entry != nullptr) entry->type = KivControlType_RemoveObject2;
        } else if (type == KivControlType_StartSound && frame == 0) {
            // Sounds of frame 0 alone start during a replay, at once and before the placements;
            // those of other frames are passed over.
            KivCharacter* sound = movie->GetCharacter(bytes.I32(control + KivLayout::kStartSoundId));
            if (sound != nullptr && gKivFuncs.pfnStartSound != nullptr) gKivFuncs.pfnStartSound(sound->GetHandle(), nullptr);
        }
    }
}

// Whether the clip still shows `movie`: the init actions that a placement
// runs may remove or reload it, and its movie's data may then be gone.
bool StillShows(const KivCIH* clip, const KivMovieImage* movie) {
    // Compares the movie pointer without reading through it, so it may be asked even when the
    // movie's data is gone.
    return clip->GetCharacterInst() != nullptr && clip->GetMovie() == movie;
}

// Runs the init actions of `frame` of the clip's timeline that have not run
// since the movie's load; false when they took the clip's movie away.
bool RunFrameInitActions(KivCIH* clip, const KivTimeline& timeline, KivMovieImage& movie, int32_t frame) {
    const int32_t count = timeline.GetControlCount(frame);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t control = timeline.GetControl(frame, i);
        if (control == 0 || timeline.GetControlType(control) != KivControlType_InitAction) continue;
        const int32_t sprite = movie.Bytes().I32(control + KivLayout::kInitActionSprite);
        // An init action runs once per load of the movie, so frames that are passed again skip it.
        if (sprite < 0 || movie.HasInitActionRun(control)) continue;
        const int32_t before = gKivActionInterpreter.stackSize();
        movie.RunFrameInitAction(control, clip);
        KIV_ASSERT_AS(before == gKivActionInterpreter.stackSize(), "nStackSizePre == nStackSizePost");
        // Checked after each action, since the next turn of the loop reads the timeline and the
        // movie again.
        if (!StillShows(clip, &movie)) return false;
    }
    return true;
}

void PlacePseudoEntry(KivCIH* clip, KivDisplayList& list, const PseudoEntry& e) {
    if (e.type != KivControlType_PlaceObject2 || e.characterId < 0) return;
    KivMovieImage* movie = clip->GetMovie();
    KivCharacter* character = movie != nullptr ? movie->GetCharacter(e.characterId) : nullptr;
    if (character == nullptr) return;
    movie->RunInitActions(clip, e.characterId);
    // The character, the name and the clip actions all belong to the movie, so they are not used
    // once it has left the clip.
    if (!StillShows(clip, movie)) return;
    const KivCXForm cxform(e.colours);
    KivPlacement p;
    p.depth = e.depth;
    p.character = character;
    p.name = e.name;
    p.parent = clip;
    p.replace = true;
    p.clipDepth = e.clipDepth;
    // Null tells the placement that no colours were given. Otherwise the pointer is to the local
    // above, which lives until this function returns.
    p.cxform = (e.flags & 0x08) != 0 ? &cxform : nullptr;
    p.matrix = (e.flags & 0x04) != 0 ? &e.matrix : nullptr;
    p.clipActionMovie = movie;
    p.clipActions = e.clipActions;
    p.ratio = e.ratio;
    // Marks the item with its placing frame; a later jump uses the mark to tell whether the item
    // came from the same placement.
    if (KivCIH* item = list.PlaceObject(p)) item->SetCreatedOnFrame(e.frame);
}

void ApplyEntryPlacement(KivCIH* item, const PseudoEntry& e, bool resetColours) {
    // An item with this mark keeps its colours and its matrix. Text fields set it on themselves
    // when auto sizing shifts them.
    if (item->GetASChanged()) return;
    const KivCXForm cxform(e.colours);
    if ((e.flags & 0x08) != 0) {
        item->GetColorMatrixWritable() = cxform;
    } else if (resetColours) {
        // Multiply by full, add nothing. Without this, an item tinted by a later frame would keep
        // its tint after a jump back to a placement that has no colours.
        const uint32_t identity[2] = {0xFFFFFFFFu, 0};
        item->GetColorMatrixWritable() = KivCXForm(identity);
    }
    if ((e.flags & 0x04) != 0) item->GetPositionMatrixWritable() = e.matrix;
}

// Walks the pseudo list and the live list side by side in rising depth. With entries at 1 and 4
// and live items at 4 and 6, the entry at 1 is placed, 4 is reconciled, and 6 is removed unless
// `keep` is set. The pseudo list does not change during the walk, so references to its entries
// hold while scripts run.
void ApplyPseudoDisplayList(KivCIH* clip, KivDisplayList& list, PseudoDisplayList& pseudo, bool keep) {
    const KivMovieImage* shown = clip->GetMovie();
    int32_t e = 0;
    KivCIH* item = list.GetFirstItem();
    // The walk holds a reference to its current item, because a script may remove that item before
    // the walk has moved on.
    if (item != nullptr) item->AddRef();
    while (item != nullptr) {
        const int32_t depth = item->GetDepth();
        while (e < pseudo.Count() && pseudo.At(e).depth < depth && StillShows(clip, shown)) {
            PlacePseudoEntry(clip, list, pseudo.At(e++));
        }
        // Script depths stay; a placement's init actions may have taken the
        // clip's movie away.
        if (depth > kScriptDepths || !StillShows(clip, shown)) {
            // Depth 16383 is still reconciled, 16384 ends the walk. This exit skips the release at
            // the loop's end, so it does its own.
            item->Release();
            break;
        }
        // Those placements may also have removed or moved the item: the
        // entry at its depth is then placed like any other.
        const bool stayed = list.Contains(item) && item->GetDepth() == depth;
        if (stayed && e < pseudo.Count() && pseudo.At(e).depth == depth) {
            const PseudoEntry& entry = pseudo.At(e++);
            if (entry.type != KivControlType_PlaceObject2) {
                list.RemoveItem(item);
            } else if (entry.frame == item->GetCreatedOnFrame() || item->IsAnimationInst()) {
                // A matching frame means the item came from this very placement, so it is updated
                // in place and not rebuilt. Animation instances are judged by their character
                // alone, whatever frame made them.
                if (entry.characterId >= 0) {
                    KivCharacter* character = clip->GetMovie()->GetCharacter(entry.characterId);
                    if (item->GetCharacter() == character) {
                        ApplyEntryPlacement(item, entry, true);
                    } else {
                        list.RemoveItem(item);
                        PlacePseudoEntry(clip, list, entry);
                    }
                } else {
                    ApplyEntryPlacement(item, entry, false);
                }
            } else {
                KIV_ASSERT_AS(entry.depth == item->GetDepth(), "pNewItem->nDepth == pOriginalItem->GetDepth()");
                list.RemoveItem(item);
                PlacePseudoEntry(clip, list, entry);
            }
        } else if (stayed && !keep) {
            list.RemoveItem(item);
        }
        // The removals and placements ran scripts that may have changed the
        // list: the walk goes on after this depth.
        KivCIH* next = list.NextInWalk(item, depth);
        // The next item gets its reference before the current one is released, so the walk is
        // never without a held item.
        if (next != nullptr) next->AddRef();
        item->Release();
        item = next;
    }
    while (e < pseudo.Count() && StillShows(clip, shown)) PlacePseudoEntry(clip, list, pseudo.At(e++));
}

}  // namespace

namespace KivMovie {

// Carries out the controls in their stored order on the live list. The list, the movie and its
// bytes are fetched once, so every step that may run scripts is followed by a check that ends the
// function when the movie is gone.
void DoFrameControls(KivCIH* clip, int32_t frame) {
    KivTimeline* timeline = TimelineOf(clip);
    KivMovieImage* movie = clip->GetMovie();
    KivDisplayList* list = clip->HasDisplayList() ? clip->GetDisplayList() : nullptr;
    if (timeline == nullptr || movie == nullptr || list == nullptr) return;
    const int32_t frames = timeline->GetFrameCount();
    KIV_ASSERT_AS(frame >= 0 && frame < frames, "nFrame >= 0 && nFrame < (int)nFrames");
    // Frames count from 0: with 10 frames, 0 to 9 are applied and anything else does nothing.
    if (frame < 0 || frame >= frames) return;
    const KivMovieBytes& bytes = movie->Bytes();
    const int32_t count = timeline->GetControlCount(frame);
    // Init actions of the frame first; the frame may then no longer be this
    // clip's to apply.
    if (!RunFrameInitActions(clip, *timeline, *movie, frame)) return;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t control = timeline->GetControl(frame, i);
        if (control == 0) continue;
        switch (timeline->GetControlType(control)) {
            case KivControlType_PlaceObject2: {
                const uint32_t flags = bytes.U32(control + KivLayout::kPlaceFlags);
                const int32_t id = bytes.I32(control + KivLayout::kPlaceCharacter);
                // A placement that names a character has that character's init actions run first.
                // A plain move has none to run and goes straight to the list.
                if ((flags & 0x02) != 0 && id != -1) {
                    movie->RunInitActions(clip, id);
                    if (!StillShows(clip, movie)) return;
                }
                list->PlaceControl(*movie, control, clip);
                // The placed clip's initialize and construct events and its
                // constructor may have removed or unloaded this one.
                if (!StillShows(clip, movie)) return;
                break;
            }
            case KivControlType_RemoveObject2:
                list->RemoveAtDepth(bytes.I32(control + KivLayout::kRemoveDepth));
                if (!StillShows(clip, movie)) return;  // its unload events, likewise
                break;
            case KivControlType_BackgroundColour:
                // The host function is tested first, so the turn is not used up when there is
                // nobody to tell the colour.
                if (gKivFuncs.pfnSetBackgroundColour != nullptr && KivClipContext::TakeBackgroundColourTurn()) {
                    gKivFuncs.pfnSetBackgroundColour(bytes.U32(control + KivLayout::kBackgroundColour));
                }
                break;
            // Starts on whichever frame holds it, unlike in a replay.
            case KivControlType_StartSound: {
                KivCharacter* sound = movie->GetCharacter(bytes.I32(control + KivLayout::kStartSoundId));
                if (sound != nullptr && gKivFuncs.pfnStartSound != nullptr) {
                    gKivFuncs.pfnStartSound(sound->GetHandle(), nullptr);
                }
                break;
            }
            case KivControlType_StartSoundStream:
                KivMoviePrintf("warning: soundstream level is always 0\n");
                break;
            // Nothing to place here: init actions ran before this loop, and actions are left to
            // RunFrameActions and QueueFrameActions.
            case KivControlType_Action:
            case KivControlType_FrameLabel:
            case KivControlType_InitAction:
                break;
            default:
                KIV_ASSERT_AS(false, "NOT_REACHED");
                break;
        }
    }
}

// Gathers first and applies afterwards, so an item that is both placed and removed within the
// range is never created.
void ReplayFrames(KivCIH* clip, int32_t from, int32_t to, bool keep) {
    KivDisplayList* list = clip->HasDisplayList() ? clip->GetDisplayList() : nullptr;
    if (list == nullptr) return;
    // The frames a jump passes run their init actions as an advance through
    // them would, so a sprite the jump places has had its own first.
    KivTimeline* timeline = TimelineOf(clip);
    KivMovieImage* movie = clip->GetMovie();
    if (timeline == nullptr || movie == nullptr) return;
    for (int32_t f = from; f <= to && f < timeline->GetFrameCount(); ++f) {
        if (f >= 0 && !RunFrameInitActions(clip, *timeline, *movie, f)) return;
    }
    PseudoDisplayList pseudo;
    // When `from` is above `to` the pseudo list stays empty: the merge then leaves the live items
    // alone with `keep`, and without it removes those up to depth 16383.
    for (int32_t f = from; f <= to; ++f) SeekFrame(clip, pseudo, f);
    ApplyPseudoDisplayList(clip, *list, pseudo, keep);
}

namespace {
// Hands the frame's action streams to `each` in control order; a control whose stream is not found
// is skipped.
template <class Each>
void ForEachAction(KivCIH* clip, int32_t frame, Each each) {
    KivTimeline* timeline = TimelineOf(clip);
    KivMovieImage* movie = clip->GetMovie();
    if (timeline == nullptr || movie == nullptr) return;
    const int32_t count = timeline->GetControlCount(frame);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t control = timeline->GetControl(frame, i);
        if (control == 0 || timeline->GetControlType(control) != KivControlType_Action) continue;
        const KivActionStream* stream = movie->FindStream(movie->Bytes().U32(control + KivLayout::kActionStream));
        // `each` answers whether the frame's timeline may still be read.
        if (stream != nullptr && !each(*stream)) return;
    }
}
}  // namespace

void RunFrameActions(KivCIH* clip, int32_t frame) {
    // A stream may remove or unload the clip: the rest of the frame's
    // streams then run no more, as the queued ones of a removed clip do not.
    KivClipPin pin(clip);
    // Remembered before the first stream runs, to tell afterwards whether a script has swapped the
    // movie.
    const KivMovieImage* movie = clip->GetMovie();
    ForEachAction(clip, frame, [clip, movie](const KivActionStream& stream) {
        {
            // The inner block ends this scope before the clip is looked at again.
            KivExecuteScope run("KivFrameActions", nullptr, KivRunKind::kFrameActions);
            gKivActionInterpreter.Execute(stream, stream.start, clip, -1, nullptr);
        }
        return !clip->IsLeaving() && clip->GetMovie() == movie;
    });
}

void QueueFrameActions(KivCIH* clip, int32_t frame) {
    KivAnimationTarget* target = KivClipContext::Target();
    if (target == nullptr) return;
    ForEachAction(clip, frame, [clip, target](const KivActionStream& stream) {
        // Added at the back, so the streams keep their order. The input word is the one current at
        // queueing time, not when the action runs.
        target->AddActionBack(&stream, clip, 0, target->GetCurrentInputWord());
        return true;
    });
}

}  // namespace KivMovie
