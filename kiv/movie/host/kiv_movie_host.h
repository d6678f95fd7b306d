// The host services the movie layer calls: loading and freeing movies, the
// host's geometry, sounds and textures behind characters, the background
// colour, saved-input records and the runtime's text output. The host fills
// the table before it loads a movie; a null member is skipped (a load
// request with no loader stays waiting).
//
// Handles the host gives back (geometry, sounds, textures, a movie's host
// handle) are opaque to the runtime.
#pragma once

#include <cstdarg>
#include <cstdint>

class KivFilePtr;
class KivCXForm;

struct KivMovieHostFunctions {
    // Starts an asynchronous load; the host keeps `file` until it answers
    // with KivSetAnimationData.
    void (*pfnLoadAnimation)(const char* name, const KivFilePtr& file);
    void (*pfnFreeAnimation)(void* hostHandle);
    void (*pfnFreeConstantTable)(const void* constants);
    // Optional: a movie was placed into a target clip.
    void (*pfnAnimationLoaded)(const char* fileName, const char* targetName);
    void* (*pfnLoadRenderingUnit)(void* hostHandle, int32_t characterId);
    void (*pfnFreeRenderingUnit)(void* geometry);
    void (*pfnDrawRenderingUnit)(void* geometry, int32_t maskMode, int32_t stencilLevel);
    void* (*pfnLoadSound)(void* hostHandle, int32_t characterId, const char* exportName);
    void (*pfnFreeSound)(void* sound);
    void (*pfnStartSound)(void* sound, void* unused);
    void* (*pfnLoadTexture)(void* hostHandle, int32_t characterId);
    void (*pfnBindTexture)(void* hostHandle, int32_t characterId, void* texture);
    void (*pfnFreeTexture)(void* texture);
    void (*pfnSetBackgroundColour)(uint32_t colour);
    void (*pfnDebugAddSavedInput)(const void* record, int32_t size);
    // The drawing state of the render traversal: a row-major 4x4 vertex
    // matrix and the colour transform.
    void (*pfnSetVertexMatrix)(const float* matrix16);
    void (*pfnSetColourTransform)(const KivCXForm& cxform);
    // Render items: the render flags of sprites, host text objects and
    // custom controls.
    void (*pfnPushRenderFlags)(const char* flags);
    void (*pfnPopRenderFlags)(const char* flags);
    void (*pfnDrawString)(void* text, int32_t maskMode, int32_t stencilLevel);
    void (*pfnDeallocateString)(void* text, int32_t kind);
    void (*pfnCustomControlRender)(const char* type, const char* target, void* hostData, const char* properties,
                                   int32_t maskMode, int32_t stencilLevel);
    // The runtime's text output (traces, warnings, dumps); null discards it.
    void (*pfnDebugPrint)(const char* text);
};

// The one table of the process.
extern KivMovieHostFunctions gKivMovieFuncs;

// Formats into a bounded buffer (longer output is cut) and hands the text to
// pfnDebugPrint.
void KivMoviePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KivMovieVPrintf(const char* format, va_list arguments);
