// The manager: device lookup by path, the search path and its limits, the
// current directory, and the singleton's life.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "filesys_fixture.h"
#include "test_drivers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::filesys::Device;
using qv::core::filesys::Manager;

// Every test here starts with the instance that SetUp created, with "T:" registered and room for
// four search locations. The tests change that state through the manager and compare the whole
// search path as one string built by Locations. Tests of refused input also use a DispatchCapture
// to see what was reported. The last test does without the fixture because it creates and destroys
// the singleton itself.
class ManagerTest : public zqtest::FileSysTest {};

using zqtest::NamedDriver;

// Joins with '|', not the ';' that SetSearchPath splits on, so one comparison checks number, order
// and split points. An empty table gives an empty string.
std::string Locations(const Manager* manager) {
    std::string text;
    for (uint32_t i = 0; i < manager->GetNumSearchLocations(); ++i) {
        if (i != 0) text += '|';
        text += manager->GetSearchLocation(i)->mpText;
    }
    return text;
}

TEST_F(ManagerTest, StartsWithTheNullDeviceTheHostDriveAndTheProcessDirectory) {
    Device* nullDevice = Manager()->GetDefaultDevice();
    ASSERT_NE(nullDevice, nullptr);
    EXPECT_STREQ(nullDevice->GetDriver()->GetName(), "null:");
    EXPECT_EQ(Device::GetInstance("null:x"), nullDevice);
    // SetUp has already registered "T:", yet the host drive is still the one that follows the
    // default device.
    Device* drive = Manager()->GetDeviceAfterDefault();
    ASSERT_NE(drive, nullptr);
    EXPECT_STREQ(drive->GetDriver()->GetName(), "C:");
    EXPECT_FALSE(drive->IsRunning()) << "threads start on first use";
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(std::string(Manager()->GetCWD()), std::string("C:") + cwd);
    // Until a search path is set, the process directory is its only location.
    EXPECT_EQ(Locations(Manager()), std::string("C:") + cwd);
}

TEST_F(ManagerTest, FindsDevicesByPrefixIgnoringCase) {
    zqtest::DispatchCapture capture;
    EXPECT_EQ(Device::GetInstance("c:/data/x.dat"), Device::GetInstance("C:/data/x.dat"));
    EXPECT_EQ(Device::GetInstance("t:/x"), mDevice);
    // A path without a prefix falls to the default device silently, while an unknown prefix below
    // gives null and an assert.
    EXPECT_EQ(Device::GetInstance("x.dat"), Manager()->GetDefaultDevice());
    EXPECT_TRUE(capture.asserts.empty());

    EXPECT_EQ(Device::GetInstance("nope:/x.dat"), nullptr);
    // The expected count passes through WhereChecked because the assert is raised only in builds
    // that compile the checks.
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
    // A prefix longer than any device name matches nothing.
    EXPECT_EQ(Device::GetInstance("averyveryverylongdevicename:/x"), nullptr);
}

TEST_F(ManagerTest, QualifiesPathsWithTheCurrentDirectory) {
    std::filesystem::create_directories(mRoot / "drive" / "game");
    ASSERT_TRUE(Manager()->SetCWD("T:/game"));
    const struct {
        const char* path;
        // With "T:/game" current, a plain name is appended, a leading "./" is dropped, and a
        // leading "/" keeps the drive but leaves out the directory.
        const char* expected;
    } cases[] = {{"x.dat", "T:/game/x.dat"}, {"./x.dat", "T:/game/x.dat"}, {"/x.dat", "T:/x.dat"}};
    for (const auto& c : cases) {
        char buffer[256];
        EXPECT_EQ(Device::GetInstance(c.path, buffer), mDevice) << c.path;
        EXPECT_STREQ(buffer, c.expected);
    }
    // A path that does not fit the caller's buffer is refused.
    const std::string longPath(300, 'x');
    char buffer[256];
    EXPECT_EQ(Device::GetInstance(longPath.c_str(), buffer, sizeof(buffer)), nullptr);
}

TEST_F(ManagerTest, SetCWDKeepsItsOwnCopyAndRefusesBadPaths) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    std::filesystem::create_directories(mRoot / "drive" / "game");
    char caller[64];
    std::strcpy(caller, "T:/game");
    ASSERT_TRUE(Manager()->SetCWD(caller));
    // Overwrites the caller's buffer after the call; a manager that had kept the pointer would now
    // return "T:/changed".
    std::strcpy(caller, "T:/changed");
    EXPECT_STREQ(Manager()->GetCWD(), "T:/game");

    EXPECT_FALSE(Manager()->SetCWD("no/device"));
    EXPECT_TRUE(capture.ReportedMessage("The path must include a device specifier"));
    const std::string longPath = "T:/" + std::string(600, 'd');
    EXPECT_FALSE(Manager()->SetCWD(longPath.c_str()));
    // Neither refused call, the one without a device nor the overlong one, may disturb the current
    // directory.
    EXPECT_STREQ(Manager()->GetCWD(), "T:/game");

    capture.Clear();
    // Unlike the refusals above, a missing directory is reported but still accepted.
    EXPECT_TRUE(Manager()->SetCWD("T:/missing"));
    EXPECT_TRUE(capture.ReportedMessage("The directory does not exist"));
}

