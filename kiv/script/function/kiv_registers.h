// Register frames over the runtime's register block. Every top-level
// execution and every call of a DefineFunction2 function opens a frame; a
// frame's registers follow the registers in use by the frame below it.
// Registers hold one reference each; a closed frame's registers are set back
// to the undefined value. Simulation thread only.
#pragma once

#include <cstdint>

class KivValue;
class KivReferenceVisitor;

namespace KivRegisters {

constexpr int32_t MAX_REGISTERS_IN_FUNCTION = 256;

// Opens a frame after the registers in use; returns the frame base to give
// to CloseFrame.
int32_t OpenFrame();
// Releases the current frame's registers and goes back to `savedBase`.
void CloseFrame(int32_t savedBase);
// Register `n` of the current frame, without a reference; the undefined
// value (reported) outside the frame.
KivValue* Get(int32_t n);
// Stores `value` with a reference; outside the frame it is reported and
// nothing is stored.
void Set(int32_t n, KivValue* value);

int32_t GetFrameBase();
int32_t GetFrameCount();
// True when no frame is open and every register is undefined (reported
// otherwise); checked before the block is freed.
bool CheckAllClosed();
// Reports every register in use (for the collector's root walk).
void TraverseReferences(KivReferenceVisitor& visitor);
// Forgets the frame bookkeeping (start-up).
void Reset();

}  // namespace KivRegisters
