// The values the host hands the SDK in its client game parameters: server
// settings and product identifiers from "voro.ini" (kept in buffers that live
// as long as the library, so a value read once stays), and fixed values.
#pragma once

#include <cstdint>

namespace Quib {
class CoreGameParametersClient;
}

namespace Voro {

// The lobby server this build talks to unless "voro.ini" names another.
inline constexpr const char* kDefaultServerAddress = "127.0.0.1";
inline constexpr int32_t kDefaultServerPort = 30440;

// Fills the client parameters; every field not named here keeps its default.
void FillHostGameParameters(Quib::CoreGameParametersClient& parameters);

// The ad manager's record (filled by the game facade's slot 16).
struct AdManagerParameters {
  const char* sku;
  const char* skuVersion;
  const char* zoneMap;
  uint32_t count;
  const uint8_t* publicKey;
  uint32_t bufferSize;
  uint8_t flag;
  uint32_t words[2];
};
void FillAdManagerParameters(AdManagerParameters& parameters);

// The product record (the game facade's slot 17).
struct ProductParameters {
  const char* productCode;
  const char* gameName;
  uint32_t numbers[2];
};
void FillProductParameters(ProductParameters& parameters);

}  // namespace Voro