TEST_F(ManagerTest, SplitsTheSearchPathAndDropsTrailingSeparators) {
    NamedDriver big("big:");
    Manager()->RegisterDevice(&big, Manager::kDeviceFlagVirtual);
    ASSERT_TRUE(Manager()->SetSearchPath("big:;c:/data/"));
    // The text keeps the caller's lower-case "c:" and loses only the trailing slash; the device
    // lookup ignores case.
    EXPECT_EQ(Locations(Manager()), "big:|c:/data");
    EXPECT_EQ(Manager()->GetSearchLocation(0)->mDevice, Device::GetInstance("big:"));
    EXPECT_EQ(Manager()->GetSearchLocation(1)->mDevice, Device::GetInstance("C:"));
}

TEST_F(ManagerTest, AddsAndRemovesLocations) {
    ASSERT_TRUE(Manager()->SetSearchPath("T:/one"));
    // The flag chooses the end: true puts the location in front of the existing ones, false behind
    // them.
    ASSERT_TRUE(Manager()->AddSearchLocation("C:/two", true));
    EXPECT_EQ(Locations(Manager()), "C:/two|T:/one");
    ASSERT_TRUE(Manager()->AddSearchLocation("T:/three", false));
    EXPECT_EQ(Locations(Manager()), "C:/two|T:/one|T:/three");

    EXPECT_TRUE(Manager()->RemoveSearchLocation("T:/three"));
    EXPECT_EQ(Locations(Manager()), "C:/two|T:/one");
    // Removing a location that is not in the table returns false.
    EXPECT_FALSE(Manager()->RemoveSearchLocation("T:/absent"));
    EXPECT_TRUE(Manager()->RemoveSearchLocation("C:/two"));
    EXPECT_EQ(Locations(Manager()), "T:/one");
}

TEST_F(ManagerTest, KeepsTheSearchPathInsideItsLimits) {
    zqtest::DispatchCapture capture;
    ASSERT_TRUE(Manager()->SetSearchPath("T:/a"));
    // Longer than the 1024-byte buffer: refused, the old path stays.
    const std::string longPath = "T:/" + std::string(1100, 'p');
    EXPECT_FALSE(Manager()->SetSearchPath(longPath.c_str()));
    EXPECT_EQ(Locations(Manager()), "T:/a");
    // Comparing two booleans covers both kinds of build: an assert must appear where the checks
    // are compiled and must not appear elsewhere.
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);

    // Five locations for a table of four: the first four are kept.
    capture.Clear();
    // Overflowing the table still returns true, unlike the overlong string above, which fails as a
    // whole. The limit of four comes from mMaxSearchLocations in the fixture.
    EXPECT_TRUE(Manager()->SetSearchPath("T:/1;T:/2;T:/3;T:/4;T:/5"));
    EXPECT_EQ(Locations(Manager()), "T:/1|T:/2|T:/3|T:/4");
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);

    // A location with an unknown device is reported and left out.
    capture.Clear();
    // One bad entry does not fail the call; the valid ones after it are still taken.
    EXPECT_TRUE(Manager()->SetSearchPath("nope:/x;T:/b"));
    EXPECT_EQ(Locations(Manager()), "T:/b");
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);

    // Adding past the buffer is refused as well.
    EXPECT_FALSE(Manager()->AddSearchLocation(longPath.c_str(), true));
    EXPECT_EQ(Locations(Manager()), "T:/b");
}

TEST_F(ManagerTest, UnregistersDevicesOnce) {
    NamedDriver extra("x:");
    Device* device = Manager()->RegisterDevice(&extra);
    EXPECT_EQ(Device::GetInstance("X:/a"), device);
    EXPECT_TRUE(Manager()->UnregisterDevice(device));
    // The device is no longer registered, so a repeated call reports false.
    EXPECT_FALSE(Manager()->UnregisterDevice(device));
}

// A plain TEST, since the fixture would already hold an instance. GetInstance creates one on
// demand, and a later CreateInstance reports the clash and returns the existing one.
TEST(ManagerLife, ReportsASecondCreationAndADestroyWithoutInstance) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    Manager* first = Manager::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Manager::GetInstance(), first);
    EXPECT_EQ(Manager::CreateInstance(qv::core::filesys::Options()), first);
    EXPECT_TRUE(capture.ReportedMessage("instance already exists."));
    Manager::DestroyInstance();
    // PeekInstance has to be used here, because GetInstance would create a new manager and spoil
    // the second destroy.
    EXPECT_EQ(Manager::PeekInstance(), nullptr);
    capture.Clear();
    Manager::DestroyInstance();
    EXPECT_TRUE(capture.ReportedMessage("instance does not exist, call Manager::CreateInstance() first."));
}

}  // namespace
