// Links between strategies and their targets; see operation_target.h.
#include "quib/core/operation/operation_target.h"

#include "quib/core/operation/operation.h"

namespace Quib {

OperationTargetLinkBase::OperationTargetLinkBase(OperationStrategy* owner, OperationTarget* target)
    : m_pOwner(owner) {
    Reset(target);
}

OperationTargetLinkBase::~OperationTargetLinkBase() { Unlink(); }

void OperationTargetLinkBase::Reset(OperationTarget* target) {
    if (target == m_pTarget) return;
    Unlink();
    if (target == nullptr) return;
    m_pTarget = target;
    m_pNext = target->m_pLinks;
    if (m_pNext != nullptr) m_pNext->m_pPrevious = this;
    target->m_pLinks = this;
}

void OperationTargetLinkBase::Unlink() {
    if (m_pTarget == nullptr) return;
    if (m_pPrevious != nullptr)
        m_pPrevious->m_pNext = m_pNext;
    else
        m_pTarget->m_pLinks = m_pNext;
    if (m_pNext != nullptr) m_pNext->m_pPrevious = m_pPrevious;
    m_pTarget = nullptr;
    m_pPrevious = nullptr;
    m_pNext = nullptr;
}

OperationTarget::~OperationTarget() {
    while (OperationTargetLinkBase* link = m_pLinks) {
        link->Unlink();
        if (link->m_pOwner != nullptr) link->m_pOwner->MarkTargetLost();
    }
}

}  // namespace Quib
