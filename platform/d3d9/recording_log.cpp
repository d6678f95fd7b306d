// Call log, rule names and fault plan of the recording back end.
#include "platform/d3d9/recording_log.h"

namespace d3d9 {

// Keeps the account of calls and decides which of them fail on request. CallLog counts each added
// call and stores records up to its capacity, while FaultPlan queues failures and one pending
// device loss, which the Take methods consume.
const char* CallName(Call call) {
    static const char* const kNames[] = {
#define ZQ_CALL_NAME(name) #name,
        ZQ_RECORDED_CALLS(ZQ_CALL_NAME)
#undef ZQ_CALL_NAME
    };
    size_t index = static_cast<size_t>(call);
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "?";
}

const char* RuleName(Rule rule) {
    static const char* const kNames[] = {
        "ResetWithDefaultPoolResource", "LockWhileLocked", "UnlockWithoutLock", "DiscardOnStaticResource",
        "NoOverwriteOnStaticResource", "ReleasedWhileLocked", "SceneNesting", "DrawOutsideScene",
        "DrawWithoutInput", "DrawOutOfRange", "DrawFromLockedBuffer", "StageOutOfRange", "ConstantOutOfRange",
        "BeyondCaps", "InvalidArgument",
    };
    // Checks the number of names only; their order must follow Rule by hand.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Rule::Count));
    size_t index = static_cast<size_t>(rule);
    return index < static_cast<size_t>(Rule::Count) ? kNames[index] : "?";
}

void CallLog::Add(const CallRecord& record) {
    // Counted before the capacity test: with capacity 2, three calls give a count of 3 but two
    // records, the oldest.
    ++m_counts[static_cast<size_t>(record.call)];
    if (m_records.size() < m_capacity) m_records.push_back(record);
}

void CallLog::Clear() {
    m_records.clear();
    for (uint32_t& count : m_counts) count = 0;
}

const CallRecord* CallLog::Last(Call call) const {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        if (it->call == call) return &*it;
    }
    return nullptr;
}

void FaultPlan::FailCall(Call call, HRESULT result, uint32_t times, uint32_t skip) {
    // A stored 0 would wrap when TakeFailure decrements it.
    if (times == 0) return;
    m_entries.push_back({call, result, times, skip});
}

void FaultPlan::LoseDevice(uint32_t lostPolls) {
    m_lossPending = true;
    m_lostPolls = lostPolls;
}

void FaultPlan::Clear() {
    m_entries.clear();
    m_lossPending = false;
}

bool FaultPlan::TakeFailure(Call call, HRESULT* result) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.call != call) continue;
        // The first matching entry decides alone; later ones for this call wait. With skip 2 and
        // times 1, two calls pass and the third fails.
        if (entry.skip > 0) {
            --entry.skip;
            return false;
        }
        *result = entry.result;
        // Erasing ends the life of `entry`, so its result is copied first.
        if (--entry.times == 0) m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

bool FaultPlan::TakeLoss(uint32_t* lostPolls) {
    if (!m_lossPending) return false;
    m_lossPending = false;
    *lostPolls = m_lostPolls;
    return true;
}

}  // namespace d3d9
