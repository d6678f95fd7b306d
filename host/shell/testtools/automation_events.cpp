// The heard events of an automation run; see automation_events.h.
#include "host/shell/testtools/automation_events.h"

namespace voro {

// Keeps heard events in arrival order; a step's take searches from the oldest, matching adaptor
// and event by exact text, and the summary reads what is left without changing it.
void HeardEvents::Hear(const char* adaptor, const char* event, const char* parameter) {
  m_Events.push_back({adaptor, event, parameter});
}

bool HeardEvents::Take(const std::string& adaptor, const std::string& event, HeardEvent* taken) {
  for (size_t i = 0; i < m_Events.size(); ++i) {
    if (m_Events[i].adaptor != adaptor || m_Events[i].event != event) continue;
    *taken = m_Events[i];
    // The + 1 puts the match itself in the erased range: a match at index 2 of five events removes
    // 0 to 2 and leaves two.
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
  }
  return false;
}

std::string HeardEvents::Summary() const {
  std::vector<std::string> names;
  for (const HeardEvent& e : m_Events) {
    const std::string name = e.adaptor + " " + e.event;
    bool known = false;
    for (const std::string& n : names) known = known || n == name;
    if (!known) names.push_back(name);
  }
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text.empty() ? "nothing" : text;
}

}  // namespace voro
