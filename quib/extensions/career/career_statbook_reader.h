// What the spreadsheet, the dynamic layout and the comparison share: the
// cached statbook they read (kept alive by the manager's cache), one load
// at a time on it (a second load fails at once with code 2), and the
// caller's callback until the load ends. A reader's own completion step
// runs before the caller hears of a success.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/extensions/career/career_callbacks.h"
#include "quib/extensions/career/career_statbook_concrete.h"

namespace Quib {

template <class Self>
class CareerStatbookReader : public Base, private CareerStatbookCallback {
  public:
    explicit CareerStatbookReader(CareerStatbookConcrete* statbook) : m_pStatbook(statbook) {}
    // A running load is cancelled.
    ~CareerStatbookReader() override { CancelLoad(); }

    CareerStatbookConcrete* GetStatbook() const { return m_pStatbook; }
    uint32_t GetNumSlots() { return m_pStatbook != nullptr ? m_pStatbook->GetNumSlots() : 0; }
    void SetCurrentSlot(uint32_t slot) {
        if (m_pStatbook != nullptr) m_pStatbook->SetCurrentSlot(slot);
    }
    uint32_t GetCurrentSlot() { return m_pStatbook != nullptr ? m_pStatbook->GetCurrentSlot() : 0; }
    bool IsLoading() const { return m_pLoad != nullptr; }

  protected:
    using Callback = CareerCallback<Self>;

    // Starts the statbook's single load (all == false) or load-all.
    Operation* StartLoad(const char* user, uint32_t slot, bool all, Callback* callback) {
        if (m_pLoad != nullptr) {
            if (callback != nullptr) callback->CareerLoadFailure(CAREER_FAILURE_BUSY);
            return nullptr;
        }
        if (m_pStatbook == nullptr) {
            if (callback != nullptr) callback->CareerLoadFailure(CAREER_FAILURE_ERROR);
            return nullptr;
        }
        m_pCallback = callback;
        Operation* load = all ? m_pStatbook->LoadAll(this) : m_pStatbook->Load(user, slot, this);
        m_pLoad = load;
        if (load == nullptr) m_pCallback = nullptr;
        return load;
    }
    void CancelLoad() {
        RefPtr<Operation> load = m_pLoad;
        m_pLoad = nullptr;
        m_pCallback = nullptr;
        if (load != nullptr) load->Cancel();
    }
    // The reader's own step after a successful load.
    virtual void LoadCompleted() {}

    CareerStatbookConcrete* m_pStatbook;

  private:
    void CareerLoadSuccess(CareerStatbookConcrete*) override {
        Callback* callback = m_pCallback;
        m_pLoad = nullptr;
        m_pCallback = nullptr;
        LoadCompleted();
        if (callback != nullptr) callback->CareerLoadSuccess(static_cast<Self*>(this));
    }
    void CareerLoadFailure(int32_t code) override {
        Callback* callback = m_pCallback;
        m_pLoad = nullptr;
        m_pCallback = nullptr;
        if (callback != nullptr) callback->CareerLoadFailure(code);
    }

    RefPtr<Operation> m_pLoad;
    Callback* m_pCallback = nullptr;
};

}  // namespace Quib
