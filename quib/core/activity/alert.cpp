// Alerts; see alert.h.
#include "quib/core/activity/alert.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {
// Builds an alert by copying its three texts into new strings, a null text becoming an empty
// string, and by keeping the caller's button list itself.
StringConcrete* NewText(const char* text, MemoryStrategy* strategy) {
    return new (__FILE__, __LINE__, 0, strategy) StringConcrete(text != nullptr ? text : "", strategy);
}
}  // namespace

AlertConcrete::AlertConcrete(const char* header, const char* body, const char* footer, List<Action>* buttons,
                             MemoryStrategy* strategy)
    : m_pHeader(NewText(header, strategy)),
      m_pBody(NewText(body, strategy)),
      m_pFooter(NewText(footer, strategy)),
      m_pButtons(buttons) {
    // Only reports: the alert is still built, and GetButtonList then answers null.
    QUIB_CHECK_AS(buttons != NULL, "pButtonList != NULL", "Null Pointer");
}

}  // namespace Quib
