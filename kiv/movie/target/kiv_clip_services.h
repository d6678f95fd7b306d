// What the animation target asks of movie clips and script functions that
// other layers own: a clip's current frame and whether it may run actions,
// the clip that defined a script function, and a synchronous call of a
// function value. Each layer installs its part; without a service the
// target assumes the plain answer (actions run wherever the clip is, a
// function has no owner, only native functions can be called).
#pragma once

#include <cstdint>

class KivValue;
class KivAnimationTarget;

struct KivClipServices {
    // The clip's current timeline frame, or -1 without a timeline.
    int32_t (*currentFrame)(KivValue* clip);
    // The marker an action entry for the clip carries: minus the frame while
    // that frame's own actions are queued (the entry then runs only while
    // the clip is still on that frame), else 0 or more (it runs wherever
    // the clip is).
    int32_t (*actionMarker)(KivValue* clip);
    // False for level instances and clips being reloaded.
    bool (*canRunActions)(KivValue* clip);
    // The clip whose movie defined a script function; null when unknown.
    KivValue* (*functionOwner)(KivValue* function);
    // Calls `function` with `thisValue` and the `argumentCount` arguments on
    // the interpreter's stack (first argument on top); leaves the result on
    // the stack in place of the arguments.
    void (*callFunction)(KivValue* thisValue, KivValue* function, int32_t argumentCount);
    // Whether the clip is kept as a zombie: its movie has gone but for the
    // functions others hold, and it stays until they let go.
    bool (*isZombie)(KivValue* clip);
    // The first processing of a handle placed this frame.
    void (*processNewInstance)(KivValue* handle);
    // Drags and handles the target's queued input words.
    void (*processInput)(KivAnimationTarget& target);
    // The input word the scripts read (Key) while a queued entry runs.
    void (*setInputWord)(uint32_t word);
};

void KivSetClipServices(const KivClipServices& services);
const KivClipServices& KivGetClipServices();
