/*
 * Wraps the base allocator's calls: each allocation goes to the base first, a failure is reported,
 * asserted and returned as null, and a success is filled with the pattern. Free runs the other way
 * round, filling before the base takes the block back.
 */
#include "host/framework/voro_debug_allocator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "quib/core/base/debug_strategy.h"
#include "quib/core/base/game_facade.h"

namespace Voro {
namespace {

// Declared apart to carry the attribute, which has the compiler check the arguments against the
// format.
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ReportFailure(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Passed as an argument of "%s", so that a percent sign within a name or path is not read as a
  // format.
  if (Quib::DebugStrategy* sink = Quib::GetDebugStrategy()) sink->DebugPrintText("%s", text);
  else QV_TRACE("Voro", "%s", text);
}

// Names and files may be null, which "%s" must not be given.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

void FillPattern(unsigned char* data, size_t size) {
  const uint32_t pattern = VoroDebugAllocator::kFillPattern;
  size_t i = 0;
  // Copies whole words while they fit, with memcpy so that data needs no alignment. For 10 bytes
  // it writes at 0 and 4, and the two left over are set bytewise below.
  for (; i + sizeof pattern <= size; i += sizeof pattern) memcpy(data + i, &pattern, sizeof pattern);
  if (i < size) memset(data + i, 0xCD, size - i);
}

}  // namespace

// Covers the usable size, which can exceed the size asked for, so an overrun into the slack reads
// the pattern too.
void VoroDebugAllocator::FillUsable(void* data) { FillPattern(static_cast<unsigned char*>(data), GetUsableSize(data)); }

void* VoroDebugAllocator::MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                                      const char* file, int line) {
  void* pData = GeneralAllocatorDebug::MallocDebug(size, flags, debugFlags, name, file, line);
  if (pData == nullptr) {
    ReportFailure("VoroDebugAllocator::MallocDebug: !!!!! Could not allocate [%u bytes] for [%s][%s][%d] !!!!!",
                  static_cast<unsigned>(size), OrEmpty(name), OrEmpty(file), line);
    QV_ASSERT(pData != NULL);
    return nullptr;
  }
  FillUsable(pData);
  return pData;
}

void* VoroDebugAllocator::MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                                             uint32_t debugFlags, const char* name, const char* file, int line) {
  void* pData =
      GeneralAllocatorDebug::MallocAlignedDebug(size, alignment, alignmentOffset, flags, debugFlags, name, file, line);
  if (pData == nullptr) {
    ReportFailure(
        "VoroDebugAllocator::MallocAlignedDebug: !!!!! Could not allocate [%u bytes] for [%s][%s][%d] !!!!!",
        static_cast<unsigned>(size), OrEmpty(name), OrEmpty(file), line);
    QV_ASSERT(pData != NULL);
    return nullptr;
  }
  FillUsable(pData);
  return pData;
}

void* VoroDebugAllocator::CallocDebug(size_t count, size_t size, uint32_t flags, uint32_t debugFlags,
                                      const char* name, const char* file, int line) {
  void* pData = GeneralAllocatorDebug::CallocDebug(count, size, flags, debugFlags, name, file, line);
  if (pData == nullptr) {
    ReportFailure(
        "VoroDebugAllocator::CallocDebug: !!!!! Could not allocate [%u elements x %u bytes] for [%s][%s][%d] !!!!!",
        static_cast<unsigned>(count), static_cast<unsigned>(size), OrEmpty(name), OrEmpty(file), line);
    QV_ASSERT(pData != NULL);
    return nullptr;
  }
  // The requested bytes stay zero, as a cleared allocation promises; only
  // the slack behind them gets the pattern.
  const size_t requested = count * size;
  const size_t usable = GetUsableSize(pData);
  // For 3 elements of 5 bytes in a block of 16 usable bytes, only the byte at offset 15 is filled.
  if (usable > requested) FillPattern(static_cast<unsigned char*>(pData) + requested, usable - requested);
  return pData;
}

void VoroDebugAllocator::Free(void* data) {
  // Must come before the base call, after which the block is no longer ours to write. Null has no
  // size to ask for and skips the fill.
  if (data != nullptr) FillUsable(data);
  GeneralAllocatorDebug::Free(data);
}

}  // namespace Voro
