// Clip operations shared by the movie-clip opcodes and the clip methods:
// duplication, removal by script, dragging and movie loading.
#pragma once

#include <cstdint>

class KivCharacter;
class KivCIH;
class KivValue;
class VyStringC;

namespace KivClipOps {

// The parent duplicates `source` under `name` at `depth` (stored depth);
// the new clip takes the source's placement and clip actions, then the
// members of `init` (when given). The new clip, or null.
KivCIH* DuplicateMovieClip(KivCIH* source, const VyStringC& name, int32_t depth, KivValue* init);
// Runs the first processing of the clips placed so far, whose scripts may
// remove `made` (just placed by a script): `made` when it is still placed
// afterwards, else null.
KivCIH* FinishScriptPlacement(KivCIH* made);
// Removes a clip from its parent's display list; a clip without a parent
// stays.
void RemoveClip(KivCIH* clip);
// Starts dragging `clip`; without lock-to-centre the offset keeps the
// pointer where it took the clip.
void StartDrag(KivCIH* clip, bool lockCentre);
void EndDrag();
// The clip's frame of a label (case ignored), or -1.
int32_t LabelToFrame(KivCIH* clip, const char* label);

// Loading movies into clips or levels: the runtime's file list installs
// the loader; without one a request does nothing.
using KivMovieLoadFn = void (*)(const char* movieName, const char* targetPath);
void SetMovieLoader(KivMovieLoadFn loader);
void LoadMovie(const char* movieName, const char* targetPath);
// Loads `movieName` into `clip` (empty: unloads it). A leaving clip gets
// nothing (its removal unloads it, and the parents its target path names
// may be half unloaded), and neither does one that holds no children (a
// shape, a text, a morph).
void LoadMovieInto(KivCIH* clip, const char* movieName);
// A clip leaving its display list drops its link to a loading movie: the
// same file list installs the link remover.
using KivLinkRemoveFn = void (*)(KivCIH* clip);
void SetLinkRemover(KivLinkRemoveFn remover);
void RemoveLink(KivCIH* clip);

// The shared characters that createEmptyMovieClip and createTextField place
// (the runtime's movie layer makes them); without them both do nothing.
using KivSharedCharacterFn = KivCharacter* (*)();
void SetSharedCharacters(KivSharedCharacterFn emptyMovie, KivSharedCharacterFn dynamicText);
KivCharacter* SharedEmptyMovie();
KivCharacter* SharedDynamicText();

// The pointer position (the runtime's mouse state).
void SetMousePosition(int32_t x, int32_t y);
int32_t MouseX();
int32_t MouseY();

}  // namespace KivClipOps

namespace KivClipOpcodes {
// Installs the movie-clip, frame, host-call, time and random opcodes.
void Install();
}  // namespace KivClipOpcodes
