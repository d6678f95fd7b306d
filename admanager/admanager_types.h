// What the host hands the ad manager: the initialisation structure with its
// debug interface, state observer and memory strategy, and the observer of
// each advertising element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AdManager {

inline constexpr uint32_t ADMANAGER_ELEMENTSPERZONE_MAX = 64;

enum AdManagerState : int32_t {
    ADMANAGER_STATE_NOT_AVAILABLE = 0,
    ADMANAGER_STATE_INITIALIZED = 1,
    ADMANAGER_STATE_CONNECTED = 2,
    ADMANAGER_STATE_IN_ZONE = 3,
};

// Host-side numbering for angles and sizes. FillClientInitRecord translates it to the kit's codes,
// so a new value here falls into that method's default case until it is mapped there.
enum AdElementAngle : int32_t { ADELEMENTANGLE_NONE = 0, ADELEMENTANGLE_DOTPRODUCT, ADELEMENTANGLE_RADIANS,
                                ADELEMENTANGLE_DEGREES };
enum AdElementSize : int32_t { ADELEMENTSIZE_NONE = 0, ADELEMENTSIZE_LINEAR, ADELEMENTSIZE_PIXELS };

// Configuration flags of the initialisation structure.
inline constexpr uint32_t bFlushMediaBuffer = 1u << 0;
inline constexpr uint32_t bDownloadMediaImmediate = 1u << 1;
inline constexpr uint32_t bCreateDebugCSV = 1u << 2;
// This flag and the next change position on their way to the kit, while the three before them keep
// theirs. A new flag reaches the kit only if FillClientInitRecord maps it.
inline constexpr uint32_t bEnableFastNetwork = 1u << 3;
inline constexpr uint32_t bEnableSmallNetwork = 1u << 4;

// Every message of the ad manager goes through the host's object; none is
// printed while there is none.
class AdManagerDebugInterface {
  public:
    // AdReport calls SetAssertionMessage just before this, so an implementation can keep that text
    // and show it with the expression. The level is 1 for an assertion and 0 for a warning.
    virtual void Assert(int level, const char* expression, const char* file, int line) = 0;
    virtual void SetAssertionMessage(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual ~AdManagerDebugInterface() = default;
};

class AdManagerCallback {
  public:
    virtual void StateChanging(int32_t oldState, int32_t newState) = 0;
    virtual void StateChanged(int32_t oldState, int32_t newState) = 0;
    virtual ~AdManagerCallback() = default;
};

enum AdMemoryStrategyType : uint32_t { ADMEMORY_NONE = 0, ADMEMORY_BUFFER = 1, ADMEMORY_FUNCTIONS = 2 };

using AdMallocFunction = void* (*)(size_t size, const char* file, int line);
using AdFreeFunction = void (*)(void* block);

// uType tells which union member is valid: Buffer for ADMEMORY_BUFFER, Functions for
// ADMEMORY_FUNCTIONS. Set it together with the matching member.
struct AdMemoryStrategy {
    uint32_t uType = ADMEMORY_NONE;
    union {
        struct {
            void* pBuffer;
            size_t uSize;
        } Buffer;
        struct {
            AdMallocFunction pMalloc;
            AdFreeFunction pFree;
        } Functions;
    };
    // The union needs one member chosen for initialisation; otherwise its pointers would start out
    // indeterminate.
    AdMemoryStrategy() : Buffer{nullptr, 0} {}
};

struct AdManagerInitInfo {
    AdManagerCallback* pAdManagerCallback = nullptr;
    AdManagerDebugInterface* pDebugInterface = nullptr;
    const char* pSKU = nullptr;
    const char* pSKUVersion = nullptr;
    const char* pService = nullptr;
    const void* pPublicKey = nullptr;
    uint32_t uConfigFlags = 0;
    uint32_t uUnused = 0;
    int32_t eLogLevelFile = 0;
    int32_t eLogLevelConsole = 0;
    uint32_t uImpressionFlushTime = 0;
    uint32_t uMaxElementsPerZone = 0;
    int32_t eAngleUnits = ADELEMENTANGLE_NONE;
    int32_t eSizeUnits = ADELEMENTSIZE_NONE;
    // Defaults to ADMEMORY_NONE, which the memory manager reports as illegal, so the host has to
    // choose a strategy.
    AdMemoryStrategy MemoryStrategy;
    const char* pZoneMap = nullptr;
    uint16_t uScreenHeight = 0;
    uint16_t uScreenWidth = 0;
};

class AdElement;

// What the host fills for its element's view.
struct AdElementViewInfo {
    // These fields have no defaults: what an observer leaves unset in GetViewInfo keeps whatever
    // value the caller put there.
    float fValue;
    int32_t iValue;
    uint8_t uVisible;
};

class AdElementObserver {
  public:
    virtual bool MediaDownload(AdElement* element, uint32_t context) = 0;
    virtual bool MediaDownloadComplete(AdElement* element, uint32_t context, uint32_t dataType, const void* data,
                                       uint32_t size) = 0;
    virtual void GetViewInfo(AdElement* element, uint32_t context, AdElementViewInfo* view) = 0;
    virtual ~AdElementObserver() = default;
};

}  // namespace AdManager
