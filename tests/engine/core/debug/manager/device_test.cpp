// Devices and channels: the cached write, the format buffer limit, the
// layout flags, the device slots of a channel, the debugger output device
// writing by length, and the file device.
#include <cstring>

#include "engine/core/debug/manager/debug_output_device.h"
#include "engine/core/debug/manager/file_device.h"
#include "manager_fixture.h"
#include "tests/support/needs_assertions.h"

namespace manager_test {
namespace {

using namespace qv::core::debug;

// '9' in the shape stands for any decimal digit.
bool MatchesShape(const std::string& text, const std::string& shape) {
    // Equal lengths are required first, so the loop can index both strings. \"07:45\" matches
    // \"99:99\", while \"7:45\" is already refused here.
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (shape[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
    }
    return true;
}

TEST_F(ManagerTest, CacheGathersTextsAndFlushesBeforeOverflowing) {
    // The cache holds 16 bytes. The first 10 stay in it; 10 more would make 20, so the old text
    // goes out as one piece and the new text takes its place.
    CaptureDevice* device = new CaptureDevice(16u, Device::FLAG_NONE);
    device->Write("0123456789", 10);
    EXPECT_TRUE(device->pieces.empty());
    device->Write("abcdefghij", 10);
    EXPECT_EQ(device->pieces, (std::vector<std::string>{"0123456789"}));
    device->Write("0123456789ABCDEFG", 17);  // longer than the cache: flush, then straight out
    EXPECT_EQ(device->pieces, (std::vector<std::string>{"0123456789", "abcdefghij", "0123456789ABCDEFG"}));
    device->Flush();  // an empty cache still outputs (length 0)
    EXPECT_EQ(device->pieces.size(), 4u);
    EXPECT_EQ(device->pieces.back(), "");
    delete device;
}

TEST_F(ManagerTest, FormattedMessagesAreCutToTheFormatBuffer) {
    CaptureDevice* device = new CaptureDevice();
    Channel* channel = new Channel("long", device);
    // Longer than the 4096-byte format buffer, which keeps one byte for the terminator: 4095
    // characters get through.
    const std::string text(5000, 'q');
    channel->Printf("%s", text.c_str());
    ASSERT_EQ(device->pieces.size(), 1u);
    EXPECT_EQ(device->pieces[0], std::string(4095, 'q'));

    FormatFlags flags;
    flags.newline = true;
    channel->SetFormat(flags);
    channel->Printf("%s", text.c_str());
    // The newline takes one of the 4095 places, so 4094 characters of the text remain.
    EXPECT_EQ(device->pieces[1], std::string(4094, 'q') + "\n");  // the newline survives the cut

    device->pieces.clear();
    channel->Output(text.c_str(), static_cast<uint32_t>(text.size()));  // raw output is never cut
    // Compares the joined pieces, so the result does not depend on how many calls the text was
    // split into.
    EXPECT_EQ(device->All(), text);
    delete channel;
    delete device;
}

TEST_F(ManagerTest, FormatBufferSizeAppliesToDevicesCreatedAfterwards) {
    CaptureDevice* before = new CaptureDevice();
    Device::SetFormatBufferSize(8);
    CaptureDevice* after = new CaptureDevice();
    // Put back at once: the size is shared by later devices, while the one just made keeps its 8.
    Device::SetFormatBufferSize(4096);
    EXPECT_EQ(before->GetFormatBufferSize(), 4096u);
    EXPECT_EQ(after->GetFormatBufferSize(), 8u);
    Channel* channel = new Channel("small", after);
    channel->Printf("%s", "truncated");
    // Eight bytes less the terminator leave seven characters of \"truncated\".
    EXPECT_EQ(after->All(), "truncat");
    // The channel goes before the device it points to.
    delete channel;
    delete after;
    delete before;
}

TEST_F(ManagerTest, LayoutFlagsPrefixTheMessage) {
    CaptureDevice* device = new CaptureDevice();
    Channel* io = new Channel("io", device);
    FormatFlags flags;
    flags.channelName = true;
    flags.newline = true;
    io->SetFormat(flags);
    io->Printf("x");
    // Each enabled field is followed by a comma, then comes the message.
    EXPECT_EQ(device->All(), "io,x\n");

    device->pieces.clear();
    flags.file = true;
    flags.line = true;
    io->SetFormat(flags);
    io->Printf("no location");
    EXPECT_EQ(device->All(), "io,no location\n");  // file and line only while a location is set
    device->pieces.clear();
    // A location serves one message: the next Printf uses it up, which the IsLocationSet check
    // confirms.
    io->SetLocation("src/a.cpp", 77);
    io->Printf("m");
    EXPECT_EQ(device->All(), "io,src/a.cpp,77,m\n");
    EXPECT_FALSE(io->IsLocationSet());

    device->pieces.clear();
    flags = FormatFlags{};
    flags.date = true;
    flags.time = true;
    io->SetFormat(flags);
    io->Printf("t");
    // The clock's value is unknown to the test, so only the positions of digits and separators are
    // compared.
    EXPECT_TRUE(MatchesShape(device->All(), "99/99/99,99:99:99,t")) << device->All();
    delete io;
    delete device;
}

TEST_F(ManagerTest, NewChannelsCopyTheDefaultFormat) {
    FormatFlags flags;
    flags.newline = true;
    Manager::SetDefaultFormat(flags);
    EXPECT_TRUE(Manager::GetDefaultFormat().newline);
    Channel* channel = new Channel("fmt");
    EXPECT_TRUE(channel->GetFormat().newline);
    // The default channel was made in SetUp, before the change, and keeps the format it copied
    // then.
    EXPECT_FALSE(manager->GetDefaultChannel()->GetFormat().newline);
    Manager::SetDefaultFormat({});
    delete channel;
}

TEST_F(ManagerTest, ChannelHoldsSixteenDevicesAndWalksThemInSlotOrder) {
    // Attached to the default channel, where the Channel class sends its own complaints; it is not
    // part of the channel under test.
    CaptureDevice* system = new CaptureDevice();
    manager->GetDefaultChannel()->AddDevice(system);
    Channel* channel = new Channel("fan");
    std::vector<CaptureDevice*> devices;
    for (int i = 0; i < Channel::kMaxDevices; ++i) {
        devices.push_back(new CaptureDevice());
        EXPECT_TRUE(channel->AddDevice(devices.back()));
    }
    CaptureDevice* extra = new CaptureDevice();
    EXPECT_FALSE(channel->AddDevice(extra));
    EXPECT_EQ(system->All(), "Channel::AddDevice: out of devices, ignored (maximum is 16)\n");

    EXPECT_TRUE(channel->RemoveDevice(devices[3]));
    // Drops the earlier message, so the next comparison sees only the complaint about the second
    // removal.
    system->pieces.clear();
    EXPECT_FALSE(channel->RemoveDevice(devices[3]));
    EXPECT_EQ(system->All(), "Channel::RemoveDevice: device not found\n");

    int walked = 0;
    // GetNextDevice takes no argument: the position is kept in the channel, so two walks over one
    // channel cannot be nested.
    for (Device* d = channel->GetFirstDevice(); d != nullptr; d = channel->GetNextDevice()) {
        // Slot 3 is empty, so from the fourth step on the expected index is one higher: step 3
        // gives devices[4].
        EXPECT_EQ(d, devices[walked < 3 ? walked : walked + 1]);
        ++walked;
    }
    EXPECT_EQ(walked, Channel::kMaxDevices - 1);

    // A disabled device keeps its slot but gets no text; together with the removed one, two of the
    // sixteen stay empty.
    devices[5]->Disable();
    channel->Printf("hi");
    for (int i = 0; i < Channel::kMaxDevices; ++i)
        EXPECT_EQ(devices[i]->All(), (i == 3 || i == 5) ? "" : "hi") << i;

    // The default channel lives as long as the manager, so the device is taken out before it is
    // deleted and no pointer to it remains.
    manager->GetDefaultChannel()->RemoveDevice(system);
    delete channel;
    for (CaptureDevice* d : devices) delete d;
    delete extra;
    delete system;
}

TEST_F(ManagerTest, DebugOutputDeviceWritesByLength) {
    const auto log = CaptureDebugOutput();
    DebugOutputDevice* device = new DebugOutputDevice(8u, Device::FLAG_THREADSAFE);
    // No terminator follows the text, and the X would appear in the log if the given length were
    // ignored.
    const char unterminated[4] = {'a', 'b', 'c', 'X'};
    device->Output(unterminated, 3);
    device->Write("12345", 5);
    device->Write("678", 3);  // the cache is flushed as unterminated text
    // Output does not go through the cache, so cached text has to leave first to stay in front of
    // the long text.
    device->Flush();
    const std::string big(5000, 'z');
    device->Output(big.c_str(), static_cast<uint32_t>(big.size()));
    device->Write("tail", 4);
    delete device;  // cached text is not lost
    // Ends the copying before the file is read back.
    platform::SetDebugLogFile(nullptr);
    EXPECT_EQ(ReadFile(log), "abc12345678" + big + "tail");
}

TEST_F(ManagerTest, FileDeviceWritesChannelTextWithTheLayoutFlags) {
    const auto path = mDir / "channel.log";
    FileDevice* file = new FileDevice(path.c_str(), 32u, FileDevice::kModeText, Device::FLAG_THREADSAFE);
    ASSERT_TRUE(file->IsOpen());
    Channel* io = new Channel("io", file);
    FormatFlags flags;
    flags.channelName = true;
    flags.newline = true;
    io->SetFormat(flags);
    io->Printf("hello %d", 1);
    // The trace finds its target by name: it reaches the channel called \"io\" and through it the
    // same file.
    QV_TRACE("io", "traced");
    // Raw output gets neither the channel name nor a newline, so the file ends in a bare \"raw\".
    io->Output("raw", 3);
    // The channel goes first; deleting the file device afterwards writes out whatever its 32-byte
    // cache still holds.
    delete io;
    delete file;  // flushes and closes
    // The trace's closing newline is a message of its own and gets the layout too.
    EXPECT_EQ(ReadFile(path), "io,hello 1\nio,traced\nio,\n\nraw");
}

TEST_F(ManagerTest, FileDeviceTruncatesAnOldFile) {
    const auto path = mDir / "old.log";
    // The temporary stream closes at the end of the statement, so the old content is in the file
    // before the device opens it.
    std::ofstream(path) << "old content that is longer";
    FileDevice* file = new FileDevice(path.c_str(), FileDevice::kModeBinary, Device::FLAG_NONE);
    file->Write("new", 3);
    delete file;
    // The new text is shorter than the old, so a file that was only overwritten would still show
    // the old tail.
    EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(ManagerTest, FileDeviceThatCannotOpenIsDisabledWithoutABreak) {
    RecordingHandler handler;
    manager->SetAssertHandler(&handler);
    // The parent directories do not exist, and opening a file does not create them, so the open
    // has to fail.
    const auto path = mDir / "missing" / "dir" / "x.log";
    FileDevice* file = new FileDevice(path.c_str(), FileDevice::kModeText, Device::FLAG_NONE);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->IsEnabled());
    // Reported where the checks are compiled in.
    const size_t reports = zqtest::kDebugChecksCompiled ? 1u : 0u;
    EXPECT_EQ(handler.reports.size(), reports);
    // The check above does not stop the test, so the size is tested again before the first element
    // is read.
    if (handler.reports.size() == 1) {
        EXPECT_EQ(handler.reports[0].expression, "mHandle >= 0");
        EXPECT_EQ(handler.reports[0].message, "cannot open file " + path.string() + ", device disabled");
        // The flag marks the report as one that should not stop the program: a log file that
        // cannot be opened is survivable.
        EXPECT_EQ(handler.reports[0].breakFlags, kBreakNever);
    }
    Channel* channel = new Channel("skip", file);
    channel->Printf("skipped");  // a disabled device is skipped
    // Printing to the disabled device adds no second report.
    EXPECT_EQ(handler.reports.size(), reports);
    delete channel;
    delete file;
}

}  // namespace
}  // namespace manager_test
