// The alert actions of a login.
#include "quib/login/login_alert_actions.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_strategy.h"

namespace Quib {

// Two alert buttons, both labelled "QUIB_OK", that answer a login: one aborts it and sets the
// facade to disconnected, the other lets it continue. Both do nothing when they have no strategy
// or the login has already ended.
ActionAlertLoginAbort::ActionAlertLoginAbort(LoginStrategy* strategy)
    : ActionAbstract("QUIB_OK"), m_pStrategy(strategy) {}

ActionAlertLoginAbort::~ActionAlertLoginAbort() = default;

void ActionAlertLoginAbort::PerformAction() {
    PrintText("ActionAlertLoginAbort: PerformAction()\n");
    if (m_pStrategy == nullptr || m_pStrategy->HasEnded()) return;
    m_pStrategy->Abort();
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    // The state is only ever lowered; a facade already at or below disconnected is left as it is.
    if (facade != nullptr && facade->GetQuibState() > QUIB_STATE_DISCONNECTED)
        facade->SetQuibState(QUIB_STATE_DISCONNECTED);
}

ActionAlertLoginContinue::ActionAlertLoginContinue(LoginStrategy* strategy)
    : ActionAbstract("QUIB_OK"), m_pStrategy(strategy) {}

ActionAlertLoginContinue::~ActionAlertLoginContinue() = default;

void ActionAlertLoginContinue::PerformAction() {
    PrintText("ActionAlertLoginContinue: PerformAction()\n");
    // An alert can be answered after its login ended, and that login must not be continued.
    if (m_pStrategy == nullptr || m_pStrategy->HasEnded()) return;
    m_pStrategy->ContinueKernovaLogin();
}

}  // namespace Quib
