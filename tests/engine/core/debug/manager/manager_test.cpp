// The Manager's life, its hooks into the dispatch layer, channel
// registration and disabling, and the assert path.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/debug/manager/debug_output_device.h"
#include "engine/core/debug/manager/formatter.h"
#include "manager_fixture.h"
#include "tests/support/needs_assertions.h"

namespace manager_test {
namespace {

using namespace qv::core::debug;

// Looks at what the fixture's create call left behind: one default channel named "system" whose
// first device is the default device, a formatter, an assert handler and three installed hooks.
// The names list shows that these parts are requested from the allocator passed in, so that
// allocator must outlive the Manager.
TEST_F(ManagerTest, CreateInstanceBuildsTheDefaultsAndInstallsTheHooks) {
    EXPECT_EQ(Manager::GetInstance(), manager);
    EXPECT_EQ(Manager::GetAllocator(), &allocator);
    ASSERT_NE(manager->GetDefaultChannel(), nullptr);
    EXPECT_STREQ(manager->GetDefaultChannel()->GetName(), "system");
    EXPECT_EQ(manager->FindChannel("system"), manager->GetDefaultChannel());
    EXPECT_EQ(manager->GetDefaultChannel()->GetFirstDevice(), manager->GetDefaultDevice());
    EXPECT_NE(manager->GetFormatter(), nullptr);
    EXPECT_NE(manager->GetAssertHandler(), nullptr);
    EXPECT_NE(GetTraceHook(), nullptr);
    EXPECT_NE(GetMessageHook(), nullptr);
    EXPECT_NE(GetAssertHook(), nullptr);
    for (const char* name : {"qv::core::debug::Manager", "qv::core::debug::IAssertHandler",
                             "qv::core::debug::IFormatter", "qv::core::debug::Device", "qv::core::debug::Channel"})
        EXPECT_NE(std::find(allocator.names.begin(), allocator.names.end(), name), allocator.names.end()) << name;

    // A second create leaves the Manager as it is.
    RecordingHandler handler;
    // The recording handler has to be in place before the second create, because the complaint
    // about an existing instance goes to whichever handler is set at that moment.
    manager->SetAssertHandler(&handler);
    EXPECT_EQ(Manager::CreateInstance(&allocator), manager);
    // The report exists only in builds with debug checks, so its text is read inside the
    // condition; in other builds the list stays empty and index 0 would be out of range.
    ASSERT_EQ(handler.reports.size(), zqtest::WhereChecked(1u));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(handler.reports[0].message, "instance already exists.");
    }
}

// Destroying the Manager clears the instance and the allocator but not the hooks. A later trace
// therefore still enters the hook, finds no Manager and drops its text.
TEST_F(ManagerTest, DestroyFreesEverythingAndLeavesTheHooksToDropTraces) {
    Manager::DestroyInstance();
    EXPECT_EQ(allocator.live, 0);
    EXPECT_EQ(Manager::GetAllocator(), nullptr);
    EXPECT_NE(GetTraceHook(), nullptr);

    // Capture begins after the destroy, so the log can hold only what the next two calls write.
    const auto log = CaptureDebugOutput();
    QV_TRACE("system", "dropped %d", 1);
    QV_PRINT(static_cast<Channel*>(nullptr), "dropped too");
    platform::SetDebugLogFile(nullptr);
    const std::string out = ReadFile(log);
    EXPECT_EQ(out.find("dropped"), std::string::npos);
    // Comparing two truth values covers both kinds of build: the message must be present with
    // debug checks and absent without them.
    EXPECT_EQ(out.find("instance does not exist, call Manager::CreateInstance() first.") != std::string::npos,
              zqtest::kDebugChecksCompiled);
}

// A print hands its text to the device as it is, while a trace adds a line end as a second write.
// Code that must keep the two together therefore has to hold its lock across both writes.
TEST_F(ManagerTest, PrintsAndTracesReachTheDefaultChannelAsSeparatePieces) {
    CaptureDevice* device = new CaptureDevice();
    Channel* system = manager->GetDefaultChannel();
    ASSERT_TRUE(system->AddDevice(device));

    system->Printf("abc");
    EXPECT_EQ(device->pieces, (std::vector<std::string>{"abc"}));
    device->pieces.clear();
    QV_TRACE("system", "abc");
    EXPECT_EQ(device->pieces, (std::vector<std::string>{"abc", "\n"}));
    device->pieces.clear();
    QV_PRINT(static_cast<Channel*>(nullptr), "n=%d", 5);  // a null channel means the default channel
    EXPECT_EQ(device->All(), "n=5\n");
    device->pieces.clear();
    // A name that matches no channel loses the trace. It does not fall back to the default channel
    // as a null channel pointer does.
    QV_TRACE("nobody", "lost");
    EXPECT_TRUE(device->pieces.empty());

    // The default channel outlives this test, so the device is taken off it before it is deleted;
    // otherwise the channel would keep a dangling pointer.
    system->RemoveDevice(device);
    delete device;
}

// Only the trace ends its line. The print gives "abc" and the trace gives "xyz" plus a newline, so
// the log reads "abcxyz" on one line.
TEST_F(ManagerTest, DefaultDeviceWritesExactlyTheTextToTheDebuggerOutput) {
    const auto log = CaptureDebugOutput();
    manager->GetDefaultChannel()->Printf("abc");
    QV_TRACE("system", "x%sz", "y");
    platform::SetDebugLogFile(nullptr);
    EXPECT_EQ(ReadFile(log), "abcxyz\n");
}

// A trace is a note of progress: the log file has it, the terminal only at
// the notes verbosity; a print reaches both.
TEST_F(ManagerTest, TracesAreNotesForTheLogFileAndPrintsReachTheTerminalToo) {
    for (const char* verbosity : {"0", "1"}) {
        // The value changes between passes within one process, so the expectations hold only if
        // the verbosity is looked up again after the first trace rather than remembered.
        setenv("ZQ_VERBOSITY", verbosity, 1);
        // Removing the old log keeps the text of the first pass out of the comparison made in the
        // second.
        std::filesystem::remove(mDir / "debug.log");
        const auto log = CaptureDebugOutput();
        testing::internal::CaptureStderr();
        QV_TRACE("system", "a note");
        manager->GetDefaultChannel()->Printf("a message\n");
        const std::string terminal = testing::internal::GetCapturedStderr();
        platform::SetDebugLogFile(nullptr);
        // At verbosity 0 the terminal shows the print alone; at 1 it shows the trace and then the
        // print, in call order. The log file below must be the same in both passes.
        EXPECT_EQ(terminal, std::string(verbosity) == "0" ? "a message\n" : "a note\na message\n") << verbosity;
        EXPECT_EQ(ReadFile(log), "a note\na message\n") << verbosity;
    }
    // The environment belongs to the whole process, so the variable is cleared for the tests that
    // run afterwards.
    unsetenv("ZQ_VERBOSITY");
}

// A name can be disabled before its channel exists: the Manager remembers it, and a channel
// created later under that name starts disabled. For a channel that is already registered the call
// takes effect at once.
TEST_F(ManagerTest, DisabledNamesDisableChannelsNowAndLater) {
    CaptureDevice* device = new CaptureDevice();
    manager->DisableChannel("net");
    manager->DisableChannel("net");  // listed once
    Channel* net = new Channel("net", device);
    EXPECT_FALSE(net->IsEnabled());
    QV_TRACE("net", "dropped");
    net->Printf("dropped");
    EXPECT_TRUE(device->pieces.empty());
    // Enabling the channel object wins over the remembered name, which is still listed at this
    // point.
    net->Enable();
    net->Printf("back");
    EXPECT_EQ(device->All(), "back");

    Channel* io = new Channel("io", device);
    manager->DisableChannel("io");
    EXPECT_FALSE(io->IsEnabled());
    // Both channels write to the same device, so they go first and the device last.
    delete io;
    delete net;
    delete device;
}

// A lookup compares the whole name: neither other letter case nor a leading part such as "Rend"
// matches. The final lookup shows that deleting a channel also takes it out of the table.
TEST_F(ManagerTest, FindChannelIsExactAndCaseSensitive) {
    Channel* render = new Channel("Render");
    EXPECT_EQ(manager->FindChannel("Render"), render);
    EXPECT_EQ(manager->FindChannel("render"), nullptr);
    EXPECT_EQ(manager->FindChannel("Rend"), nullptr);
    delete render;
    EXPECT_EQ(manager->FindChannel("Render"), nullptr);
}

// The constructor registers the channel itself, so registering it again by hand returns false
// without a report. A full table is reported, and the channel that did not fit stays a valid
// object that no lookup can find.
TEST_F(ManagerTest, RegistrationLimitsAreReportedAndChangeNothing) {
    RecordingHandler handler;
    manager->SetAssertHandler(&handler);
    Channel* first = new Channel("first");
    EXPECT_FALSE(manager->RegisterChannel(first));  // already registered
    EXPECT_TRUE(handler.reports.empty());

    // The vector counts "first" but not "system", so filling it to MAXCHANNELS - 1 brings the
    // table to exactly MAXCHANNELS. The repeated name "more" is accepted, because a second
    // registration is refused by object and not by name.
    std::vector<Channel*> channels{first};
    while (channels.size() < Manager::MAXCHANNELS - 1) channels.push_back(new Channel("more"));
    EXPECT_TRUE(handler.reports.empty());  // "system" and 63 more fill the table
    Channel* extra = new Channel("extra");
    // This count does not depend on debug checks: running out of channels is reported in every
    // build.
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].expression, "User Abort");
    EXPECT_EQ(handler.reports[0].message, "out of channels.");
    EXPECT_EQ(manager->FindChannel("extra"), nullptr);

    delete extra;  // was never registered
    ASSERT_EQ(handler.reports.size(), 2u);
    EXPECT_EQ(handler.reports[1].message, "channel not found.");
    // Channels that did get a slot leave the table silently, so the count of reports stays at two.
    for (Channel* c : channels) delete c;
    EXPECT_EQ(handler.reports.size(), 2u);
}

