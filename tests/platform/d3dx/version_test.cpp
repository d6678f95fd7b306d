/*
 * Checks that D3DXCheckVersion accepts the pair 32 and 34 and refuses three pairs that differ from
 * it.
 */
#include <gtest/gtest.h>

#include "platform/d3dx/d3dx_version.h"

namespace {

TEST(D3DXVersion, OnlyTheSdkPairingTheLibraryWasBuiltForPasses) {
    EXPECT_TRUE(d3dx::D3DXCheckVersion(32, 34));
    EXPECT_FALSE(d3dx::D3DXCheckVersion(32, 33));
    EXPECT_FALSE(d3dx::D3DXCheckVersion(31, 34));
    EXPECT_FALSE(d3dx::D3DXCheckVersion(0, 0));
}

}  // namespace
