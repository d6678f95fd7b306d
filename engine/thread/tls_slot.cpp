// TLS slots over the platform's slot indexes.
#include "engine/thread/tls_slot.h"

#include "engine/thread/assertion.h"
#include "platform/thread/native_tls.h"

namespace Vy::Thread {

#define TLS_OUT_OF_INDEXES platform::kNativeTlsInvalid

TlsSlot::TlsSlot() : mTLSData(platform::NativeTlsAlloc()) { VY_THREAD_CHECK(mTLSData != TLS_OUT_OF_INDEXES); }

TlsSlot::~TlsSlot() {
    if (mTLSData != TLS_OUT_OF_INDEXES) platform::NativeTlsFree(mTLSData);
}

void* TlsSlot::GetValue() const { return platform::NativeTlsGetValue(mTLSData); }

bool TlsSlot::SetValue(const void* value) { return platform::NativeTlsSetValue(mTLSData, const_cast<void*>(value)); }

}  // namespace Vy::Thread