// The list of disabled names has its own limit, equal to MAXCHANNELS. The loop fills it to the
// last slot without a report, and the next name is the first to be refused.
TEST_F(ManagerTest, DisabledNameListHoldsSixtyFourNames) {
    RecordingHandler handler;
    manager->SetAssertHandler(&handler);
    for (int i = 0; i < Manager::MAXCHANNELS; ++i) manager->DisableChannel(("name" + std::to_string(i)).c_str());
    EXPECT_TRUE(handler.reports.empty());
    manager->DisableChannel("one too many");
    ASSERT_EQ(handler.reports.size(), zqtest::WhereChecked(1u));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(handler.reports[0].expression, "mDisabledChannelCount < MAXCHANNELS");
    }
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(handler.reports[0].message, "too many channels.");
    }
    // The refused name was not stored, so a channel created under it starts enabled.
    Channel* late = new Channel("one too many");
    EXPECT_TRUE(late->IsEnabled());
    delete late;
}

// The handler prints the record to the default channel, and its answer tells the caller whether to
// break. That answer follows the record's flag, not the message: kBreakNever gives false and
// kBreakOnFailure gives true.
TEST_F(ManagerTest, DefaultAssertHandlerPrintsAndAnswersBitZero) {
    CaptureDevice* device = new CaptureDevice();
    manager->GetDefaultChannel()->AddDevice(device);

    // The fields are expression, file, function, line and break flag, while the printed form puts
    // file and line first.
    const AssertRecord noBreak{"x > 0", "a.cpp", "Fn", 12, kBreakNever};
    EXPECT_FALSE(noBreak.Report("value %d%%", 7));
    EXPECT_EQ(device->All(), "a.cpp(12): Assert x > 0 in function Fn:\tvalue 7%\n");
    device->pieces.clear();

    const AssertRecord breaks{"y", "b.cpp", "G", 3, kBreakOnFailure};
    EXPECT_TRUE(breaks.Report());
    // Without a message the tab after the colon is left out too, but the line end stays.
    EXPECT_EQ(device->All(), "b.cpp(3): Assert y in function G:\n");

    manager->GetDefaultChannel()->RemoveDevice(device);
    delete device;
}

