/*
 * Turns script arguments into host values and host values into script values, and carries calls
 * the other way, from the host to script functions. Both senders gather their variable arguments
 * into an array of three texts and pass through one replaceable route, by default the main movie's
 * target. The list builders at the end make arrays of two-member objects, from a game text or a
 * naming callback, cut to a capacity.
 */
#include "host/screens/screen_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "host/framework/app/screen_framework.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kivaux/core/animation_target.h"
#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

constexpr int32_t kMaxEventTexts = 3;

// Through the main movie's target, which makes itself the runtime's current
// one for the call: screens call from the host's frame handlers too (a field
// that ends its match), outside the movie's tick, where no target is current
// and a path from _level0 would reach nothing.
void RuntimeRoute(const char* path, const char* function, char* result, int32_t size, int32_t count,
                  const char* const* texts) {
  Vy::kivaux::runtime::IAnimationTarget* target = GetMainAnimationTarget();
  if (target == nullptr) {
    // Route has already emptied the result, but a caller that got this function from
    // GetScreenEventRoute may not have.
    if (result != nullptr && size > 0) result[0] = '\0';
    return;
  }
  // The target takes its texts as variable arguments, which an array cannot be spread into, so
  // each count has its own call. Route passes on at most 3.
  switch (count) {
    case 0: target->CallFunctionWithStrings(function, result, size, path, 0); break;
    case 1: target->CallFunctionWithStrings(function, result, size, path, 1, texts[0]); break;
    case 2: target->CallFunctionWithStrings(function, result, size, path, 2, texts[0], texts[1]); break;
    default: target->CallFunctionWithStrings(function, result, size, path, 3, texts[0], texts[1], texts[2]); break;
  }
}

ScreenEventRoute gRoute = RuntimeRoute;

void Route(const char* path, const char* function, char* result, int32_t size, int32_t count, va_list arguments) {
  const char* texts[kMaxEventTexts] = {};
  // Texts past the third are dropped: a call with five sends the first three.
  if (count > 3) count = 3;
  for (int32_t i = 0; i < count; ++i) texts[i] = va_arg(arguments, const char*);
  if (result != nullptr && size > 0) result[0] = '\0';
  gRoute(path, function, result, size, count, texts);
}


}  // namespace

KivValue* ScreenParam(int32_t count, int32_t index, const char* missing) {
  // The count is checked first, so GetParam is not asked for an argument the script did not pass.
  KivValue* value = index < count ? KivExtObject::GetParam(index) : nullptr;
  if (missing != nullptr) VORO_ASSERT_MSG(value != nullptr, "%s", missing);
  return value;
}

const char* ScreenParamText(int32_t count, int32_t index, char* buffer, size_t size, const char* missing) {
  // A zero size leaves no room for a terminator, and size - 1 below would wrap around.
  if (size == 0) return buffer;
  buffer[0] = '\0';
  if (KivValue* value = ScreenParam(count, index, missing)) value->toString(buffer, size);
  buffer[size - 1] = '\0';
  return buffer;
}

bool ScreenNumber(KivValue* value, int32_t* out) {
  if (value == nullptr) return false;
  if (value->isInteger()) {
    *out = value->toInteger();
    return true;
  }
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (value->isFloat()) {
    *out = static_cast<int32_t>(value->toFloat());
    return true;
  }
  return false;
}

KivValue* ScreenString(const char* text) { return KivValueFactory::CreateString(text != nullptr ? text : ""); }
KivValue* ScreenInteger(int32_t value) { return KivValueFactory::CreateInteger(value); }
KivValue* ScreenFloat(float value) { return KivValueFactory::CreateFloat(value); }
KivValue* ScreenBoolean(bool value) { return KivValueFactory::CreateBoolean(value); }
KivValue* ScreenUndefined() { return KivValueFactory::GetUndefined(); }
KivObject* ScreenObject() { return KivExtObject::CreateNewKivObject(); }

void ScreenSet(KivObject* object, const char* name, KivValue* value) {
  // A null object or value is skipped, so the list builders can pass on what they made without
  // checking it.
  if (object != nullptr && value != nullptr) object->Set(VyStringC(name), value);
}

KivValue* ScreenArray(int32_t count, KivValue* const* values) { return KivValueFactory::CreateArray(count, values); }

void SendScreenEvent(const char* path, const char* function, int32_t count, ...) {
  va_list arguments;
  va_start(arguments, count);
  Route(path, function, nullptr, 0, count, arguments);
  va_end(arguments);
}

void CallScreenFunction(const char* path, const char* function, char* result, int32_t size, int32_t count, ...) {
  va_list arguments;
  va_start(arguments, count);
  Route(path, function, result, size, count, arguments);
  va_end(arguments);
}

// Null restores the runtime route, so gRoute is never null and Route can call it unchecked.
void SetScreenEventRoute(ScreenEventRoute route) { gRoute = route != nullptr ? route : RuntimeRoute; }

ScreenEventRoute GetScreenEventRoute() { return gRoute; }

void ScreenPrint(const char* format, ...) {
#if defined(ZQ_DEBUG)
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // The finished text, cut to 1023 characters, goes out through "%s" so that percent signs in it
  // are not read as formats again.
  QV_PRINT(nullptr, "%s", text);
#else
  (void)format;
#endif
}

}  // namespace Voro

namespace Voro {

KivValue* ScreenGameList(char (&text)[kGameListSize], const char* idKey, const char* nameKey, bool numericId,
                         int32_t capacity) {
  text[kGameListSize - 1] = '\0';
  // Even the shortest pair, "a;b;", takes four bytes, so a 1024-byte text holds at most 256 pairs
  // and these 512 slots are enough.
  KivValue* entries[kGameListSize / 2] = {};
  int32_t count = 0;
  if (capacity > static_cast<int32_t>(kGameListSize / 2)) capacity = static_cast<int32_t>(kGameListSize / 2);
  // The split writes terminators into `text`, so the list cannot be read a second time.
  // "3;Red;9;Blue;" with numeric identifiers gives {3, "Red"} and {9, "Blue"}; with capacity 1 the
  // second call answers false and ends the split.
  SplitGameList(text, [&](const char* id, const char* name) {
    if (count >= capacity) return false;
    KivObject* entry = ScreenObject();
    ScreenSet(entry, idKey, numericId ? ScreenInteger(static_cast<int32_t>(atoi(id))) : ScreenString(id));
    ScreenSet(entry, nameKey, ScreenString(name));
    entries[count++] = entry;
    return true;
  });
  return ScreenArray(count, entries);
}

KivValue* ScreenIndexedList(int32_t count, int32_t capacity, const char* idKey, const char* nameKey,
                            char* (*name)(int32_t index, char* buffer, int32_t size)) {
  constexpr int32_t kMaxEntries = 64;
  constexpr int32_t kNameSize = 64;
  KivValue* entries[kMaxEntries] = {};
  // A count of 100 with capacity 80 gives 64 entries; a negative count or capacity gives an empty
  // array.
  if (capacity > kMaxEntries) capacity = kMaxEntries;
  if (count > capacity) count = capacity;
  if (count < 0) count = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Zeroed for each entry, so a callback that writes nothing leaves an empty name. Its return
    // value is not used.
    char text[kNameSize] = {};
    name(i, text, kNameSize);
    text[kNameSize - 1] = '\0';
    KivObject* entry = ScreenObject();
    ScreenSet(entry, idKey, ScreenInteger(i));
    ScreenSet(entry, nameKey, ScreenString(text));
    entries[i] = entry;
  }
  return ScreenArray(count, entries);
}

}  // namespace Voro
