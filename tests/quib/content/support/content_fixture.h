// What the content tests share: a facade in its first state (operation
// manager, process observers, collector), the tests' HTTP server and a
// bounded frame pump.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pellnet/testing/http_fixture.h"
#include "quib/core/facade/facade_concrete.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {

class ContentTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(http.Started());
        facade = Create();
        ASSERT_NE(facade, nullptr);
    }
    void TearDown() override {
        facade = nullptr;
        FacadeTest::TearDown();
    }
    void Frame() { facade->Process(); }
    // Frames until the condition holds; false after the deadline.
    template <class Condition>
    bool PumpUntil(Condition condition, int deadlineMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    pellnet::testing::HttpTestServer http;
    Quib::FacadeConcrete* facade = nullptr;
};

}  // namespace QuibTest
