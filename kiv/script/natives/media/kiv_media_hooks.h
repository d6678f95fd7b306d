// What Color and Sound ask of the movie layer: the colour transform of a
// clip, the kind of the instance a handle holds, and the export table of a
// clip's movie. The movie layer installs these; without them no clip is a
// Color target and no Sound has a movie.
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
    // The loaded movie of the handle's sprite instance, or null.
    void* (*spriteMovie)(KivValue* handle);
    int32_t (*exportCount)(void* movie);
    const char* (*exportName)(void* movie, int32_t index);
    // The sound data of export `index` when its character is a sound, else null.
    void* (*exportedSound)(void* movie, int32_t index);
};

void KivSetMediaHooks(const KivMediaHooks& hooks);
const KivMediaHooks& KivGetMediaHooks();
