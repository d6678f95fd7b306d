// Inline part of screen_script.h.
#pragma once

#include <cstring>

namespace Voro {

namespace detail {
// The next token of `text` at `*cursor`, terminated in place; null at the end.
inline char* NextGameListToken(char** cursor) {
  char* p = *cursor;
  while (*p == ';') ++p;
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  char* token = p;
  while (*p != '\0' && *p != ';') ++p;
  if (*p == ';') *p++ = '\0';
  *cursor = p;
  return token;
}
}  // namespace detail

template <typename Entry>
void SplitGameList(char* text, Entry entry) {
  char* cursor = text;
  for (;;) {
    char* id = detail::NextGameListToken(&cursor);
    if (id == nullptr) return;
    char* name = detail::NextGameListToken(&cursor);
    if (!entry(id, name != nullptr ? name : "")) return;
  }
}

}  // namespace Voro
