// The stream through which databases are loaded and saved. A load opens it
// once for reading (maxSize 0), a save once for writing with the exact data
// size; every successful Open is matched by one Close. Read and Write report
// the bytes moved in `done`; a count other than the request is a failure.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class IOCallback {
  public:
    virtual ~IOCallback() = default;
    virtual KDbError Open(unsigned maxSize, bool read) = 0;
    virtual KDbError Close() = 0;
    virtual KDbError Read(void* buffer, unsigned size, unsigned* done) = 0;
    virtual KDbError Write(void* buffer, unsigned size, unsigned* done) = 0;
    // Moves relative to the current position without transferring data.
    virtual KDbError Seek(int delta) = 0;
    // Padding bytes wanted after `dataSize` bytes of data.
    virtual unsigned GetPaddingSize(unsigned dataSize) = 0;
};

}  // namespace Vy::Kodb
