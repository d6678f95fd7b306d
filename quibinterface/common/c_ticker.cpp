// The ticker service: the scripts poll for the oldest message and take it.
#include "quibinterface/common/c_ticker.h"

#include "quib/core/facade/facade.h"
#include "quib/core/state/quib_state.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

Ticker* AvailableTicker() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsTickerAvailable()) return nullptr;
    return static_cast<Ticker*>(facade->GetTicker());
}

}  // namespace

CTicker::~CTicker() { Terminate(); }

void CTicker::Initialize() {
    if (m_bInitialized) return;
    Ticker* ticker = AvailableTicker();
    if (ticker == nullptr) return;
    ticker->AddObserver(this);
    m_bInitialized = true;
}

void CTicker::Terminate() {
    if (!m_bInitialized) return;
    if (Ticker* ticker = AvailableTicker()) ticker->RemoveObserver(this);
    m_bInitialized = false;
}

bool CTicker::IsMessageAvailable() {
    Ticker* ticker = m_bInitialized ? AvailableTicker() : nullptr;
    List<TickerMessage>* messages = ticker != nullptr ? ticker->GetMessages() : nullptr;
    return messages != nullptr && messages->GetNumberOfElements() > 0;
}

void CTicker::GetLatestMessage(ISetDataCollectionVector* out) {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || facade->GetQuibState() <= QUIB_STATE_UNSUSPENDING || out == nullptr) return;
    Ticker* ticker = AvailableTicker();
    if (ticker == nullptr) return;
    List<TickerMessage>* messages = ticker->GetMessages();
    if (messages == nullptr || messages->GetNumberOfElements() == 0) return;
    RefPtr<TickerMessage> message = messages->GetElementAt(0);
    List<TickerMessageSection>* sections = message->GetSections();
    const int32_t count = sections != nullptr ? static_cast<int32_t>(sections->GetNumberOfElements()) : 0;
    out->SetNumEntries(count);
    for (int32_t i = 0; i < count; ++i) {
        TickerMessageSection* section = sections->GetElementAt(static_cast<uint32_t>(i));
        const QuibColour* colour = section->GetColour();
        out->SetUTF8String(i, "msgText", section->GetText());
        out->SetInt32(i, "msgColor", colour != nullptr ? static_cast<int32_t>(colour->GetValue()) : 0);
    }
    ticker->RemoveMessage(message);
}
