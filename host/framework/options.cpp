/*
 * Reads typed values from one tag-field text. Each reader finds its key through Field, which takes
 * the text from GetText: the test text if one is set, else a heap copy of the file. Numbers and
 * switches are copied to a local buffer and parsed there. The shared pointers have no lock, so a
 * first read and Release must not overlap on two threads.
 */
#include "host/framework/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/random/random_generator.h"
#include "engine/filesys/file_stream.h"
#include "pellnet/tagfield.h"
#include "platform/debug/debug_output.h"
#include "platform/process/process_paths.h"

namespace Voro {
namespace {

constexpr const char* kFileName = "voro.ini";
constexpr size_t kPathSize = 4096;

// Null means not loaded yet; Release returns to that state, so a later read loads the file again.
char* gText = nullptr;
// Borrowed, not copied: the caller's text must outlive its use here.
const char* gTestText = nullptr;

const char* Field(const char* key) { return TagFieldFind(Options::GetText(), key); }

// A value of the file that does not read as its key's kind is said once a
// read, with what stands instead: the file is a person's, and a typo must
// not pass as the default in silence. The value shows clean: each byte
// outside printable ASCII as '?'.
void SayUnreadable(const char* key, const char* value, const char* kind, const char* instead) {
  char clean[64];
  size_t n = 0;
  for (; value[n] != '\0' && n + 1 < sizeof clean; ++n)
    clean[n] = value[n] >= 0x20 && value[n] < 0x7F ? value[n] : '?';
  // Up to 63 characters are shown; value[n] is then still non-zero for a longer value, which adds
  // the "...".
  clean[n] = '\0';
  char line[256];
  snprintf(line, sizeof line, "options: %s: %s=%s%s is %s; %s\n", kFileName, key, clean, value[n] ? "..." : "", kind,
           instead);
  platform::DebugOutput(line);
}

// A sign or a decimal point fails too, so "-5" and "12.5" are no percentages.
bool AllDigits(const char* text) {
  if (*text == '\0') return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

}  // namespace

void Options::Load(char* buffer) {
  // Cleared first, so that every early return below leaves an empty text.
  memset(buffer, 0, kTextSize);
  // The directory of the executable, whatever its length.
  char path[kPathSize];
  if (!platform::GetExecutablePath(path, sizeof path)) return;
  char* slash = strrchr(path, '/');
  // Keeps the slash: for "/opt/game/bin" it is at index 9, directory is 10, and the file name
  // overwrites "bin".
  const size_t directory = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  if (directory + strlen(kFileName) + 1 > sizeof path) return;
  strcpy(path + directory, kFileName);
  qv::core::filesys::DefaultFileStream stream;
  if (stream.Open(path, 0) != 0) return;
  // One byte is held back for the terminator; anything further in a longer file is not seen.
  const uint64_t read = stream.Read(buffer, kTextSize - 1);
  buffer[read] = '\0';
  stream.Close();
}

const char* Options::GetText() {
  if (gTestText != nullptr) return gTestText;
  if (gText == nullptr) {
    gText = static_cast<char*>(malloc(kTextSize));
    // gText stays null here, so the next call tries again; a missing file leaves a non-null empty
    // text and is not looked for again.
    if (gText == nullptr) return "";
    Load(gText);
  }
  return gText;
}

// Pointers obtained earlier from GetText dangle after this; a test text stays in force.
void Options::Release() {
  free(gText);
  gText = nullptr;
}

void Options::SetTextForTesting(const char* text) { gTestText = text; }

void Options::ReadText(const char* key, char* buffer, uint32_t size, const char* defaultValue) {
  if (buffer == nullptr || size == 0) return;
  const char* field = Field(key);
  if (field == nullptr) {
    snprintf(buffer, size, "%s", defaultValue != nullptr ? defaultValue : "");
    return;
  }
  TagFieldGetString(field, buffer, static_cast<int32_t>(size), defaultValue);
}

int32_t Options::ReadNumber(const char* key, int32_t defaultValue, int32_t low, int32_t high) {
  const char* field = Field(key);
  if (field == nullptr) return defaultValue;
  // As large as the file's whole text, so a long value is not cut into a shorter number that would
  // pass.
  char value[kTextSize];
  TagFieldGetString(field, value, sizeof value, "");
  // strtol sets errno on overflow but never clears it, so an old error would reject a good number.
  errno = 0;
  char* end = nullptr;
  const long number = strtol(value, &end, 10);
  // An empty value fails on end, "80x" on the leftover x, and 70000 with a high of 65535 on the
  // range. The default itself is not range-checked.
  if (end != value && *end == '\0' && errno == 0 && number >= low && number <= high) return int32_t(number);
  char kind[96], instead[64];
  snprintf(kind, sizeof kind, "not a whole number from %d to %d", int(low), int(high));
  snprintf(instead, sizeof instead, "the default %d stands", int(defaultValue));
  SayUnreadable(key, value, kind, instead);
  return defaultValue;
}

bool Options::ReadSwitch(const char* key, bool defaultValue) {
  const char* field = Field(key);
  if (field == nullptr) return defaultValue;
  char value[kSwitchSize];
  TagFieldGetString(field, value, sizeof value, "");
  if (!strcasecmp(value, "1") || !strcasecmp(value, "true") || !strcasecmp(value, "yes")) return true;
  if (!strcasecmp(value, "0") || !strcasecmp(value, "false") || !strcasecmp(value, "no")) return false;
  // An empty value lands here too and is reported, unlike in ReadStartupSwitch.
  SayUnreadable(key, value, "none of 1, true, yes, 0, false, no",
                defaultValue ? "the default (true) stands" : "the default (false) stands");
  return defaultValue;
}

bool Options::ReadStartupSwitch(const char* name, bool defaultValue) {
  char key[64];
  snprintf(key, sizeof key, "Startup_%s", name);
  const char* field = Field(key);
  if (field == nullptr) return defaultValue;
  char value[kSwitchSize];
  TagFieldGetString(field, value, sizeof value, "");
  if (value[0] == '\0') return defaultValue;
  if (!strcasecmp(value, "true")) return true;
  if (!strcasecmp(value, "false")) return false;
  if (!strcasecmp(value, "random")) return (qv::GetGlobalRandom32() & 1) != 0;
  // Digits are a percentage here, so "1" means one start in a hundred, not true as in ReadSwitch.
  if (AllDigits(value)) {
    const float percentage = static_cast<float>(atoi(value));
    // Scales 32 random bits to 0..100: 1073741824 gives 25, which "25" still accepts. "100"
    // accepts every roll. Each call rolls anew, so two calls may differ.
    const float roll = static_cast<float>(qv::GetGlobalRandom32()) * 100.0f / 4294967296.0f;
    return roll <= percentage;
  }
  SayUnreadable(key, value, "none of true, false, random or a percentage",
                defaultValue ? "the default (true) stands" : "the default (false) stands");
  return defaultValue;
}

}  // namespace Voro
