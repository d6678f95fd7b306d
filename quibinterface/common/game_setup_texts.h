// The texts the game setup service takes from outside: the user records
// that the scripts store ("name=value|key=value|..."), and the peers'
// messages, whose payload arrives with a length and need not be terminated.
#pragma once

#include <cstdint>

namespace GameSetupTexts {

// Splits the next "key=value" off `cursor`, which it changes in place and
// advances; a pair without an equals sign has the empty value. False at the
// end of the text.
bool NextPair(char*& cursor, const char*& key, const char*& value);

// "sender|local|index|" followed by the payload: at most `length` bytes,
// ending early at a zero byte; all of it cut to `size` - 1 characters and
// always terminated.
void FormatPeerMessage(const char* sender, bool local, int32_t index, const char* text, uint32_t length, char* out,
                       uint32_t size);

}  // namespace GameSetupTexts
