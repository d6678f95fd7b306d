// Records the events that services send to the scripts, as
// "EVENT_NAME" or "EVENT_NAME:parameter", with the identifier checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quibinterface/common/adaptors/base_online_adaptor.h"

namespace QuibTest {

class EventLog final : public BaseOnlineAdaptor {
  public:
    void SendEvent(const char* event, const char* parameter, int32_t id) override {
        EXPECT_EQ(id, -1) << event;
        std::string entry = event;
        if (parameter != nullptr && parameter[0] != '\0') entry += std::string(":") + parameter;
        events.push_back(entry);
    }
    bool Saw(const std::string& entry) const {
        for (const std::string& e : events)
            if (e == entry) return true;
        return false;
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : events) n += e == entry ? 1 : 0;
        return n;
    }
    void Clear() { events.clear(); }
    std::vector<std::string> events;
};

}  // namespace QuibTest
