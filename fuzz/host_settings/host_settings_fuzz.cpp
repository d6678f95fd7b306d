// The host reads two kinds of outside text: its options file "voro.ini" and
// the game parameters a lobby hands its lobby strategy (with a nested
// "PARAMS" dictionary). The first byte picks which; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/framework/options.h"
#include "host/online/host_strategies.h"
#include "quib/core/dictionary/dictionary_concrete.h"

namespace {

void ReadOptions(const char* text) {
  Voro::Options::SetTextForTesting(text);
  char buffer[64];
  Voro::Options::ReadText("ServerAddress", buffer, sizeof buffer, "default");
  if (strlen(buffer) >= sizeof buffer) abort();
  Voro::Options::ReadNumber("ServerPort", 30440);
  Voro::Options::ReadSwitch("Asserts", true);
  Voro::Options::ReadStartupSwitch("SoundTrack", true);
  Voro::Options::ReadStartupSwitch("NetRadioStreaming", false);
  Voro::Options::SetTextForTesting(nullptr);
}

void ReadGameParameters(const char* text, size_t length) {
  // The lobby strategy may add one flag: room for it behind the text.
  std::vector<char> buffer(length + 64, '\0');
  memcpy(buffer.data(), text, length);
  Quib::DictionaryConcrete parameters(buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr);
  Voro::LobbyStrategyConcrete().SetCustomCreateGameParams(&parameters);
  if (buffer.back() != '\0') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  if (data[0] & 1)
    ReadOptions(text.data());
  else
    ReadGameParameters(text.data(), strlen(text.data()));
  return 0;
}
