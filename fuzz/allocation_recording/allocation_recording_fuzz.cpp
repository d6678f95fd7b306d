// Fuzzes the reader of allocation recordings: every record is read within the
// bytes given and the reader always moves on; then the bytes are played back
// as a recording file, with blocks from a bounded function that checks that
// only blocks it handed out, and each only once, come back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "allocator/recorder/allocation_recorder.h"

namespace {

using Vy::Allocator::AllocationRecorder;

struct Blocks {
    std::set<void*> live;
};

// Small blocks only, so that hostile sizes cannot exhaust the machine.
void Play(AllocationRecorder::PlaybackRequest* request, void* context) {
    Blocks* blocks = static_cast<Blocks*>(context);
    using R = AllocationRecorder::PlaybackRequest;
    // A failed reallocation keeps the old block, as realloc does.
    if (request->mRequest != R::kFree && request->mnTotalSize > 65536) return;
    if (request->mRequest == R::kFree || request->mRequest == R::kRealloc) {
        if (request->mpData) {
            if (!blocks->live.erase(request->mpData)) abort();  // never handed out, or already freed
            free(request->mpData);
        }
        if (request->mRequest == R::kFree) return;
    }
    request->mpResult = malloc(request->mnTotalSize + 1);
    if (request->mpResult) blocks->live.insert(request->mpResult);
}

const std::string& FilePath() {
    static const std::string path = "/tmp/zq_fuzz_recording_" + std::to_string(getpid()) + ".txt";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] { return freopen("/dev/null", "w", stdout) != nullptr; }();
    (void)quiet;
    std::vector<char> bytes(data, data + size);
    const char* end = bytes.data() + bytes.size();
    for (const char* cursor = bytes.data(); cursor < end;) {
        Vy::Allocator::ParsedRecord record;
        const char* next = Vy::Allocator::ParseRecord(cursor, end, &record);
        if (next <= cursor || next > end) abort();
        if (record.mpText && (record.mpText < cursor || record.mpText + record.mnTextLength > end)) abort();
        if (record.mnFieldsRead > Vy::Allocator::kMaxRecordFields) abort();
        cursor = next;
    }

    FILE* file = fopen(FilePath().c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    Blocks blocks;
    {
        AllocationRecorder player;
        player.SetPlaybackFunction(&Play, &blocks);
        if (player.Open(AllocationRecorder::kModePlayback, FilePath().c_str(),
                        AllocationRecorder::kPlaybackKindFunction)) {
            player.PlaybackEvents(100000);
            if (player.GetLiveBlockCount() > blocks.live.size()) abort();
        }
    }
    for (void* block : blocks.live) free(block);
    remove(FilePath().c_str());
    return 0;
}
