// A file name in the temporary folder that belongs to this process alone:
// the same test program may run in several checkouts at once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace zq_test {

inline std::string ProcessTempPath(const std::string& name) {
    return ::testing::TempDir() + "zq_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace zq_test
