/*
 * Formats the SDK's messages into one guarded buffer and passes them to the trace output, a log
 * file and the engine's checks. A message set by DebugSetAssertionMessage waits in that buffer
 * until DebugAssert reports and clears it; DebugPrintText formats, emits and clears in one call.
 * The manager half reads a configuration file into memory at construction, and again on request,
 * and writes lines to a log file that its caller opens and closes.
 */
#include "host/online/debug_strategy_concrete.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "host/framework/host_switches.h"

namespace Voro {
namespace {

constexpr uint32_t kOpenExistingRead = 0x20;
constexpr uint32_t kOpenCreateReadWrite = 7;
// The message comes last in the report, so a long one is cut here by snprintf, while the raised
// check still gets it whole.
constexpr size_t kReportSize = 763;

[[maybe_unused]] const char* KindOf(int severity) {
  switch (severity) {
    case Quib::kSeverityAssertion: return "Assertion";
    case Quib::kSeverityCritical: return "Critical Assertion";
    default: return "Warning Test";
  }
}

}  // namespace

#if defined(ZQ_DEBUG)
const char* const DebugManagerStrategyConcrete::kConfigurationFile = "debugmanager.ini";
#else
const char* const DebugManagerStrategyConcrete::kConfigurationFile = "dmanager.ini";
#endif

DebugStrategyConcrete::DebugStrategyConcrete() {
  m_strAssertionMessage[0] = '\0';
  const uint32_t guard = ASSERTION_GUARD;
  // Copied bytewise because a char array promises no alignment for a 32-bit word.
  memcpy(m_strAssertionMessage + ASSERTION_GUARD_START, &guard, sizeof guard);
#if defined(ZQ_DEBUG)
  // The buffer memory is declared before m_LogFile, so it is destroyed later and outlasts the
  // object that uses it.
  m_LogFile.emplace("vorolog.txt", m_LogMemory, kLogMemorySize);
#endif
}

void DebugStrategyConcrete::CheckGuard() {
  uint32_t guard;
  memcpy(&guard, m_strAssertionMessage + ASSERTION_GUARD_START, sizeof guard);
  if (GetAssertionsEnabled() && guard != ASSERTION_GUARD) {
    QV_ASSERT_MSG((*reinterpret_cast<uint32_t*>(m_strAssertionMessage + ASSERTION_GUARD_START)) == ASSERTION_GUARD,
                  "Debug guard has been overwritten - possible buffer overflow.");
  }
}

void DebugStrategyConcrete::Log(const char* text) {
  if (!m_LogFile) return;
  m_LogFile->Append(text);
  m_LogFile->Append("\n");
}

void DebugStrategyConcrete::DebugSetAssertionMessage(const char* format, ...) {
#if defined(ZQ_DEBUG)
  va_list args;
  va_start(args, format);
  vsnprintf(m_strAssertionMessage, kMessageSize, format, args);
  va_end(args);
  CheckGuard();
  m_strAssertionMessage[kMessageSize - 1] = '\0';
#else
  (void)format;
#endif
}

bool DebugStrategyConcrete::DebugAssert(int severity, const char* expression, const char* file, unsigned line) {
  bool breakAnswer = false;
#if defined(ZQ_DEBUG)
  static char sReport[kReportSize];
  snprintf(sReport, sizeof sReport, "\n%s failed: '%s' failed.\nFile: %s, Line %u\n%s\n\n", KindOf(severity),
           expression != nullptr ? expression : "", file != nullptr ? file : "", line, m_strAssertionMessage);
  QV_TRACE("QUIB", "%s", sReport);
  Log(sReport);
  // Flushed before the check is raised, so the report is already on its way to the file if the
  // program stops there.
  if (m_LogFile) m_LogFile->Flush(true);
  // Warnings end at the log: no engine check is raised and the answer stays false.
  if ((severity == Quib::kSeverityAssertion || severity == Quib::kSeverityCritical) && GetAssertionsEnabled()) {
    const qv::core::debug::AssertRecord record{"false", __FILE__, __func__, __LINE__,
                                               qv::core::debug::kBreakOnFailure};
    breakAnswer = record.Report("%s", m_strAssertionMessage);
  }
  // Cleared so that a later failure without its own message does not repeat this one.
  m_strAssertionMessage[0] = '\0';
#else
  (void)severity, (void)expression, (void)file, (void)line;
#endif
  return breakAnswer;
}

// Uses the assertion buffer too, so a message set but not yet reported is replaced.
void DebugStrategyConcrete::DebugPrintText(const char* format, ...) {
#if defined(ZQ_DEBUG)
  va_list args;
  va_start(args, format);
  vsnprintf(m_strAssertionMessage, kMessageSize, format, args);
  va_end(args);
  CheckGuard();
  m_strAssertionMessage[kMessageSize - 1] = '\0';
  QV_TRACE("QUIB", "%s", m_strAssertionMessage);
  Log(m_strAssertionMessage);
  m_strAssertionMessage[0] = '\0';
#else
  (void)format;
#endif
}

DebugManagerStrategyConcrete::DebugManagerStrategyConcrete() {
  memset(m_strConfiguration, 0, sizeof m_strConfiguration);
  ReadConfigFile(kConfigurationFile);
}

void DebugManagerStrategyConcrete::ReadConfigFile(const char* path) {
  qv::core::filesys::DefaultFileStream stream;
  if (stream.Open(path, kOpenExistingRead) == 0) {
    // At most 4096 bytes are asked for, so the terminator lands at index 4096 at the furthest.
    // After a reload with a shorter file it also hides the rest of the older text; a file that
    // fails to open leaves the old text in place.
    const uint64_t read = stream.Read(m_strConfiguration, kConfigurationSize);
    m_strConfiguration[read] = '\0';
    stream.Close();
  } else if (GetAssertionsEnabled()) {
    QV_FAIL_MSG("DebugManagerStrategyConcrete::ReadConfigFile - Failed to open config file [%s]", path);
  }
}

bool DebugManagerStrategyConcrete::OpenLogFile(const char* path) {
  if (m_LogStream.Open(path, kOpenCreateReadWrite) == 0) {
    m_bLogOpen = 1;
    return true;
  }
  if (GetAssertionsEnabled())
    QV_FAIL_MSG("DebugManagerStrategyConcrete::OpenLogFile - failed to open file [%s] for writing", path);
  return false;
}

void DebugManagerStrategyConcrete::CloseLogFile() {
  if (m_bLogOpen) {
    m_LogStream.Close();
    m_bLogOpen = 0;
  }
}

void DebugManagerStrategyConcrete::WriteLogLine(const char* text) {
  // Null text still produces an empty line.
  if (text != nullptr) m_LogStream.Write(text, static_cast<unsigned>(strlen(text)));
  const char newline = '\n';
  m_LogStream.Write(&newline, 1);
}

const char* DebugManagerStrategyConcrete::GetConfiguration(int reload) {
  // Only the value 1 reloads; the returned pointer is the object's own buffer, whose text a reload
  // replaces.
  if (reload == 1) ReadConfigFile(kConfigurationFile);
  return m_strConfiguration;
}

}  // namespace Voro
