// What the net radio asks of the host: memory for a download while its
// player is idle, and playing a downloaded file or an open stream. The host
// feeds both into its soundtrack. It reaches the SDK through the host's
// NetRadioGameFacade, which also fills the net radio's game parameters.
#pragma once

#include <cstdint>

namespace Quib {

class MemoryStrategy;
class Stream;
struct NetRadioGameParameters;

// The description of one item; the host localizes the three texts.
struct NetRadioMediaInfo {
    const char* pTitle = "";
    const char* pArtist = "";
    const char* pAlbum = "";
};

class NetRadioStrategy {
  public:
    // Null while the host's player plays; otherwise the player is stopped
    // and the next download goes into the memory returned.
    virtual MemoryStrategy* GetDownloadMemory() = 0;
    virtual bool IsReadyForDownload() = 0;
    // The data stays valid until the next download starts or the module
    // cleans up. `firstItem` is 1 for the first item of a module's life.
    virtual void PlayDownloadedData(const void* data, uint32_t size, const NetRadioMediaInfo& info,
                                    int32_t firstItem) = 0;
    virtual void PlayStream(Stream* stream, const NetRadioMediaInfo& info, int32_t firstItem) = 0;
    virtual void Stop() = 0;
    // Appended with '_' to the suffixed configuration keys; empty for none.
    virtual const char* GetConfigurationSuffix() = 0;
    virtual ~NetRadioStrategy() = default;
};

// The host's net radio side. Constructing it registers it as the one
// instance the SDK reaches; destroying it takes it away again.
class NetRadioGameFacade {
  public:
    static NetRadioGameFacade* GetInstance();
    virtual void FillNetRadioGameParameters(NetRadioGameParameters& parameters) = 0;
    // Never null.
    virtual NetRadioStrategy* GetNetRadioStrategy() = 0;

  protected:
    NetRadioGameFacade();
    virtual ~NetRadioGameFacade();
};

}  // namespace Quib
