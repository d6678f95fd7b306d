// Texts that came from the lobby server (personas, game hosts, chat lines,
// board cells) as the screens show them. Nothing trusts such a text to be
// well-formed: each byte that is not part of valid UTF-8 (a stray
// continuation, a cut, overlong or surrogate sequence, a code point past
// U+10FFFF) becomes U+FFFD, and so does each control character (C0, DEL,
// C1), which would break or cut its row; every other byte stays as it came.
#pragma once

#include "kiv/script/string/vy_string.h"

#include <cstdint>

// The shown form of `text` (null gives ""). A text that needs no change
// comes back as it is; one whose shown form would pass the string's
// maximum is refused whole (the empty text, one report), never cut.
VyStringC ShownText(const char* text);
// The same into `out` (`size` bytes, terminated, never half a character),
// for a path without runtime strings; answers the whole shown form's length,
// as snprintf does.
int32_t ShownTextCopy(const char* text, char* out, int32_t size);
