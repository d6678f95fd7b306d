/*
 * Buffers the SDK logger's data and writes it to a locker file from a small state machine. Process
 * waits for the SDK, allocates the buffer, waits for a login and then stays in the saving state.
 * DataReadyForSave fills the buffer separately, and Process finds out by comparing the cached size
 * with the size last saved. The single instance joins the process manager in its constructor and
 * leaves it in its destructor, so that manager must outlive it.
 */
#include "host/online/telemetry.h"

#include "engine/core/debug/assert.h"
#include "host/framework/quib_access.h"
#include "host/framework/voro_memory.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/logger/logger.h"

namespace Voro::Util {
namespace {

Telemetry* gInstance = nullptr;
constexpr const char* kProfileFile = "Profile";
constexpr int32_t kLoginStateLoggedOut = 5;

}  // namespace

// When the instance already exists, the argument is ignored and the instance stays with its first
// process manager.
Telemetry* Telemetry::Create(ProcessManager& handlers) {
  if (gInstance == nullptr) gInstance = new Telemetry(handlers);
  return gInstance;
}

void Telemetry::Destroy() {
  delete gInstance;
  gInstance = nullptr;
}

Telemetry* Telemetry::GetInstance() { return gInstance; }

Telemetry::Telemetry(ProcessManager& handlers) : m_Handlers(handlers) { m_Handlers.AddHandler(this); }

Telemetry::~Telemetry() {
  // Leaving the manager comes first, so no further Process call can reach the object while it is
  // torn down.
  m_Handlers.RemoveHandler(this);
  if (m_pBuffer != nullptr) Memory::GetInstance().Deallocate(m_pBuffer);
}

uint32_t Telemetry::DataReadyForSave() {
  QV_TRACE("VORO", "Voro::Util::Telemetry::DataReadyForSave: caching telemetry data from QUIB::Logger.");
  Quib::Logger* logger = GetQuibAccess().GetLogger();
  // Without a buffer or a logger nothing is copied and the previous size is answered, 0 at the
  // start.
  if (m_pBuffer != nullptr && logger != nullptr) m_DataSize = logger->GetData(m_pBuffer, m_BufferSize);
  return m_DataSize;
}

void Telemetry::Process() {
  // A countdown of 300 makes the next 300 calls return here; the 301st does the work.
  if (m_FrameCountdown > 0) {
    --m_FrameCountdown;
    return;
  }
  // The long interval is the default; the waiting states replace it with the short one before they
  // leave the switch.
  m_FrameCountdown = kSaveInterval;
  QuibAccess& quib = GetQuibAccess();
  switch (m_State) {
    case kWaitingForQuib:
      if (quib.IsAvailable() && quib.GetState() >= 1) {
        QV_TRACE("VORO", "Voro::Util::Telemetry: Startup file operations");
        Quib::Logger* logger = quib.GetLogger();
        // Asked once, as this state is never entered again. Without a logger the size stays 0, no
        // buffer is made and the saving state does nothing.
        m_BufferSize = logger != nullptr ? logger->GetMaxDataSize() : 0;
        if (m_pBuffer == nullptr && m_BufferSize > 0)
          m_pBuffer = static_cast<uint8_t*>(Memory::GetInstance().Allocate(m_BufferSize, __FILE__, __LINE__, 0));
        m_State = kWaitingForLogin;
      }
      m_FrameCountdown = kWaitInterval;
      break;
    case kWaitingForLogin: {
      // Only the first login slot is looked at.
      m_LoginSlotIndex = 0;
      Quib::LoginSlot* slot = quib.GetLoginSlot(m_LoginSlotIndex);
      const int32_t loginState = slot != nullptr ? slot->GetLoginState() : 0;
      // A missing slot counts as state 0 and keeps waiting, just as the logged-out state does.
      if (loginState > 0 && loginState != kLoginStateLoggedOut) {
        m_State = kSaving;
        if (Quib::Logger* logger = quib.GetLogger()) logger->SetData(nullptr, 0);
      }
      m_FrameCountdown = kWaitInterval;
      break;
    }
    case kWaitingForFileList:
    case kWaitingForLoad:
      m_FrameCountdown = kWaitInterval;
      break;
    case kSaving:
      if (m_pBuffer == nullptr) break;
      // Both sizes start at 0, so nothing is written until DataReadyForSave has cached some data.
      if (m_DataSize == m_LastSavedSize) {
        QV_TRACE("VORO", "Voro::Util::Telemetry: Telemetry Data size [%u] did not change. Skipping file save.", m_DataSize);
        break;
      }
      QV_TRACE("VORO", "Voro::Util::Telemetry: Saving File of size [%u] bytes.", m_BufferSize);
      // The whole cache goes out, whatever the size of the data in it.
      FileManager::GetInstance().SaveFile(0, kProfileFile, m_pBuffer, m_BufferSize, this);
      m_LastSavedSize = m_DataSize;
      break;
    default:
      QV_ASSERT_MSG(false, "Illegal TelemetryStrategyConcrete State.");
      break;
  }
}

void Telemetry::FileOperationCompleted(LockerFile* file) {
  QV_TRACE("VORO", "Voro::Util::Telemetry: File SAVE [%s] completed successfully.\n",
           file != nullptr && file->name != nullptr ? file->name : "NULL");
}

void Telemetry::FileOperationFailed() {
  QV_TRACE("VORO", "Voro::Util::Telemetry: SAVE File operation failed.\n");
  m_FrameCountdown = kSaveInterval;
}

}  // namespace Voro::Util
