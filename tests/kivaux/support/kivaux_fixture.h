// Test fixture of the auxiliary core: a game over a counting allocator, a
// recorder of the core's silent reports, and a started core.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kivaux/core/core.h"
#include "kivaux/core/core_report.h"
#include "kivaux/core/host_interfaces.h"
#include "tests/support/counting_core_allocator.h"

namespace zqtest {

// Runs a core against a host made for tests and checks that it gives its memory back. TestGame
// supplies the counting allocator and keeps printed lines; CoreReports hooks the core's assert
// function and stores the messages in a static list behind a mutex. KivAuxTest registers the game
// before it creates the core, and unregisters it only after the core is destroyed and the live
// count checked.
class TestGame final : public Vy::kivaux::runtime::IGame {
  public:
    void DebugPrint(const char* format, va_list args) override {
        char text[512];
        // Longer output is cut to 511 characters and a terminator.
        vsnprintf(text, sizeof text, format, args);
        prints.push_back(text);
    }
    float GetStageWidth() override { return 640.0f; }
    float GetStageHeight() override { return 480.0f; }
    // The index is ignored, so one live count covers whatever the core allocates through the game.
    Vy::Allocator::ICoreAllocator* GetAllocator(int) override { return &allocator; }

    CountingCoreAllocator allocator;
    std::vector<std::string> prints;
};

// Every report of the core, in order.
class CoreReports {
  public:
    // The list is static and outlives a test, so earlier messages are dropped before recording
    // starts.
    CoreReports() {
        Clear();
        Vy::kivaux::runtime::SetCoreAssertFunction(Record);
    }
    ~CoreReports() { Vy::kivaux::runtime::SetCoreAssertFunction(nullptr); }
    // Matches a whole message, not a part of one.
    static bool Has(const std::string& text) {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const std::string& r : List())
            if (r == text) return true;
        return false;
    }
    static size_t Count() {
        std::lock_guard<std::mutex> lock(Mutex());
        return List().size();
    }
    static std::string Text() {
        std::lock_guard<std::mutex> lock(Mutex());
        std::string all;
        for (const std::string& r : List()) all += r + "\n";
        return all;
    }
    static void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        List().clear();
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& List() {
        static std::vector<std::string> list;
        return list;
    }
    // Static because the hook is a plain function; the message is copied, so its buffer may be
    // reused afterwards.
    static void Record(const char* message) {
        std::lock_guard<std::mutex> lock(Mutex());
        List().push_back(message);
    }
};

class KivAuxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Vy::kivaux::runtime::Core::RegisterGame(&game);
        core = Vy::kivaux::runtime::Core::Create(Vy::kivaux::runtime::Core::InitParms(), nullptr);
        ASSERT_NE(core, nullptr);
        core->SetSimulationThread();
        core->SetRenderThread();
    }
    void TearDown() override {
        Vy::kivaux::runtime::Core::Destroy();
        // Counted after Destroy, when the core's own blocks must be back too.
        EXPECT_EQ(game.allocator.Live(), 0) << "core memory left behind";
        Vy::kivaux::runtime::Core::UnregisterGame();
    }

    TestGame game;
    CoreReports reports;
    Vy::kivaux::runtime::ICore* core = nullptr;
};

}  // namespace zqtest
