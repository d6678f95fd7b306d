// The ad manager's diagnostics through the host's debug interface, which is
// class-wide: prints, assertions (message first) and warnings. Nothing is
// printed while no interface is set.
#pragma once

#include "admanager/admanager_types.h"

namespace AdManager {

void SetDebugInterface(AdManagerDebugInterface* debug);
AdManagerDebugInterface* GetDebugInterface();

void AdPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Level 1 assertion, or level 0 for a warning.
void AdReport(int level, const char* expression, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

inline constexpr const char kNullObjectMessage[] = "pObject should not be NULL";

}  // namespace AdManager

#define AD_ASSERT(cond, ...) \
    ((cond) ? true : (::AdManager::AdReport(1, #cond, __FILE__, __LINE__, __VA_ARGS__), false))
#define AD_ASSERT_AS(cond, text, ...) \
    ((cond) ? true : (::AdManager::AdReport(1, text, __FILE__, __LINE__, __VA_ARGS__), false))
#define AD_FAIL(text, ...) ::AdManager::AdReport(1, text, __FILE__, __LINE__, __VA_ARGS__)
#define AD_WARN(text, ...) ::AdManager::AdReport(0, text, __FILE__, __LINE__, __VA_ARGS__)
