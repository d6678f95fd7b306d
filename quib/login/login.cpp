// The login handle: forwards to the strategy of its operation.
#include "quib/login/login.h"

#include "quib/core/operation/operation_concrete.h"
#include "quib/login/login_strategy.h"

namespace Quib {

// Passes each call on to the login strategy, which it looks up through the held operation every
// time instead of storing it. Once the operation is cancelled or has no strategy left, actions and
// setters do nothing and getters return an empty string. Callers can therefore keep using the
// handle after the login has ended.
LoginConcrete::LoginConcrete(Operation* operation) : m_pOperation(operation) {}

LoginConcrete::~LoginConcrete() = default;

// The casts are unchecked: the handle must be built with an OperationConcrete whose strategy,
// while it has one, is a LoginStrategy.
LoginStrategy* LoginConcrete::Strategy() {
    auto* operation = static_cast<OperationConcrete*>(m_pOperation.Get());
    return operation != nullptr ? static_cast<LoginStrategy*>(operation->GetStrategy()) : nullptr;
}

// Dropping the reference makes Strategy() return null from here on, so a second Cancel has no
// effect.
void LoginConcrete::Cancel() {
    if (m_pOperation != nullptr) m_pOperation->Cancel();
    m_pOperation = nullptr;
}

// Unlike Cancel, this keeps the operation, so later calls still reach the strategy for as long as
// the operation has one.
void LoginConcrete::Abort() {
    if (LoginStrategy* s = Strategy()) s->Abort();
}
void LoginConcrete::AcceptTOS() {
    if (LoginStrategy* s = Strategy()) s->AcceptTOS();
}
void LoginConcrete::DeclineTOS() {
    if (LoginStrategy* s = Strategy()) s->DeclineTOS();
}
void LoginConcrete::SetShareInfo(bool first, bool second, bool third) {
    if (LoginStrategy* s = Strategy()) s->SetShareInfo(first, second, third);
}
// An empty string can mean that no strategy is left as well as that no address was entered; null
// is not used to tell them apart.
const char* LoginConcrete::GetAccountEmail() {
    LoginStrategy* s = Strategy();
    return s != nullptr ? s->GetInfo().GetAccountEmail() : "";
}
const char* LoginConcrete::GetAccountPassword() {
    LoginStrategy* s = Strategy();
    return s != nullptr ? s->GetInfo().GetAccountPassword() : "";
}
const char* LoginConcrete::GetAccountParentEmail() {
    LoginStrategy* s = Strategy();
    return s != nullptr ? s->GetInfo().GetAccountParentEmail() : "";
}
// The text goes straight into the strategy's information. The handle keeps no copy, so a value set
// after the login ended is lost.
void LoginConcrete::SetAccountEmail(const char* text) {
    if (LoginStrategy* s = Strategy()) s->GetInfo().SetAccountEmail(text);
}
void LoginConcrete::SetAccountPassword(const char* text) {
    if (LoginStrategy* s = Strategy()) s->GetInfo().SetAccountPassword(text);
}
void LoginConcrete::SetAccountParentEmail(const char* text) {
    if (LoginStrategy* s = Strategy()) s->GetInfo().SetAccountParentEmail(text);
}
void LoginConcrete::ContinueKernovaLogin() {
    if (LoginStrategy* s = Strategy()) s->ContinueKernovaLogin();
}
void LoginConcrete::RequestPassword(const char* email) {
    if (LoginStrategy* s = Strategy()) s->RequestPassword(email);
}
void LoginConcrete::AcceptProductUpdate() {
    if (LoginStrategy* s = Strategy()) s->AcceptProductUpdate();
}
void LoginConcrete::DeclineProductUpdate() {
    if (LoginStrategy* s = Strategy()) s->DeclineProductUpdate();
}
void LoginConcrete::ContinuePostLogin() {
    if (LoginStrategy* s = Strategy()) s->ContinuePostLogin();
}
void LoginConcrete::Restart() {
    if (LoginStrategy* s = Strategy()) s->Restart();
}

}  // namespace Quib
