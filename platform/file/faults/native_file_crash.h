// A process that ends in the middle of a save, a test tool beside the
// planted faults: it shows that a saver leaves the old file or the new one
// at every moment, never a cut or empty one.
//
// The steps of a save are the calls through the file seam that change the
// disk: an open for writing, a write, a flush, the close of a file opened
// for writing, a rename and a directory sync. Armed at step n (1 = the next
// one), the tool takes every file below `folder` as the disk holds it just
// before step n (just after it, for an open), which is what a process killed
// there leaves, and lets the save run on; Restore then puts the folder back
// as the crash left it, for the load that a new start would make. Armed at
// 0 it only counts the steps. The tool takes the seam for its life: it
// replaces an armed fault, and arming one replaces it.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class NativeFileCrash {
  public:
    NativeFileCrash(const char* folder, uint32_t step);
    ~NativeFileCrash();
    NativeFileCrash(const NativeFileCrash&) = delete;
    NativeFileCrash& operator=(const NativeFileCrash&) = delete;

    // The steps seen so far.
    uint32_t Steps() const;
    // True once the armed step was reached.
    bool Crashed() const;
    // Puts the folder back as the crash left it; false when the armed step
    // was not reached or the folder could not be rewritten.
    bool Restore();

    struct State;

  private:
    std::unique_ptr<State> mState;
};

}  // namespace platform
