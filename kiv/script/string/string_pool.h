// StringPool: the runtime's 91 predefined script names as constant strings
// in static buffers, and the table that interns the string constants of
// loaded movies so equal texts share one string value.
//
// An interned entry is a string value of the script-value layer, linked into
// its bucket's chain through the value's next-link word; the pool owns one
// reference, and the value's GC root count (0-63) counts the entry's users.
// A count of 63 pins the entry for good. The value layer supplies the few
// operations the pool needs (KivStringPoolValueOps).
//
// One spin lock guards the constants' set-up, the table and the statistics;
// GetString takes none (the constants do not change while the runtime runs).
// Values are made and released with the lock free: making one may ask the
// host for memory, releasing one may release others.
#pragma once

#include <cstdint>

#include "kiv/script/string/string_codes.h"
#include "kiv/script/string/vy_string.h"

class FERUL_PoolManager;
class KivString;

// What the pool asks of a string value.
struct KivStringPoolValueOps {
    // A new string value holding `text`, with no reference taken; null when
    // the value could not be made.
    KivString* (*create)(const VyStringC& text);
    void (*addRef)(KivString* value);
    void (*release)(KivString* value);
    int32_t (*getRefCount)(const KivString* value);
    const VyStringC& (*getString)(const KivString* value);
    KivString* (*getNext)(const KivString* value);
    void (*setNext)(KivString* value, KivString* next);
    int32_t (*getGCRoot)(const KivString* value);
    void (*setGCRoot)(KivString* value, int32_t root);
    // Flushes the runtime's delayed-release vector; may be null.
    void (*flushDelayedRelease)();
};

class StringPool {
  public:
    static constexpr int32_t kMaxGCRoot = 63;  // KivValue::MAX_GCROOT: pinned

    struct Statistics {
        int32_t pooledStrings;
        int32_t pooledStringsPeak;
        int32_t outstandingReferences;
        int32_t outstandingReferencesPeak;
        int32_t bytesSaved;  // an estimate
        int32_t bytesSavedPeak;
    };

    // Points the constants at their buffers and makes `bucketCount` empty
    // buckets from the general pool. False when the buckets are refused.
    static bool Initialize(FERUL_PoolManager& generalPool, uint32_t bucketCount, const KivStringPoolValueOps& ops);
    // Gives back every remaining entry, frees the buckets, detaches the constants.
    static void Shutdown();

    static const VyStringC& GetString(StringCode code);
    // The constant equal to `text` without case, or null.
    static const VyStringC* FindConstant(const char* text);
    // False when a constant is empty or two neighbours are equal without case.
    static bool CheckConstants();

    // The pooled value for `text` (case-sensitive), made on first use; null
    // when it could not be made.
    static KivString* Intern(const char* text);
    static void Release(KivString* value);

    static Statistics GetStatistics();
};
