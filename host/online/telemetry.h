// The host's keeper of the SDK's telemetry data: it caches the logger's data
// whenever the SDK says it is ready and, every 7,200 frames, saves the whole
// cache to the locker file "Profile" when the data size has changed. A
// process handler of the application, driven once per frame; game's thread.
#pragma once

#include <cstdint>

#include "host/framework/file_manager.h"
#include "host/framework/process_manager.h"

namespace Voro::Util {

class Telemetry : public ProcessHandler, public FileOperationCallback {
 public:
  enum State : int32_t {
    kWaitingForQuib = 0,
    kWaitingForLogin = 1,
    kWaitingForFileList = 2,  // only waits: nothing enters it
    kWaitingForLoad = 3,      // only waits: nothing enters it
    kSaving = 4,
  };
  static constexpr uint32_t kSaveInterval = 7200;
  static constexpr uint32_t kWaitInterval = 300;

  // Creates the instance, which joins `handlers`, when there is none.
  static Telemetry* Create(ProcessManager& handlers);
  static void Destroy();
  static Telemetry* GetInstance();

  // Copies the logger's data into the cache; answers the size now cached.
  uint32_t DataReadyForSave();
  void Process() override;

  void FileOperationCompleted(LockerFile* file) override;
  void FileOperationFailed() override;

  int32_t GetState() const { return m_State; }
  uint32_t GetCountdown() const { return m_FrameCountdown; }
  uint32_t GetBufferSize() const { return m_BufferSize; }

 private:
  explicit Telemetry(ProcessManager& handlers);
  ~Telemetry() override;

  ProcessManager& m_Handlers;
  int32_t m_State = kWaitingForQuib;
  uint32_t m_FrameCountdown = 0;
  uint8_t* m_pBuffer = nullptr;
  uint32_t m_BufferSize = 0;
  uint32_t m_LastSavedSize = 0;
  uint32_t m_DataSize = 0;
  uint32_t m_LoginSlotIndex = 0;
};

}  // namespace Voro::Util
