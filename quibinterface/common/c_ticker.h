// CTicker: hands the news ticker's messages to the scripts, oldest first,
// each as its coloured sections. The ticker owns the message list; the
// service keeps the list the ticker last told it about. Game's thread only.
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

    // TickerObserver: only the kept list changes; the scripts poll.
    void MessageReceived(Quib::List<Quib::TickerMessage>* messages) override { m_pMessages = messages; }

    bool IsInitialized() const { return m_bInitialized; }

  private:
    Quib::List<Quib::TickerMessage>* m_pMessages = nullptr;  // the ticker's
    bool m_bInitialized = false;
};
