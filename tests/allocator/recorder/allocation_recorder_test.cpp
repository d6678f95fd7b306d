// The allocation recorder: recording a heap through its hook, playing the
// file back by every kind, and the messages for records it cannot use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allocator/recorder/allocation_recorder.h"

namespace Vy::Allocator {
namespace {

using Recorder = AllocationRecorder;

// A file in the temporary directory, removed with the fixture.
class TempFile {
public:
    explicit TempFile(const std::string& contents = {}) {
        char pattern[] = "/tmp/zq_recording_XXXXXX";
        const int fd = mkstemp(pattern);
        EXPECT_GE(fd, 0);
        close(fd);
        mPath = pattern;
        std::ofstream(mPath, std::ios::binary) << contents;
    }
    ~TempFile() { remove(mPath.c_str()); }
    const char* Path() const { return mPath.c_str(); }
    std::string Read() const {
        std::ifstream in(mPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string mPath;
};

std::string Hex(const void* p) {
    char text[32];
    snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

size_t AllocatedBlocks(GeneralAllocator& heap) {
    size_t count = 0;
    heap.ReportHeap([](const GeneralAllocator::BlockInfo*, void* n) { return ++*static_cast<size_t*>(n) != 0; },
                    &count, GeneralAllocator::kReportFlagAllocated, true, nullptr, 0);
    return count;
}

TEST(AllocationRecorder, RecordsEveryRequestOfTheHookedHeap) {
    TempFile file;
    GeneralAllocator heap(nullptr, 1 << 20);
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(Recorder::kModeRecord, file.Path(), Recorder::kPlaybackKindGeneralAllocator));
    EXPECT_FALSE(recorder.Open(Recorder::kModeRecord, file.Path(), 3)) << "already open";
    recorder.SetAllocatorToRecord(&heap, true);

    void* m = heap.Malloc(16, 0x10);
    void* c = heap.Calloc(3, 7);
    void* r = heap.Realloc(m, 500);
    void* a = heap.MallocAligned(24, 64);
    void* o = heap.MallocAligned(24, 64, 16);
    void* z = heap.MallocAligned(8, 0);
    void** many = heap.MallocMultiple(2, size_t(8), nullptr);  // aggregates are not recorded
    heap.Free(r);
    heap.Free(nullptr);
    EXPECT_EQ(recorder.GetEventCount(), 8u);
    recorder.Close();
    heap.Free(c);  // unhooked by Close
    const std::string expected = "m " + Hex(m) + " 16 10\n" + "c " + Hex(c) + " 3 7\n" + "r " + Hex(r) + " " +
                                 Hex(m) + " 500\n" + "a " + Hex(a) + " 24 64\n" + "o " + Hex(o) + " 24 64 16\n" +
                                 "m " + Hex(z) + " 8\n" + "f " + Hex(r) + "\n" + "f 0\n";
    EXPECT_EQ(file.Read(), expected);
    heap.Free(a);
    heap.Free(o);
    heap.Free(z);
    heap.Free(many[0]);
    heap.Free(many[1]);
    heap.Free(many);
}

// A workload with every kind of request; everything is freed in the end.
void RunWorkload(GeneralAllocator& heap) {
    std::mt19937 random(7);
    std::vector<void*> live;
    for (int i = 0; i < 3000; ++i) {
        const unsigned roll = random() % 10;
        const size_t size = 1 + random() % (roll < 8 ? 300 : 20000);
        if (roll < 4 || live.empty()) {
            live.push_back(heap.Malloc(size));
        } else if (roll == 4) {
            live.push_back(heap.Calloc(1 + random() % 8, size / 8 + 1));
        } else if (roll == 5) {
            live.push_back(heap.MallocAligned(size, size_t(16) << (random() % 4), (random() % 2) * 16));
        } else if (roll == 6) {
            void*& p = live[random() % live.size()];
            p = heap.Realloc(p, size);
        } else {
            const size_t i = random() % live.size();
            heap.Free(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (void* p : live) heap.Free(p);
}

TEST(AllocationRecorder, APlayedBackRecordingLeavesTheHeapEmpty) {
    TempFile file;
    {
        GeneralAllocator heap;
        Recorder recorder(Recorder::kModeRecord, file.Path(), 0);
        recorder.SetAllocatorToRecord(&heap, true);
        RunWorkload(heap);
    }
    const std::string text = file.Read();
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
    ASSERT_GT(lines, 3000u);

    for (const int32_t kind : std::initializer_list<int32_t>{Recorder::kPlaybackKindGeneralAllocator, Recorder::kPlaybackKindGeneralAllocatorDebug,
                               Recorder::kPlaybackKindMalloc, Recorder::kPlaybackKindNew, 0}) {
        SCOPED_TRACE(kind);
        Recorder player;
        ASSERT_TRUE(player.Open(Recorder::kModePlayback, file.Path(), kind));
        EXPECT_EQ(player.GetTotalEventCount(), lines);
        testing::internal::CaptureStdout();
        player.PlaybackEvents(UINT32_MAX);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a clean recording gives no message";
        EXPECT_EQ(player.GetEventCount(), lines);
        EXPECT_EQ(player.GetLiveBlockCount(), 0u);
        EXPECT_FALSE(player.PlaybackNextEvent());
        if (kind == Recorder::kPlaybackKindGeneralAllocator) {
            EXPECT_EQ(AllocatedBlocks(*player.GetPlaybackAllocator()), 0u);
            EXPECT_TRUE(player.GetPlaybackAllocator()->ValidateHeap(3));
        }
    }
}

TEST(AllocationRecorder, TheCustomFunctionSeesEveryRequest) {
    const std::string trace = "m a3f010 16\nc b00000 3 8 1\no c00000 40 64 16\nr d00000 a3f010 100\nf d00000\n"
                              "f b00000\nf c00000";
    TempFile file(trace);
    struct Seen {
        std::vector<Recorder::PlaybackRequest> requests;
        std::vector<std::vector<char>> blocks;
    } seen;
    auto play = [](Recorder::PlaybackRequest* r, void* context) {
        Seen* s = static_cast<Seen*>(context);
        s->requests.push_back(*r);
        if (r->mRequest != Recorder::PlaybackRequest::kFree) {
            s->blocks.emplace_back(r->mnTotalSize + 1);
            r->mpResult = s->blocks.back().data();
        }
    };
    Recorder player;
    player.SetPlaybackFunction(play, &seen);
    ASSERT_TRUE(player.Open(Recorder::kModePlayback, file.Path(), Recorder::kPlaybackKindFunction));
    seen.blocks.reserve(16);
    player.PlaybackEvents(100);
    ASSERT_EQ(seen.requests.size(), 7u);
    using R = Recorder::PlaybackRequest;
    EXPECT_EQ(seen.requests[0].mRequest, R::kMalloc);
    EXPECT_EQ(seen.requests[0].mnSize, 16u);
    EXPECT_EQ(seen.requests[1].mRequest, R::kCalloc);
    EXPECT_EQ(seen.requests[1].mnTotalSize, 24u);
    EXPECT_EQ(seen.requests[1].mnCount, 3u);
    EXPECT_EQ(seen.requests[1].mnFlags, 1u);
    EXPECT_EQ(seen.requests[2].mRequest, R::kMallocAligned);
    EXPECT_EQ(seen.requests[2].mnAlignment, 64u);
    EXPECT_EQ(seen.requests[2].mnAlignmentOffset, 16u);
    EXPECT_EQ(seen.requests[3].mRequest, R::kRealloc);
    EXPECT_EQ(seen.requests[3].mpData, seen.blocks[0].data());
    EXPECT_EQ(seen.requests[4].mRequest, R::kFree);
    EXPECT_EQ(seen.requests[4].mpData, seen.blocks[3].data());
    EXPECT_EQ(static_cast<unsigned char>(seen.blocks[2][39]), 0xEE) << "blocks are filled over the request";
    EXPECT_EQ(seen.blocks[2][40], 0);
    EXPECT_EQ(player.GetLiveBlockCount(), 0u);
}

TEST(AllocationRecorder, BadRecordsAreReportedAndSkipped) {
    struct Case {
        const char* name;
        std::string trace;
        std::string messages;
        uint32_t events;
        size_t live;
    };
    const Case cases[] = {
        {"free of a low pointer", "f 1234\n", "Bad record (event #0): f 1234\n", 1, 0},
        {"free of 0 does nothing", "f 0\n", "", 1, 0},
        {"count beyond the limit", "c a3f010 2000000 4\n", "Bad record (event #0): c a3f010 2000000 4\n", 1, 0},
        {"low result", "m a3f0 16\n", "Bad record (event #0): m a3f0 16.\n", 1, 0},
        {"size beyond the limit", "m a3f010 1073741824\n", "Bad record (event #0): m a3f010 1073741824.\n", 1, 0},
        {"alignment beyond the limit", "a a3f010 16 131072\n", "Bad record (event #0): a a3f010 16 131072.\n", 1, 0},
        {"too few fields", "o a3f010 16 64\n", "Bad record (event #0): o a3f010 16 64.\n", 1, 0},
        {"unknown letter, then a good record", "x 1 2\nm a3f010 16\n", "Bad record (event #0): x 1 2\n", 1, 1},
        {"free of an unknown block", "m a3f010 16\nf b3f010\n", "Pointer not found for Free: 0xb3f010 (event #1).\n",
         2, 1},
        {"realloc of an unknown block", "r b0000 a3f010 16\n", "Bad record (event #0): r b0000 a3f010 16\n", 1, 0},
        {"realloc beyond the limit is passed over", "r b0000 0 1073741824\n", "", 1, 0},
        {"realloc of null allocates", "r b0000 0 16\n", "", 1, 1},
        {"record without fields is passed over", "m zz\nf 0\n", "", 1, 0},
        {"last record without a line feed", "m a3f010 16\nf a3f010", "", 2, 0},
        {"a shadowed address frees the newer block first", "m a3f010 16\nm a3f010 32\nf a3f010\n", "", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.trace);
        Recorder player;
        ASSERT_TRUE(player.Open(Recorder::kModePlayback, file.Path(), Recorder::kPlaybackKindGeneralAllocator));
        testing::internal::CaptureStdout();
        player.PlaybackEvents(100);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.messages);
        EXPECT_EQ(player.GetEventCount(), c.events);
        EXPECT_EQ(player.GetLiveBlockCount(), c.live);
    }
}

TEST(AllocationRecorder, FailuresAreReportedWithTheRequest) {
    TempFile file("m a3f010 16\na b3f010 16 32\no c3f010 16 32 8\nc d3f010 2 5\nm e3f010 8\nr f3f010 e3f010 99\n");
    Recorder player;
    int calls = 0;
    player.SetPlaybackFunction(
        [](Recorder::PlaybackRequest* r, void* context) {
            // Only the one Malloc of 8 bytes succeeds.
            ++*static_cast<int*>(context);
            static char block[8];
            r->mpResult = r->mRequest == Recorder::PlaybackRequest::kMalloc && r->mnSize == 8 ? block : nullptr;
        },
        &calls);
    ASSERT_TRUE(player.Open(Recorder::kModePlayback, file.Path(), Recorder::kPlaybackKindFunction));
    testing::internal::CaptureStdout();
    player.PlaybackEvents(100);
    const std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 6);
    std::string expected = "Failure of Malloc(16) (event #0).\nFailure of MallocAligned(16, 32) (event #1).\n"
                           "Failure of MallocAligned(16, 32, 8) (event #2).\nFailure of Calloc(5) (event #3).\n";
    EXPECT_EQ(messages.substr(0, expected.size()), expected);
    EXPECT_NE(messages.find("Failure of Realloc(0x"), std::string::npos);
    EXPECT_NE(messages.find(", 99) (event #5).\n"), std::string::npos);
    EXPECT_EQ(player.GetLiveBlockCount(), 1u) << "a failed realloc keeps the old block mapped";
}

TEST(AllocationRecorder, LineCountsAndIdleRecorders) {
    TempFile file("m a3f010 16\nf a3f010\nf 0\n");
    Recorder player;
    EXPECT_FALSE(player.PlaybackNextEvent()) << "idle";
    ASSERT_TRUE(player.Open(Recorder::kModePlayback, file.Path(), 0));
    EXPECT_EQ(player.GetTotalEventCount(), 3u);
    EXPECT_EQ(player.GetEventCount(), 0u);
    char text[kRecordBufferSize];
    player.RecordFree(reinterpret_cast<void*>(0x123450), text);
    EXPECT_STREQ(text, "f 123450\n");
    EXPECT_EQ(player.GetEventCount(), 1u) << "a text buffer counts an event without a file";
    EXPECT_EQ(file.Read(), "m a3f010 16\nf a3f010\nf 0\n");
    player.Close();
    EXPECT_EQ(player.GetEventCount(), 0u);
    EXPECT_FALSE(player.Open(Recorder::kModePlayback, "/nonexistent/dir/recording.txt", 3));
    player.Close();
    EXPECT_FALSE(player.Open(Recorder::kModeNone, file.Path(), 3));
}

TEST(AllocationRecorder, SeveralThreadsWriteWholeRecords) {
    TempFile file;
    GeneralAllocator heap(nullptr, 1 << 20);
    Recorder recorder;
    ASSERT_TRUE(recorder.Open(Recorder::kModeRecord, file.Path(), 0));
    recorder.SetAllocatorToRecord(&heap, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&heap, t] {
            for (int i = 0; i < 500; ++i) heap.Free(heap.Malloc(size_t(16 + t * 100 + i % 50)));
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(recorder.GetEventCount(), 4000u);
    recorder.Close();
    const std::string text = file.Read();
    const char* end = text.data() + text.size();
    size_t records = 0;
    for (const char* cursor = text.data(); cursor < end; ++records) {
        ParsedRecord record;
        cursor = ParseRecord(cursor, end, &record);
        ASSERT_TRUE(record.mLetter == 'm' ? record.mnFieldsRead == 2 : record.mLetter == 'f' && record.mnFieldsRead == 1)
            << std::string(record.mpText, record.mnTextLength);
    }
    EXPECT_EQ(records, 4000u);
}

}  // namespace
}  // namespace Vy::Allocator
