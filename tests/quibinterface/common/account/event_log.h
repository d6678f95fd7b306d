// Records the events that services send to the scripts, as "EVENT_NAME" or
// "EVENT_NAME:parameter", with the identifier checked. Services are paired
// with a plain test adaptor over a started script runtime, and the log is the
// installed event sink, so an event takes the adaptor's real road.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/script/value/kiv_delayed_release.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/quib_service_base.h"
#include "quibinterface/common/adaptors/script_event_sink.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"

namespace QuibTest {

class ServiceTestAdaptor final : public BaseOnlineAdaptor {
  public:
    ServiceTestAdaptor() : BaseOnlineAdaptor(1) {}
    const char* GetExtObjectName() override { return "QUIB_TestAdaptor"; }
    void RegisterMethods() override {}
};

// The runtime fixture's host table and start-up, borrowed outside a test body.
class ServiceScriptRuntime final : private RuntimeTest {
  public:
    void Start() {
        RuntimeTest::SetUp();
        expectNoReports = false;
        StartAllocator();
        KivInitialize(nullptr, true);
    }
    void Stop() {
        KivDelayedRelease::Flush();
        RuntimeTest::TearDown();
    }

  private:
    void TestBody() override {}
};

class EventLog final : public IScriptEventSink {
  public:
    EventLog() {
        m_Runtime.Start();
        m_pAdaptor = new ServiceTestAdaptor();
        m_pAdaptor->AddRef();
        SetScriptEventSink(this);
    }
    ~EventLog() {
        SetScriptEventSink(nullptr);
        m_pAdaptor->Release();
        m_Runtime.Stop();
    }
    void Attach(QuibServiceBase& service) { service.SetAdaptor(m_pAdaptor); }

    void CallScriptEvent(const char* adaptorName, const char* event, const char* parameter,
                         const char* identifier) override {
        EXPECT_STREQ(adaptorName, "QUIB_TestAdaptor");
        EXPECT_STREQ(identifier, "-1") << event;
        std::string entry = event;
        if (parameter[0] != '\0') entry += std::string(":") + parameter;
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

  private:
    ServiceScriptRuntime m_Runtime;
    ServiceTestAdaptor* m_pAdaptor = nullptr;
};

}  // namespace QuibTest