// An assert may be the last thing a program does, so text still held in a cache has to be written
// out, even on channels that the assert itself does not print to.
TEST_F(ManagerTest, AssertFlushesEveryChannel) {
    CaptureDevice* cached = new CaptureDevice(64u, Device::FLAG_NONE);
    Channel* game = new Channel("game", cached);
    game->Printf("pending");
    // "pending" is 7 characters, well below the 64 byte cache, so nothing may reach the device
    // yet. Without this check the later one could pass with no flush at all.
    EXPECT_TRUE(cached->pieces.empty());
    const AssertRecord record{"false", "c.cpp", "H", 1, kBreakNever};
    record.Report();
    EXPECT_EQ(cached->All(), "pending");
    delete game;
    delete cached;
}

// With no Manager there is no handler to ask, so the record writes its own text and derives the
// answer from its flag. This form has neither the tab nor the line end of the default handler,
// which is why the two reports run together in the log.
TEST_F(ManagerTest, WithoutAManagerAssertsGoToTheDebuggerOutput) {
    Manager::DestroyInstance();
    const auto log = CaptureDebugOutput();
    const AssertRecord record{"p != 0", "d.cpp", "Load", 40, kBreakNever};
    // The argument contains "%n" on purpose: once formatted, the text must be written as plain
    // data and not be used as a format again.
    EXPECT_FALSE(record.Report("file %s", "x%n.txt"));
    const AssertRecord breaks{"q", "d.cpp", "Load", 41, kBreakOnFailure};
    EXPECT_TRUE(breaks.Report());
    platform::SetDebugLogFile(nullptr);
    EXPECT_EQ(ReadFile(log), "d.cpp(40): Assert p != 0 in function Load:file x%n.txt"
                             "d.cpp(41): Assert q in function Load:");
}

