// The image library manager's life cycle and its checks.
#include "engine/imageoperate/manager.h"

#include <gtest/gtest.h>

#include "tests/engine/imageoperate/test_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::imageoperate::IConverterFactory;
using qv::graphics::imageoperate::IReaderFactory;
using qv::graphics::imageoperate::IWriterFactory;
using qv::graphics::imageoperate::Manager;

TEST(ImageManager, OptionsLifeCycle) {
    zqtest::DispatchCapture capture;
    zqtest::CountingResourceAllocator allocator;
    int token = 0;
    auto* reader = reinterpret_cast<IReaderFactory*>(&token);
    auto* writer = reinterpret_cast<IWriterFactory*>(&token);
    auto* converter = reinterpret_cast<IConverterFactory*>(&token);

    Manager::Release();
    EXPECT_EQ(capture.ReportedMessage("Instance does not exist, call Manager::Initialize"), zqtest::kDebugChecksCompiled);
    capture.Clear();

    Manager::Options options(&allocator, reader, writer, converter);
    ASSERT_TRUE(Manager::Initialize(options));
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(Manager::GetAllocator(), &allocator);
    EXPECT_EQ(Manager::GetReaderFactory(), reader);
    EXPECT_TRUE(Manager::Initialize(options));  // reported, the first instance stays
    EXPECT_EQ(capture.ReportedMessage("Instance already exists"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(allocator.live, 1);
    Manager* instance = Manager::GetInstance();

    capture.Clear();
    EXPECT_FALSE(Manager::SetSharedInstance(instance));  // refused: the owned instance stays owned
    EXPECT_FALSE(Manager::IsSharedInstance());
    EXPECT_EQ(capture.ReportedMessage("Unable to use a shared instance when ImageOperate manager already initilized"), zqtest::kDebugChecksCompiled);
    Manager::Release();
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_EQ(allocator.live, 0);

    capture.Clear();
    EXPECT_EQ(Manager::GetAllocator(), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Manager is not initilized, call Manager::Initialize with a valid option set"), zqtest::kDebugChecksCompiled);

    options.SetReaderFactory(nullptr);
    EXPECT_EQ(capture.ReportedMessage("Cannot set Manager's reader factory to NULL"), zqtest::kDebugChecksCompiled);
    EXPECT_TRUE(Manager::SetSharedInstance(nullptr));
    EXPECT_FALSE(Manager::IsSharedInstance());
}

TEST(ImageManager, SharedInstanceBelongsToItsCreator) {
    zqtest::CountingResourceAllocator allocator;
    int token = 0;
    Manager::Options options(&allocator, reinterpret_cast<IReaderFactory*>(&token),
                             reinterpret_cast<IWriterFactory*>(&token), reinterpret_cast<IConverterFactory*>(&token));
    ASSERT_TRUE(Manager::Initialize(options));
    Manager* owned = Manager::GetInstance();
    Manager::SetSharedInstance(nullptr);  // detach
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_TRUE(Manager::SetSharedInstance(owned));
    EXPECT_TRUE(Manager::IsSharedInstance());
    Manager::Release();  // a shared instance is only detached, not freed
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    allocator.Free(owned);
}

}  // namespace
