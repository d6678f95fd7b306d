// Bounded formatting and case-insensitive search on byte strings.
// Formatting goes through the platform's vsnprintf for now.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats at most `count` characters (terminator included) and always
// terminates the buffer. Returns the formatted length, or a negative value
// when the text was cut or `count` is 0 (reported).
int qvSafeVsnprintf(char* buffer, size_t count, const char* format, va_list arguments);
int qvSafeSnprintf(char* buffer, size_t count, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same into a buffer of 1024 characters; returns the buffer.
char* qvSafeSprintf1024(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into one process-wide 1024-character buffer, overwritten by every
// call; for one thread only.
const char* qvFormatStatic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// First position of `pattern` in `text`, ASCII letters compared without case;
// null when absent, when the pattern is empty or longer than the text.
const char* qvStrIStr(const char* text, const char* pattern);
// "a" to "z" become "A" to "Z"; every other byte is unchanged.
int qvToUpperAscii(int c);
