// TLS slots over the platform's slot indexes.
#include "engine/thread/tls_slot.h"

#include "engine/thread/assertion.h"
#include "platform/thread/native_tls.h"

namespace Vy::Thread {

TlsSlot::TlsSlot() : mTLSData(platform::NativeTlsAlloc()) {
    VY_THREAD_CHECK_TEXT(mTLSData != platform::kNativeTlsInvalid, "mTLSData != TLS_OUT_OF_INDEXES");
}

// Gives back the index only; what the threads' values point to stays with its owner. An index that
// was never obtained is not freed.
TlsSlot::~TlsSlot() {
    if (mTLSData != platform::kNativeTlsInvalid) platform::NativeTlsFree(mTLSData);
}

void* TlsSlot::GetValue() const { return platform::NativeTlsGetValue(mTLSData); }

bool TlsSlot::SetValue(const void* value) { return platform::NativeTlsSetValue(mTLSData, const_cast<void*>(value)); }

}  // namespace Vy::Thread