// With no Manager there is no allocator for debug objects. The new expression then gives null and
// the constructor does not run, so callers must check the pointer.
TEST_F(ManagerTest, DebugObjectsCannotBeCreatedWithoutAManager) {
    Manager::DestroyInstance();
    std::vector<std::string> messages;
    // The hook is a plain function pointer, so the lambda cannot capture anything. A static local
    // can be used without a capture, and it is pointed at this test's vector.
    static std::vector<std::string>* sink;
    sink = &messages;
    const AssertHook previous = GetAssertHook();
    SetAssertHook([](const char*, const char*, const char*, int, const char* format, va_list args, int) {
        char text[256] = {};
        vsnprintf(text, sizeof text, format, args);
        sink->push_back(text);
        return false;
    });
    EXPECT_EQ(new Channel("early"), nullptr);
    EXPECT_EQ(new CaptureDevice(), nullptr);
    // The old hook returns before the first ASSERT, which may leave the test early; the lambda
    // would otherwise stay installed and write to a vector that no longer exists.
    SetAssertHook(previous);
    ASSERT_EQ(messages.size(), zqtest::WhereChecked(2u));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(messages[0],
                  "Set the debug Manager allocator (using Manager::CreateInstance()) before creating any debug channels");
    }
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(messages[1],
                  "Set the debug Manager allocator (using Manager::CreateInstance()) before creating any debug devices");
    }
}

