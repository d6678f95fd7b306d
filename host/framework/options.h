// The optional options file "voro.ini" beside the game's executable: a
// tag-field text of server settings, product identifiers, feature switches
// and start-up overrides. It is read once, on first use, and kept until
// Release; a missing file is an empty text, so every key takes its default.
#pragma once

#include <climits>
#include <cstdint>

namespace Voro {

class Options {
 public:
  static constexpr uint32_t kTextSize = 4096;  // at most 4,095 characters
  static constexpr uint32_t kSwitchSize = 16;

  // Fills `buffer` (kTextSize bytes) from the file; an empty text when absent.
  static void Load(char* buffer);
  // The text, loaded on first use.
  static const char* GetText();
  // Forgets the text (the application object does this at its end).
  static void Release();
  // Uses `text` in place of the file from now on (null: read the file again).
  static void SetTextForTesting(const char* text);

  // The value cut to size - 1 characters, else the default.
  static void ReadText(const char* key, char* buffer, uint32_t size, const char* defaultValue);
  // Reading a value that is none of its kind (for a number: a whole
  // decimal number within [low, high]) gives the default and says so in a
  // line ("options: voro.ini: ServerPort=abc is not a whole number ...").
  static int32_t ReadNumber(const char* key, int32_t defaultValue, int32_t low = INT32_MIN,
                            int32_t high = INT32_MAX);
  // "1", "true", "yes" and "0", "false", "no" in any case; else the default.
  static bool ReadSwitch(const char* key, bool defaultValue);
  // The key "Startup_<name>": "true", "false", "random" (one random bit) or a
  // percentage of starts that answer true; else the default (an empty value
  // is the default, in silence).
  static bool ReadStartupSwitch(const char* name, bool defaultValue);
};

}  // namespace Voro
