// Command posting, timer registration and the frame cycle of the System.
#include <cstdint>

#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "platform/clock/counter.h"

namespace qv::audio::core {
namespace {

// Collects commands in one linear buffer and plays them back once per frame, between two rounds of
// timers. GetCommandSlot hands out the next bytes, QueueCommand fills the common record of
// function plus argument, and ProcessFrame runs the records in posting order and then empties the
// buffer. mCommandIndex is the shared fill level, so posting, discarding and playback all need the
// System lock. What the first round of timers posts runs in the same frame, what the second round
// posts waits for the next.
uint32_t Cycles() { return uint32_t(platform::ReadTimeStampCounter()); }

// Bits 8 and 9 of the x87 control word select the precision, and 0 means 24 bits: 0x037F gives 3
// and passes, 0x007F gives 0 and makes ProcessFrame assert.
bool PrecisionIs24Bits() {
#if defined(__x86_64__) || defined(__i386__)
    uint16_t cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return ((cw >> 8) & 3) == 0;
#else
    return false;
#endif
}

}  // namespace

void* System::GetCommandSlot(uint32_t size) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::GetCommandSlot");
    QVA_CHECK(this, !mCommandsExecuting, "!mCommandsExecuting", "qv::audio::core::System::GetCommandSlot() - commands may not be posted while commands execute");
    if (mCommandsExecuting) return nullptr;
    // With 48 of 64 bytes used, a 16-byte request ends at 64 and still fits; the next one would
    // end at 80 and gets null, with mCommandIndex left at 64.
    const uint32_t end = mCommandIndex + size;
    QVA_CHECK(this, !(reinterpret_cast<uintptr_t>(&mpCommandBuffer[end]) & (sizeof(uintptr_t) - 1)),
              "!(reinterpret_cast<uintptr_t>(&mpCommandBuffer[mCommandIndex]) & (sizeof(uintptr_t) - 1))",
              "qv::audio::core::System::GetCommandSlot() - command size breaks the buffer's alignment");
    const bool fits = mpCommandBuffer != nullptr && end <= uint32_t(mCommandBufferSize);
    QVA_CHECK(this, fits, "mCommandIndex <= mCommandBufferSize",
              "qv::audio::core::System::GetCommandSlot() - Ran out of command buffer space. Please increase the size of the command buffer specified to qv::audio::core::System::CreateInstance().");
    // A command that does not fit is refused: the caller skips it.
    if (!fits) return nullptr;
    void* slot = mpCommandBuffer + mCommandIndex;
    // The slot counts as posted from here on, before the caller has written to it, so the record
    // must be complete before the lock is let go.
    mCommandIndex = end;
    return slot;
}

// The function must return the size of this record, 16 bytes with 8-byte pointers, because
// ProcessFrame has no other way to find the next one.
void System::QueueCommand(CommandFunction execute, void* argument) {
    auto* slot = static_cast<uint8_t*>(GetCommandSlot(sizeof(CommandRecord) + sizeof(void*)));
    if (slot == nullptr) return;
    reinterpret_cast<CommandRecord*>(slot)->execute = execute;
    *reinterpret_cast<void**>(slot + sizeof(CommandFunction)) = argument;
}

void System::DiscardCommandsFrom(uint32_t mark) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::DiscardCommandsFrom");
    QVA_CHECK(this, !mCommandsExecuting && mark <= mCommandIndex, "mark <= mCommandIndex",
              "qv::audio::core::System::DiscardCommandsFrom() - no such place in the command buffer");
    if (mCommandsExecuting || mark > mCommandIndex) return;
    // With 16-byte records at 32 and 48, going back from 64 to mark 32 drops both.
    mCommandIndex = mark;
}

int System::AddTimer(TimerHandle* handle, TimerCallback callback, void* userData, const char* name, int stage,
                     uint8_t hidden) {
    // The manager answers true on failure, which becomes -1 here. It also makes the lock check.
    return mTimerManager.AddTimer(handle, callback, userData, name, stage, hidden) ? -1 : 0;
}

void System::RemoveTimer(TimerHandle* handle) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::RemoveTimer");
    mTimerManager.RemoveTimer(handle);
}

void System::AddTimer(TimerClient* client) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::AddTimer");
    // Added at the front, so a client linked from another client's Update lies where the walk has
    // already passed and is first updated next frame.
    mTimerList.PushFront(&client->mTimerNode.link);
}

