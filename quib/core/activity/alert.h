// Alerts: a header, a body, a footer and a list of actions (the buttons),
// which the login and other modules hand to the screens.
#pragma once

#include "quib/core/activity/action.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class MemoryStrategy;

class Alert : public Base {
  public:
    ~Alert() override = default;
    virtual String* GetHeader() = 0;
    virtual String* GetBody() = 0;
    virtual String* GetFooter() = 0;
    virtual List<Action>* GetButtonList() = 0;
};

class AlertConcrete final : public Alert {
  public:
    // Copies the three texts into strings from `strategy`; keeps the list.
    AlertConcrete(const char* header, const char* body, const char* footer, List<Action>* buttons,
                  MemoryStrategy* strategy);

    String* GetHeader() override { return m_pHeader; }
    String* GetBody() override { return m_pBody; }
    String* GetFooter() override { return m_pFooter; }
    List<Action>* GetButtonList() override { return m_pButtons; }

  private:
    RefPtr<StringConcrete> m_pHeader;
    RefPtr<StringConcrete> m_pBody;
    RefPtr<StringConcrete> m_pFooter;
    RefPtr<List<Action>> m_pButtons;
};

}  // namespace Quib
