// What Color and Sound ask of the movie layer: the colour transform of a
// clip, the kind of the instance a handle holds, and the export table of a
// clip's movie. The movie layer installs these; without them no clip is a
// Color target and no Sound has a movie.
//
// A movie reaches a native object only held: `holdSpriteMovie` hands it out
// with one count of its own (its bytes, export names and the host's sound
// handles stay while it is held), which the object gives back through
// `releaseMovie` in its DestroyGCPointers. There is no bare way to get one.
#pragma once

#include <cstdint>

class KivValue;
class KivCXForm;

struct KivMediaHooks {
    // True when the handle's bound instance is a sprite or a dynamic text.
    bool (*isColourTarget)(KivValue* handle);
    // The bound instance's colour transform (null when none is bound).
    KivCXForm* (*colourTransform)(KivValue* handle);
    // Sets bit 0 of the handle's state word: the renderer picks up the change.
    void (*markColourChanged)(KivValue* handle);
    // The loaded movie of the handle's sprite instance, held once for the
    // caller; null when none is bound.
    void* (*holdSpriteMovie)(KivValue* handle);
    // Gives back one hold that holdSpriteMovie handed out.
    void (*releaseMovie)(void* movie);
    int32_t (*exportCount)(void* movie);
    const char* (*exportName)(void* movie, int32_t index);
    // The sound data of export `index` when its character is a sound, else null.
    void* (*exportedSound)(void* movie, int32_t index);
};

void KivSetMediaHooks(const KivMediaHooks& hooks);
const KivMediaHooks& KivGetMediaHooks();
