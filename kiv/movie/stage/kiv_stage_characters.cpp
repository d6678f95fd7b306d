#include "kiv/movie/stage/kiv_stage_characters.h"

namespace {
bool sCustomControls = false;
}  // namespace

namespace KivStageCharacters {

KivCharacter* EmptyMovie() { return nullptr; }
KivCharacter* DynamicText() { return nullptr; }
void Release() {}
void SetCustomControls(bool on) { sCustomControls = on; }
bool CustomControls() { return sCustomControls; }

}  // namespace KivStageCharacters
