// The process's host callback table and the sized-free fallback.
#include "kiv/script/core/kiv_user_functions.h"

KivUserFunctions gKivFuncs = {};

void KivHostFreeSize(const KivUserFunctions& functions, void* block, size_t size) {
    if (functions.pfnMemFreeSize != nullptr) {
        functions.pfnMemFreeSize(block, size);
    } else if (functions.pfnMemFree != nullptr) {
        functions.pfnMemFree(block);
    }
}
