// A Base object for the tests that says when it dies and can run a step from
// its destructor (release, create or take another object during Collect).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quib/core/base/base.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"

namespace QuibTest {

class Tracked : public Quib::Base {
  public:
    Tracked(std::string name, std::vector<std::string>* deaths) : m_name(std::move(name)), m_deaths(deaths) {}
    ~Tracked() override {
        if (m_deaths != nullptr) m_deaths->push_back(m_name);
        if (onDestroy) onDestroy();
    }
    uint32_t& StateWord() { return m_State; }
    const std::string& Name() const { return m_name; }

    std::function<void()> onDestroy;

  private:
    std::string m_name;
    std::vector<std::string>* m_deaths;
};

inline Tracked* NewTracked(const std::string& name, std::vector<std::string>* deaths) {
    return new (__FILE__, __LINE__, 0, Quib::GetDefaultMemoryStrategy()) Tracked(name, deaths);
}

inline Tracked* MakeTracked(const std::string& name, std::vector<std::string>* deaths) {
    return Quib::AutoRelease(NewTracked(name, deaths));
}

}  // namespace QuibTest
