// ProductUpdateObserver: how a product update reports to whoever started
// it. Progress may be reported from the patch thread, so an observer keeps
// the numbers in ProgressValues, which the game thread reads each frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace Quib {

enum ProductUpdateFailureCode : int32_t {
    PRODUCTUPDATE_CANCELLED = 2,
    PRODUCTUPDATE_TIMEOUT = 3,
    PRODUCTUPDATE_FAILED = 4,
};

class ProductUpdateObserver {
  public:
    virtual void ProductUpdateSuccess() = 0;
    virtual void ProductUpdateFailure(int32_t code) = 0;
    virtual void ProductUpdateProgress(uint32_t phase, uint32_t fileNumber, uint32_t fileCount, uint32_t percent) = 0;
    virtual ~ProductUpdateObserver() = default;
};

// The last progress report; each number is published on its own.
struct ProgressValues {
    std::atomic<uint32_t> phase{0};
    std::atomic<uint32_t> fileNumber{0};
    std::atomic<uint32_t> fileCount{0};
    std::atomic<uint32_t> percent{0};
    void Clear() {
        phase = 0;
        fileNumber = 0;
        fileCount = 0;
        percent = 0;
    }
};

}  // namespace Quib
