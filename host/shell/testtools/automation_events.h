// The events an automation run has heard and no event step has taken yet,
// in the order they came. A step takes the first event it waits for with
// every one before it; the events after it stay for the steps that follow,
// since one frame of the library may deliver several (a late frame brings
// an answer and what the answer led to at once).
#pragma once

#include <string>
#include <vector>

namespace voro {

struct HeardEvent {
  std::string adaptor;
  std::string event;
  std::string parameter;
};

class HeardEvents {
 public:
  void Hear(const char* adaptor, const char* event, const char* parameter);
  // Takes the first event `event` of `adaptor` into `taken` and drops every
  // event heard before it; false, taking nothing, while none has come.
  [[nodiscard]] bool Take(const std::string& adaptor, const std::string& event, HeardEvent* taken);
  // The distinct events not taken yet, "nothing" when there are none.
  std::string Summary() const;

 private:
  std::vector<HeardEvent> m_Events;
};

}  // namespace voro
