// Which parts a device's formatter puts before each message. The Manager
// keeps a process-wide default set; each channel copies it when created.
#pragma once

namespace qv::core::debug {

struct FormatFlags {
    bool date = false;
    bool time = false;
    bool file = false;
    bool line = false;
    bool channelName = false;
    bool newline = false;
};

}  // namespace qv::core::debug