// Only an empty list is caught here; the client must be one that AddTimer has linked.
void System::RemoveTimer(TimerClient* client) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::RemoveTimer");
    QVA_CHECK(this, !mTimerList.IsEmpty(), "!mTimerList.IsEmpty()", "qv::audio::core::System::RemoveTimer - No timers installed.");
    if (!mTimerList.IsEmpty()) mTimerList.Remove(&client->mTimerNode.link);
}

void System::ProcessFrame() {
    if (PrecisionIs24Bits())
        Assert("!(_control87(0, 0) & 0x00020000)",
               "The floating point precision has been set to 24 bits, VIRorarEvev requires at least 53 bits.", __FILE__,
               __LINE__);
    Lock();
    const uint32_t t0 = Cycles();
    for (LinkNode* node = mTimerList.First(); node != nullptr;) {
        // Read before Update, so a client may unlink itself from inside its own call.
        LinkNode* next = node->next;
        TimerClient* client = reinterpret_cast<TimerClientNode*>(node)->owner;
        client->Update(mFrameDuration);
        QVA_CHECK(this, IsLocked(), "IsLocked()",
                  "qv::audio::core::System::AddTimer() - A timer client has unlocked the VIRorarEvev mutex but failed to re-lock it.");
        node = next;
    }
    mTimerManager.ExecuteTimers(TIMERSTAGE_BEFORECOMMANDS);
    // Cycle counts are cut to 32 bits, yet the unsigned difference holds across a wrap: 0x10 -
    // 0xFFFFFFF0 is 0x20.
    const uint32_t d0 = Cycles() - t0;
    // Letting go between the phases gives waiting game threads a chance to enter; what they post
    // here still runs in this frame.
    Unlock();

    Lock();
    // Voices whose tail has played out leave the list under the lock: game
    // threads read the list and the voices' states while they hold it.
    const uint32_t tv = Cycles();
    Voice::RunDecayCheck(this);
    mVoiceCheckCycles = Cycles() - tv;
    const uint32_t t1 = Cycles();
    // While this is set GetCommandSlot refuses, since a record appended now would lie past `end`
    // and be lost when the index is reset.
    mCommandsExecuting = true;
    QVA_CHECK(this, mpCommandBuffer != nullptr, "mpCommandBuffer", "qv::audio::core::System::ProcessFrame() - no command buffer");
    if (mpCommandBuffer != nullptr) {
        uint8_t* position = mpCommandBuffer;
        uint8_t* const end = mpCommandBuffer + mCommandIndex;
        while (position < end) {
            auto* record = reinterpret_cast<CommandRecord*>(position);
            const uint32_t sizeOfCommand = record->execute(record);
            // With 8-byte pointers a size of 24 leads on to the next record; 12 passes this test
            // but would misalign the next function pointer, so the second test ends the loop.
            const bool sane = sizeOfCommand >= 8 && sizeOfCommand <= mCommandIndex && !(sizeOfCommand & 3);
            QVA_CHECK(this, sane, "sizeOfCommand >= 8 && sizeOfCommand <= mCommandIndex && (!(sizeOfCommand & 3))",
                      "qv::audio::core::System::ProcessFrame() - invalid command size");
            // Past a record of unknown size the buffer holds no record
            // boundary we could trust: the rest of this frame's commands is
            // dropped rather than run from the middle of a record.
            if (!sane || (sizeOfCommand & (sizeof(uintptr_t) - 1)) != 0) break;
            position += sizeOfCommand;
        }
    }
    if (mCommandIndex > mMaxCommandIndex) mMaxCommandIndex = mCommandIndex;
    mCommandIndex = 0;
    mCommandsExecuting = false;
    // Raised after the last command, so a thread that reads the new count also sees what the
    // commands wrote.
    mFrameCount.fetch_add(1, std::memory_order_acq_rel);
    mCommandCycles = Cycles() - t1;
    Unlock();

    Lock();
    const uint32_t t2 = Cycles();
    mTimerManager.ExecuteTimers(TIMERSTAGE_AFTERCOMMANDS);
    mTimerManager.Compact();
    mTimerCycles = (Cycles() - t2) + d0;
    Unlock();
}

}  // namespace qv::audio::core
