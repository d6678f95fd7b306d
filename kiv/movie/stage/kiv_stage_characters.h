// The two characters scripts create clips from: the empty movie clip of
// createEmptyMovieClip (a sprite of no frames, bound to the level-0 movie)
// and the text field of createTextField (a dynamic text of bounds -2..2,
// font height 12, the level-0 movie's first font). Made once from the
// level-0 movie, released when the runtime shuts down.
#pragma once

class KivCharacter;

namespace KivStageCharacters {

// The shared characters (null before a level-0 movie is placed).
KivCharacter* EmptyMovie();
KivCharacter* DynamicText();
void Release();
// Whether custom controls are made through the host (a runtime flag).
void SetCustomControls(bool on);
bool CustomControls();

}  // namespace KivStageCharacters
