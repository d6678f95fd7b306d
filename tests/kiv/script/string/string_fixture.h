// Test fixture: a general pool over the counting test host, attached to the
// string class for the test's life.
#pragma once

#include <gtest/gtest.h>

#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/string/vy_string.h"
#include "tests/support/kiv_host.h"

class StringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.Create(64 * 1024, 64 * 1024, 4, 256, 0, false, 0, true));
        VyStringC::MemInitialize(&pool);
    }
    void TearDown() override {
        VyStringC::MemUninitialize();
        pool.Destroy();
    }
    uint32_t LiveBlocks() { return pool.GetStatistics().itemsAllocated; }

    zqtest::KivHost host;
    FERUL_PoolManager pool{zqtest::KivHost::Functions()};
};
