/*
 * Each append writes at its queue's counter and then advances it, so entries 0 to 255 fill in
 * arrival order. Clearing resets the three counters alone; old entries stay until later input
 * overwrites them.
 */
#include "kiv/movie/animation_target.h"

void AnimationTargetImpl::QueueControllerInput(int32_t controller, int32_t code, bool pressed) {
  if (mNumControllerInputs < kQueueCapacity) mControllerInputs[mNumControllerInputs++] = {controller, code, pressed};
}

void AnimationTargetImpl::QueueKeyboardInput(int32_t key, int32_t flag) {
  if (mNumKeyboardInputs < kQueueCapacity) mKeyboardInputs[mNumKeyboardInputs++] = {key, flag};
}

void AnimationTargetImpl::QueueMousePosition(int32_t x, int32_t y) {
  if (mNumMousePositions < kQueueCapacity) mMousePositions[mNumMousePositions++] = {x, y};
}

void AnimationTargetImpl::ClearInput() { mNumControllerInputs = mNumKeyboardInputs = mNumMousePositions = 0; }
