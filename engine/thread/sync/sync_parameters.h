// Parameter records of the blocking primitives. Every record carries an
// intra-process flag (true: the object lives in this process only) and a
// name of at most 15 characters for objects that other processes open.
#pragma once

#include <cstddef>

namespace Vy::Thread {

constexpr size_t kObjectNameSize = 16;  // 15 characters and the terminator

// Copies at most 15 characters of `name` (null: empty) and terminates.
void CopyObjectName(char (&target)[kObjectNameSize], const char* name);
// Names the part `suffix` (at most 3 characters) of a composite object: the
// first 12 characters of `name` and the suffix, so parts never collide.
void MakePartName(char (&target)[kObjectNameSize], const char* name, const char* suffix);

struct MutexParameters {
    bool mbIntraProcess;
    char mName[kObjectNameSize];
    explicit MutexParameters(bool bIntraProcess = true, const char* pName = "");
};

struct SemaphoreParameters {
    int mInitialCount;
    bool mbIntraProcess;
    char mName[kObjectNameSize];
    explicit SemaphoreParameters(int initialCount = 0, bool bIntraProcess = true, const char* pName = "");
};

struct ConditionParameters {
    bool mbIntraProcess;
    char mName[kObjectNameSize];
    explicit ConditionParameters(bool bIntraProcess = true, const char* pName = "");
};

struct ReadWriteMutexParameters {
    bool mbIntraProcess;
    char mName[kObjectNameSize];
    explicit ReadWriteMutexParameters(bool bIntraProcess = true, const char* pName = "");
};

struct BarrierParameters {
    int mHeight;
    bool mbIntraProcess;
    char mName[kObjectNameSize];
    explicit BarrierParameters(int height = 0, bool bIntraProcess = true, const char* pName = "");
};

}  // namespace Vy::Thread
