// The host's sinks for the SDK's diagnostics. The debug strategy shows every
// SDK check and print on the trace output, appends it to "vorolog.txt" and
// raises real assertions as engine checks; the debug manager strategy hands
// the SDK's debug manager its configuration file and a log file. The release
// configuration keeps both objects but formats, prints and logs nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/filesys/file_stream.h"
#include "host/framework/file_buffer.h"
#include "quib/core/base/debug_manager_strategy.h"
#include "quib/core/base/debug_strategy.h"

namespace Voro {

class DebugStrategyConcrete : public Quib::DebugStrategy {
 public:
  static constexpr uint32_t kMessageSize = 764;  // the last character is always NUL
  static constexpr uint32_t ASSERTION_GUARD = 0x67757264;
  static constexpr uint32_t ASSERTION_GUARD_START = kMessageSize;
  static constexpr uint32_t kLogMemorySize = 0x8000;

  DebugStrategyConcrete();

  bool DebugAssert(int severity, const char* expression, const char* file, unsigned line) override;
  void DebugSetAssertionMessage(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void DebugPrintText(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  const char* GetMessage() const { return m_strAssertionMessage; }

 private:
  void CheckGuard();
  void Log(const char* text);

  // The guard word sits right behind the message, in the same array, so an
  // overrun of the message lands on it.
  char m_strAssertionMessage[kMessageSize + sizeof(uint32_t)];
  char m_LogMemory[kLogMemorySize];
  std::optional<FileBuffer> m_LogFile;  // none in the release configuration
};

class DebugManagerStrategyConcrete : public Quib::DebugManagerStrategy {
 public:
  static constexpr uint32_t kConfigurationSize = 4096;
  static const char* const kConfigurationFile;

  DebugManagerStrategyConcrete();

  bool OpenLogFile(const char* path) override;
  void CloseLogFile() override;
  void WriteLogLine(const char* text) override;
  const char* GetConfiguration(int reload) override;

 private:
  void ReadConfigFile(const char* path);

  int32_t m_bLogOpen = 0;
  qv::core::filesys::DefaultFileStream m_LogStream;
  // One byte more than the file may fill, so the text is always terminated.
  char m_strConfiguration[kConfigurationSize + 1];
};

}  // namespace Voro
