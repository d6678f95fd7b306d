// What script functions and the interpreter's paths and targets need of the
// movie layer's clips, and nothing more. The movie layer installs the table
// at start-up; an absent hook answers "nothing": no root, no zombie
// counting, every clip usable, no shapes or buttons, no target names.
// Simulation thread only.
#pragma once

#include <cstdint>

class KivValue;
class VyStringC;

// kLevelRoot: a movie's root clip at the top of its display list; kLevel: a
// level's holder with no movie in it.
enum class KivClipKind : uint8_t { kOther, kSprite, kButton, kLevelRoot, kDynamicText, kShape, kLevel };

struct KivClipHooks {
    // The root animation clip of a character-instance handle, or null.
    KivValue* (*rootAnimation)(KivValue* handle);
    // The root counts the functions that still refer to it.
    void (*incZombieCount)(KivValue* root);
    void (*decZombieCount)(KivValue* root);
    // True for a removed clip or a root that is unloaded or a zombie: code
    // defined in it no longer runs.
    bool (*isUnusable)(KivValue* handle);
    // The root clip of the current simulation target's animation: where an
    // absolute path ("/a:x") starts.
    KivValue* (*simulationRoot)();
    KivClipKind (*kindOf)(KivValue* handle);
    // The instance name (may be empty) and depth of a clip.
    void (*instanceName)(KivValue* handle, VyStringC& out);
    int32_t (*depthOf)(KivValue* handle);
    // Stores the name as the clip's instance name.
    void (*setInstanceName)(KivValue* handle, const VyStringC& name);
    // A script set the clip's __proto__: it takes the events its new chain
    // handles.
    void (*protoChanged)(KivValue* handle);
};

void KivSetClipHooks(const KivClipHooks& hooks);
const KivClipHooks& KivGetClipHooks();
