// CTicker: hands the news ticker's messages to the scripts, oldest first,
// each as its coloured sections. The ticker owns the message list and goes
// with its module group when the SDK signs out (a lost lobby link, say),
// while the service lives on beside the scripts: it keeps no pointer into
// the ticker and reads the list of the one that is there at each call.
// Game's thread only.
#pragma once

#include "quib/content/ticker/ticker.h"
#include "quibinterface/common/adaptors/i_ticker.h"

class CTicker final : public ITicker, public Quib::TickerObserver {
  public:
    CTicker() = default;
    ~CTicker() override;

    // ITicker
    void Initialize() override;
    bool IsMessageAvailable() override;
    void GetLatestMessage(ISetDataCollectionVector* out) override;
    void Terminate() override;

    // TickerObserver: nothing to do; the scripts poll.
    void MessageReceived(Quib::List<Quib::TickerMessage>*) override {}

    bool IsInitialized() const { return m_bInitialized; }

  private:
    bool m_bInitialized = false;
};
