// Object names and the parameter records' defaults.
#include "engine/thread/sync/sync_parameters.h"

#include <cstring>

namespace Vy::Thread {

// The buffer is zeroed first and at most 15 characters are copied, so byte 15 stays 0 and
// terminates the name even where strncpy writes no terminator of its own.
void CopyObjectName(char (&target)[kObjectNameSize], const char* name) {
    memset(target, 0, sizeof target);
    if (name != nullptr) strncpy(target, name, kObjectNameSize - 1);
}

void MakePartName(char (&target)[kObjectNameSize], const char* name, const char* suffix) {
    memset(target, 0, sizeof target);
    // An unnamed object gets unnamed parts: a suffix alone would give the parts of every unnamed
    // object the same name.
    if (name == nullptr || name[0] == '\0') return;
    // 16 - 1 - 3 = 12, so "abcdefghijklmnop" with suffix "Mtx" becomes "abcdefghijklMtx", 15
    // characters and the terminator. Cutting the base rather than the suffix keeps the parts of
    // one object distinct.
    constexpr size_t kBaseLength = kObjectNameSize - 1 - 3;
    strncpy(target, name, kBaseLength);
    strncat(target, suffix, 3);
}

MutexParameters::MutexParameters(bool bIntraProcess, const char* pName) : mbIntraProcess(bIntraProcess) {
    CopyObjectName(mName, pName);
}

SemaphoreParameters::SemaphoreParameters(int initialCount, bool bIntraProcess, const char* pName)
    : mInitialCount(initialCount), mbIntraProcess(bIntraProcess) {
    CopyObjectName(mName, pName);
}

ConditionParameters::ConditionParameters(bool bIntraProcess, const char* pName) : mbIntraProcess(bIntraProcess) {
    CopyObjectName(mName, pName);
}

ReadWriteMutexParameters::ReadWriteMutexParameters(bool bIntraProcess, const char* pName)
    : mbIntraProcess(bIntraProcess) {
    CopyObjectName(mName, pName);
}

BarrierParameters::BarrierParameters(int height, bool bIntraProcess, const char* pName)
    : mHeight(height), mbIntraProcess(bIntraProcess) {
    CopyObjectName(mName, pName);
}

}  // namespace Vy::Thread
