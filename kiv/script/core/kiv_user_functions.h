// The host callback table of the UI runtime (gKivFuncs): 55 function
// pointers through which the runtime gets memory, files, textures, sounds,
// text drawing, debug output and time. The host fills it before start-up and
// keeps it valid until shut-down; the runtime reads it, never writes it
// (start-up only installs the sized-free substitute). The script engine and
// the movie layer share it: one table, one argument list per member.
//
// The order of the members is the table's order; start-up checks the
// required ones in that order. Handles the host gives back (geometry,
// sounds, textures, a movie's host handle) are opaque to the runtime.
#pragma once

#include <cstddef>
#include <cstdint>

class KivValue;
class KivFilePtr;
class KivCXForm;

// The wall-clock record pfnGetRealTimeClock fills: seconds, minutes, hours,
// (unused), day of the month, month 0-11, full year, milliseconds.
struct KivTimeRecord {
    int32_t seconds;
    int32_t minutes;
    int32_t hours;
    int32_t reserved;
    int32_t day;
    int32_t month;
    int32_t year;
    int32_t milliseconds;
};

struct KivUserFunctions {
    void* (*pfnMemAlloc)(size_t size);
    void (*pfnMemFree)(void* block);
    // Optional: when null, sized frees go to pfnMemFree.
    void (*pfnMemFreeSize)(void* block, size_t size);
    // Every broken precondition of the runtime is reported here; the runtime
    // then goes on. When null, reports go to the engine's assertion dispatch.
    void (*pfnAssertFailed)(const char* expression, const char* file, int line);
    void (*pfnSetBackgroundColour)(uint32_t colour);
    void (*pfnDebugPrint)(const char* format, const char* text);
    void (*pfnDebugAddSavedInput)(const void* record, int32_t size);
    void (*pfnDebugSetScreenGrabPending)(const char* tick);
    // Starts an asynchronous load; the host keeps `file` until it answers
    // with KivSetAnimationData.
    void (*pfnLoadAnimation)(const char* movieName, const KivFilePtr& file);
    void (*pfnFreeAnimation)(void* hostHandle);
    void (*pfnFreeConstantTable)(const void* constants);
    void (*pfnAnimationLoaded)(const char* fileName, const char* targetName);  // optional
    void (*pfnCommand)(const char* command, const char* argument);
    KivValue* (*pfnLoadVariables)(const char* url);
    KivValue* (*pfnLoadVariablesNULL)();  // optional
    void (*pfnSetExternVariable)(const char* name, const char* text);
    KivValue* (*pfnGetExternVariable)(const char* name);
    // (url, target, method, encoded members, load flag); optional.
    void (*pfnSendVariables)(const char* url, const char* target, const char* method, const char* variables,
                             int32_t load);
    void* (*pfnAllocateString)(void* textFieldRecord);
    void (*pfnDeallocateString)(void* hostText, int32_t mode);
    void (*pfnDrawString)(void* hostText, int32_t maskMode, int32_t stencilLevel);
    void* (*pfnLoadSound)(void* hostHandle, int32_t characterId, const char* exportName);
    void (*pfnFreeSound)(void* hostSound);
    void (*pfnStartSound)(void* sound, const char* name);
    void (*pfnStartSoundStream)(void* streamData);
    void* (*pfnLoadTexture)(void* hostHandle, int32_t characterId);
    void (*pfnFreeTexture)(void* hostTexture);
    void (*pfnBindTexture)(void* hostHandle, int32_t characterId, void* texture);
    void* (*pfnLoadRenderingUnit)(void* hostHandle, int32_t characterId);
    void (*pfnFreeRenderingUnit)(void* hostGeometry);
    // The drawing state of the render traversal: a row-major 4x4 vertex
    // matrix and the colour transform.
    void (*pfnSetVertexMatrix)(const float* matrix16);
    void (*pfnSetColourTransform)(const KivCXForm& cxform);
    void (*pfnDrawRenderingUnit)(void* hostGeometry, int32_t maskMode, int32_t stencilLevel);
    void (*pfnCustomControlRender)(const char* type, const char* target, void* hostData, const char* properties,
                                   int32_t maskMode, int32_t stencilLevel);
    bool (*pfnCustomControlWantsProperties)(void* hostControl);  // optional
    // Makes or keeps the host control of a clip: the rectangle's host data,
    // the clip's target path, the clip, the control it has (null: none) and
    // bit 0 set when it has none.
    void* (*pfnCreateCustomControlZid)(void* hostData, const char* target, void* owner, void* previousControl,
                                       uint32_t flags);  // optional
    void (*pfnFreeCustomControlZid)(void* hostControl);  // optional
    void (*pfnCustomControlUpdate)(void* hostControl, void* hostData, float x, float y);  // optional
    void (*pfnCIHDestroyed)(KivValue* handle);                                              // optional
    bool (*pfnPointHitTest)(float x, float y, KivValue* value);                             // optional
    // Fills the record with local (flag 1) or UTC (flag 0) time; optional.
    int32_t (*pfnGetRealTimeClock)(KivTimeRecord* record, int32_t local);
    int32_t (*pfnGetBytesTotal)(KivValue* object, int32_t kind);   // optional
    int32_t (*pfnGetBytesLoaded)(KivValue* object, int32_t kind);  // optional
    void (*pfnUndefinedVariable)(const char* name);                // optional
    float (*pfnGetStageHeight)();
    float (*pfnGetStageWidth)();
    void (*pfnCustomSavedInputHandler)(const void* data, int32_t size);    // optional
    void (*pfnSavedInputPlaybackStatus)(int32_t status, const char* text);  // optional
    void (*pfnZombieSpriteNotify)(void* a, void* b, const char* instanceName, const char* movieName);  // optional
    void (*pfnPushRenderFlags)(const char* properties);  // optional
    void (*pfnPopRenderFlags)(const char* properties);   // optional
    void* (*pfnFileOpen)(const char* name, const char* mode);                  // optional
    int32_t (*pfnFileWrite)(void* file, const void* data, int32_t size);       // optional
    void (*pfnFileClose)(void* file);                                          // optional
    // Microseconds for the runtime clock; needed before profiling runs.
    int64_t (*pfnGetCurrentTime)();
};

static_assert(sizeof(KivUserFunctions) == 55 * sizeof(void*), "the table holds 55 callbacks");

// The one table of the process.
extern KivUserFunctions gKivFuncs;

// Sized free through the table: pfnMemFreeSize when set, else pfnMemFree.
void KivHostFreeSize(const KivUserFunctions& functions, void* block, size_t size);
