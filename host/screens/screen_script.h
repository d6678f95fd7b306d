// What every screen adaptor shares: reading a script method's arguments,
// making the values it answers with, sending events to script functions,
// the host's own assertion (on only while the developer switch is on, and
// only in the debug configuration) and the adaptors' diagnostic lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/debug/assert.h"
#include "host/framework/host_switches.h"

class KivValue;
class KivObject;

namespace Voro {

inline constexpr const char kMissingParameter[] = "Expected parameter is missing.";

#if defined(ZQ_DEBUG)
#define VORO_ASSERT_MSG(expr, ...)                                   \
  do {                                                               \
    if (::Voro::GetAssertionsEnabled()) QV_ASSERT_MSG(expr, __VA_ARGS__); \
  } while (0)
#else
#define VORO_ASSERT_MSG(expr, ...) ((void)sizeof(!(expr)))
#endif

// Argument `index` of a method called with `count` arguments, or null when
// missing or undefined; a missing one raises the host assertion with
// `missing` (null: no assertion).
KivValue* ScreenParam(int32_t count, int32_t index, const char* missing = kMissingParameter);
// The argument's text cut to the buffer; empty when missing.
const char* ScreenParamText(int32_t count, int32_t index, char* buffer, size_t size,
                            const char* missing = kMissingParameter);
// A float or an integer argument as an integer (a float is truncated);
// false for any other kind.
bool ScreenNumber(KivValue* value, int32_t* out);

KivValue* ScreenString(const char* text);
KivValue* ScreenInteger(int32_t value);
KivValue* ScreenFloat(float value);
KivValue* ScreenBoolean(bool value);
KivValue* ScreenUndefined();
KivObject* ScreenObject();
// Sets the named member of a new object.
void ScreenSet(KivObject* object, const char* name, KivValue* value);
KivValue* ScreenArray(int32_t count, KivValue* const* values);

// Calls the script function `function` on the object at `path` with
// `count` texts. Tests replace the route to record the calls.
void SendScreenEvent(const char* path, const char* function, int32_t count, ...);
// The same, with the function's answer as text in `result` (cut to `size`).
void CallScreenFunction(const char* path, const char* function, char* result, int32_t size, int32_t count, ...);
using ScreenEventRoute = void (*)(const char* path, const char* function, char* result, int32_t size, int32_t count,
                                  const char* const* texts);
void SetScreenEventRoute(ScreenEventRoute route);
ScreenEventRoute GetScreenEventRoute();

// An adaptor's diagnostic line: debug configuration only.
void ScreenPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Splits a game list ("id;name;id;name;") into pairs: separators in a run
// count as one; an identifier without a name comes with an empty name.
// Calls `entry` once per pair until it answers false.
template <typename Entry>
void SplitGameList(char* text, Entry entry);

}  // namespace Voro

#include "host/screens/screen_script_inl.h"

namespace Voro {

inline constexpr uint32_t kGameListSize = 1024;

// A game list as an array of {idKey, nameKey} objects, at most `capacity`
// entries; the identifier as text, or as a number when `numericId`.
// `text` is terminated at its last byte first.
KivValue* ScreenGameList(char (&text)[kGameListSize], const char* idKey, const char* nameKey, bool numericId,
                         int32_t capacity);
// Entries 0 to count-1 of a host name list as {idKey: index, nameKey: name}.
// `name` fills a 64-character buffer for one index.
KivValue* ScreenIndexedList(int32_t count, int32_t capacity, const char* idKey, const char* nameKey,
                            char* (*name)(int32_t index, char* buffer, int32_t size));

}  // namespace Voro
