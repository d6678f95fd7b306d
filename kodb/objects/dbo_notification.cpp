// Notification transactions: per thread, a queue of trigger events hangs in
// the manager's thread-local slot while a transaction is open; commit calls
// the events in the order sent, rollback drops them.
#include "kodb/objects/dbo_manager.h"
#include "kodb/objects/dbo_memory.h"
#include "kodb/objects/dbo_trigger.h"

namespace Vy::Kodb {

namespace {

// Holds back trigger callbacks by keeping copies of their events in a linked list, one per thread.
// A list in the thread's slot is itself the sign of an open transaction: SendNotification appends
// to it, or calls the callback at once when there is none. Commit walks the list and then lets
// rollback free it, so begin, send and commit or rollback belong on the same thread.
struct DBoNotificationTransactionQueue_s {
    DBoTriggerEventDataNode* m_pHead = nullptr;
    DBoTriggerEventDataNode* m_pTail = nullptr;
    int m_Length = 0;
};

}  // namespace

bool DBoManager_c::IsNotificationTransactionOpen() const { return m_NotificationSlot.GetValue() != nullptr; }

int DBoManager_c::GetNotificationQueueLength() const {
    const auto* queue = static_cast<DBoNotificationTransactionQueue_s*>(m_NotificationSlot.GetValue());
    return queue == nullptr ? 0 : queue->m_Length;
}

int DBoManager_c::BeginNotificationTransaction() {
    DBO_ASSERT(!IsNotificationTransactionOpen(), "There is already a notification transaction open on this thread.");
    // Transactions do not nest. A second begin keeps the open queue, so events already waiting in
    // it are not lost.
    if (IsNotificationTransactionOpen()) return -DBOERROR_SUCCESS;
    auto* queue = DBoNew<DBoNotificationTransactionQueue_s>("DBoNotificationTransactionQueue_s");
    m_NotificationSlot.SetValue(queue);
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::CommitNotificationTransaction() {
    auto* queue = static_cast<DBoNotificationTransactionQueue_s*>(m_NotificationSlot.GetValue());
    DBO_ASSERT(queue != nullptr, "There is no open notification transaction on this thread.");
    if (queue == nullptr) return -DBOERROR_SUCCESS;
    // The queue stays in the slot during the walk, so an event that a callback sends through this
    // manager joins the tail and is still called by this loop.
    for (DBoTriggerEventDataNode* event = queue->m_pHead; event != nullptr; event = event->m_pNext)
        CallNotification(event);
    [[maybe_unused]] const int rolledBack = RollbackNotificationTransaction();
    DBO_ASSERT(rolledBack == -DBOERROR_SUCCESS, "rollback");
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::RollbackNotificationTransaction() {
    auto* queue = static_cast<DBoNotificationTransactionQueue_s*>(m_NotificationSlot.GetValue());
    DBO_ASSERT(queue != nullptr, "There is no open notification transaction on this thread.");
    if (queue == nullptr) return -DBOERROR_SUCCESS;
    for (DBoTriggerEventDataNode* event = queue->m_pHead; event != nullptr;) {
        // Read before the delete, as the link lives in the node being freed.
        DBoTriggerEventDataNode* next = event->m_pNext;
        DBoDelete(event);
        event = next;
    }
    DBoDelete(queue);
    // Marks the transaction as closed; otherwise the slot would keep pointing at the freed queue.
    m_NotificationSlot.SetValue(nullptr);
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::SendNotification(DBoTriggerEventDataNode* event) {
    DBO_ASSERT(event != nullptr, "event");
    if (event == nullptr) return -DBOERROR_SUCCESS;
    auto* queue = static_cast<DBoNotificationTransactionQueue_s*>(m_NotificationSlot.GetValue());
    if (queue == nullptr) return CallNotification(event);
    // The queue owns this copy, so the caller may reuse or destroy its own node right after the
    // call.
    auto* copy = DBoNew<DBoTriggerEventDataNode>("DBoTriggerEventDataNode", *event);
    if (copy == nullptr) return -DBOERROR_SUCCESS;
    // The copy also took over the caller's link, which must not become part of the queue.
    copy->m_pNext = nullptr;
    if (queue->m_pTail != nullptr)
        queue->m_pTail->m_pNext = copy;
    else
        queue->m_pHead = copy;
    queue->m_pTail = copy;
    ++queue->m_Length;
    return -DBOERROR_SUCCESS;
}

int DBoManager_c::CallNotification(DBoTriggerEventDataNode* event) {
    if (event != nullptr && event->m_Data.m_Callback != nullptr)
        event->m_Data.m_Callback(event->m_Data.m_uHashID, DBOTRIGGERTYPES_e(event->m_Data.m_Type), event->m_pTable,
                                 event->m_pField, event->m_Value);
    return -DBOERROR_SUCCESS;
}

}  // namespace Vy::Kodb