// The text has conversion marks but no arguments behind them. It must reach the channel as data,
// since formatting it would read arguments that were not passed.
TEST_F(ManagerTest, FatalMessagePrintsItsTextUnchanged) {
    CaptureDevice* device = new CaptureDevice();
    manager->GetDefaultChannel()->AddDevice(device);
    FatalMessage("100% fatal %n %s");
    EXPECT_EQ(device->All(), "100% fatal %n %s");
    manager->GetDefaultChannel()->RemoveDevice(device);
    delete device;
}

// A trace is two writes, text and line end, so the channel has to stay locked over both. Two
// threads write 200 messages of 5 bytes each, 2000 bytes in all, which overruns the 256 byte cache
// several times and so also tests messages that meet a cache flush.
TEST_F(ManagerTest, ThreadSafeChannelKeepsEachMessageWhole) {
    CaptureDevice* device = new CaptureDevice(256u, Device::FLAG_THREADSAFE);
    Channel* shared = new Channel("shared", device, Channel::FLAG_THREADSAFE);
    constexpr int kPerThread = 200;
    auto worker = [&](char tag) {
        for (int i = 0; i < kPerThread; ++i) QV_TRACE("shared", "%c%c%c%c", tag, tag, tag, tag);
    };
    std::thread a(worker, 'a');
    std::thread b(worker, 'b');
    a.join();
    b.join();
    // Both threads have ended, so the pieces can be read without a lock. The flush brings out the
    // tail still in the cache, without which the size check would fall short.
    shared->Flush();
    const std::string all = device->All();
    ASSERT_EQ(all.size(), 2u * kPerThread * 5);
    // Each message is exactly 5 bytes, so every step of 5 must land on the start of a message. One
    // interleaved byte breaks the pattern.
    for (size_t i = 0; i < all.size(); i += 5) {
        EXPECT_TRUE(all.compare(i, 5, "aaaa\n") == 0 || all.compare(i, 5, "bbbb\n") == 0) << i;
    }
    delete shared;
    delete device;
}

// A Manager torn down and built again while another thread traces: every
// trace either lands whole on the channel of the Manager it found or is
// dropped, and the Manager lock is free again for the next one.
TEST_F(ManagerTest, RestartWhileAnotherThreadTraces) {
    std::atomic<bool> stop{false};
    std::atomic<int> traced{0};
    std::thread tracer([&] {
        while (!stop.load()) {
            // The name is looked up on each call, so between cycles, when no "worker" channel or
            // no Manager exists, the trace is dropped while the counter still rises.
            QV_TRACE("worker", "%s", "tick");
            traced.fetch_add(1);
        }
    });
    const auto log = CaptureDebugOutput();  // the dropped traces report here
    for (int cycle = 0; cycle < 20; ++cycle) {
        // A cache size of 0 passes each write straight on, which is why the check below expects
        // "tick" and the line end as separate pieces.
        CaptureDevice* device = new CaptureDevice(0u, Device::FLAG_THREADSAFE);
        Channel* worker = new Channel("worker", device, Channel::FLAG_THREADSAFE);
        // Waiting for five more finished calls makes sure the tracer really ran while this channel
        // was registered, and not only in the gaps between cycles.
        const int before = traced.load();
        while (traced.load() < before + 5) std::this_thread::yield();
        // The channel goes first: once it is out of the table the tracer can no longer reach the
        // device, so the pieces can be read and the device deleted.
        delete worker;
        for (const std::string& piece : device->pieces) EXPECT_TRUE(piece == "tick" || piece == "\n") << piece;
        delete device;
        Manager::DestroyInstance();
        EXPECT_EQ(allocator.live, 0);
        manager = Manager::CreateInstance(&allocator);
        ASSERT_NE(manager, nullptr);
    }
    // The flag is set before the join, because the tracer loops until it sees it.
    stop.store(true);
    tracer.join();
}

}  // namespace
}  // namespace manager_test
