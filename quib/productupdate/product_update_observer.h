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

// Why an update failed, for the words the player reads.
enum ProductUpdateCause : int32_t {
    PRODUCTUPDATE_CAUSE_NONE = 0,
    PRODUCTUPDATE_CAUSE_NO_DESCRIPTION,   // the server describes no update
    PRODUCTUPDATE_CAUSE_BAD_DESCRIPTION,  // refused whole before any download
    PRODUCTUPDATE_CAUSE_NO_FOLDER,        // the update's folder could not be made
    PRODUCTUPDATE_CAUSE_STALLED,          // a download sent nothing for its bound
    PRODUCTUPDATE_CAUSE_TOO_SLOW,         // a download crawled below the least rate
    PRODUCTUPDATE_CAUSE_TOO_LONG,         // a download took longer than its bound
    PRODUCTUPDATE_CAUSE_NOT_SERVED,       // a file was refused or cut off
    PRODUCTUPDATE_CAUSE_CHECKSUM,         // a file did not match its checksum
    PRODUCTUPDATE_CAUSE_NOT_WRITTEN,      // a downloaded file could not be written
    PRODUCTUPDATE_CAUSE_NOT_APPLIED,      // a patch could not be applied
    PRODUCTUPDATE_CAUSE_NOT_INSTALLED,    // the files could not be put in place
    PRODUCTUPDATE_CAUSE_TIMED_OUT,        // the whole update took longer than its bound
};

class ProductUpdateObserver {
  public:
    virtual void ProductUpdateSuccess() = 0;
    // `cause` says why when `code` is PRODUCTUPDATE_FAILED or _TIMEOUT.
    virtual void ProductUpdateFailure(int32_t code, int32_t cause) = 0;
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
