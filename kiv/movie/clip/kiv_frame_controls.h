// Frame controls of a clip's timeline: applying one frame after a one-frame
// advance, replaying frames into a pseudo display list for a jump and
// reconciling the live list with it, and running or queueing frame actions.
#pragma once

#include <cstdint>

class KivCIH;

namespace KivMovie {

// Applies `frame` of the clip's timeline after its frame counter moved there.
void DoFrameControls(KivCIH* clip, int32_t frame);
// Rebuilds the clip's children as frames `from`..`to` describe them; with
// `keep` (a jump forward) items the frames do not mention stay.
void ReplayFrames(KivCIH* clip, int32_t from, int32_t to, bool keep);
// The frame's actions, at once (as "KivFrameActions") or on the action queue.
void RunFrameActions(KivCIH* clip, int32_t frame);
void QueueFrameActions(KivCIH* clip, int32_t frame);

}  // namespace KivMovie
