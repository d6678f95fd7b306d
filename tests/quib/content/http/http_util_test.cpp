// The HTTP utility against the tests' HTTP server: bodies into memory and
// into caller buffers, unknown lengths, failures by status and by size, and
// uploads with added header lines.
#include <cstring>
#include <string>
#include <vector>

#include "quib/content/http/http_util_concrete.h"
#include "quib/core/base/memory_util.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Records how one request ends. Counting the callbacks instead of setting a flag lets a test
// notice a second report for the same request. The counts never go back to zero, so a recorder
// that has ended cannot wait for another request.
class HttpUtilRecorder final : public HttpUtilCallback {
  public:
    void HttpUtilSuccess(char* data, uint32_t length) override {
        ++successes;
        // The bytes are copied during the callback because the block may be gone later.
        // std::string must not be given a null pointer, so null data becomes an empty text, which
        // is valid with a length of zero.
        body.assign(data != nullptr ? data : "", length);
        // Not owned. It serves to compare addresses and to look at the terminator, and is stale
        // once the utility lets go of the block.
        block = data;
    }
    void HttpUtilFailure(int32_t code) override {
        ++failures;
        lastCode = code;
    }
    bool Ended() const { return successes + failures > 0; }
    int successes = 0;
    int failures = 0;
    int32_t lastCode = 0;
    std::string body;
    char* block = nullptr;
};

class HttpUtilTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The cast is unchecked and relies on Create making an HttpUtilConcrete.
        util = static_cast<HttpUtilConcrete*>(HttpUtil::Create(0, &game.defaultHeap));
        ASSERT_NE(util.Get(), nullptr);
    }
    void TearDown() override {
        // The utility was created on the game's heap, so it is dropped before the base fixture is
        // torn down.
        util = nullptr;
        ContentTest::TearDown();
    }
    // Watches the member recorder alone. A test with a recorder of its own pumps for that one
    // itself. False means the pumping gave up before any callback came.
    bool Run() { return PumpUntil([&] { return recorder.Ended(); }); }

    RefPtr<HttpUtilConcrete> util;
    HttpUtilRecorder recorder;
    // Kept apart from the game's heap, so its size and balance speak of downloaded bodies alone.
    CountingMemoryStrategy downloads{MakeFourCharId('m', 'd', 'e', 'f')};
};

TEST_F(HttpUtilTest, GetIntoMemoryAddsTheTerminatorWhenAsked) {
    http.Serve("/five", "hello");
    util->Control(MakeFourCharId('t', 'e', 'r', 'm'), 1, 0, nullptr);
    RefPtr<Operation> op = util->Get(http.Url("/five").c_str(), &downloads, &recorder);
    ASSERT_NE(op.Get(), nullptr);
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder.successes, 1);
    EXPECT_EQ(recorder.body, "hello");
    // Five bytes of body plus one for the terminator. The reported length stays at 5.
    EXPECT_EQ(downloads.lastSize, 6u);
    EXPECT_EQ(recorder.block[5], '\0');
    uint32_t done = 0, total = 0;
    // 5 of 5 bytes gives 100 percent.
    EXPECT_EQ(util->GetProgress(&done, &total), 100u);
    EXPECT_EQ(done, 5u);
    // The block is the utility's until its next request.
    util->Reset();
    EXPECT_EQ(downloads.Outstanding(), 0u);
}

TEST_F(HttpUtilTest, ErrorStatusFailsOnceWithTheCode) {
    http.ServeStatus("/gone", 404, "not here");
    RefPtr<Operation> op = util->Get(http.Url("/gone").c_str(), &downloads, &recorder);
    ASSERT_TRUE(Run());
    // Pumping on after the first callback gives a second failure, or a late success, time to show
    // up.
    PumpFor(20);
    EXPECT_EQ(recorder.failures, 1);
    EXPECT_EQ(recorder.successes, 0);
    EXPECT_EQ(recorder.lastCode, 404);
    // The error page has a body too, yet no block may be left over from it.
    EXPECT_EQ(downloads.Outstanding(), 0u);
}

TEST_F(HttpUtilTest, UnknownLengthFillsTheCallersBufferUpToItsSize) {
    struct Case {
        size_t bodySize;
        size_t expected;
    };
    // Without a length the utility cannot tell beforehand that a body is too long, so 300 bytes
    // are cut to 100 and still count as a success, while 50 bytes arrive whole.
    for (const Case& c : {Case{300, 100}, Case{50, 50}}) {
        SCOPED_TRACE(c.bodySize);
        const std::string body(c.bodySize, 'x');
        http.ServeUnsized("/unsized", body);
        HttpUtilRecorder r;
        char buffer[100];
        RefPtr<Operation> op = util->GetToBuffer(http.Url("/unsized").c_str(), buffer, sizeof buffer, &r);
        ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
        EXPECT_EQ(r.successes, 1);
        EXPECT_EQ(r.body.size(), c.expected);
        // The callback gets the caller's own buffer, not a copy of it.
        EXPECT_EQ(r.block, buffer);
    }
}

TEST_F(HttpUtilTest, DownloadsThatCannotBeHeldFail) {
    // No length and no caller's buffer: nothing says how much to allocate.
    http.ServeUnsized("/unsized", "abc");
    RefPtr<Operation> first = util->Get(http.Url("/unsized").c_str(), &downloads, &recorder);
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder.failures, 1);
    EXPECT_EQ(game.debug.Count("Chunked HTTP download unable to determine buffer size"), 1);

    // A known length beyond the caller's buffer.
    http.Serve("/big", std::string(500, 'y'));
    // A fresh recorder is needed, since the first has already ended and would stop the pumping at
    // once.
    HttpUtilRecorder second;
    char small[100];
    RefPtr<Operation> op = util->GetToBuffer(http.Url("/big").c_str(), small, sizeof small, &second);
    ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
    EXPECT_EQ(second.failures, 1);
    // With a length of 500 announced, the download fails instead of being cut as an unsized one
    // would be.
    EXPECT_EQ(game.debug.Count("Not enough room in external buffer of size [100] to store download of size [500]"), 1);

    // The allocation itself fails.
    downloads.failAll = true;
    HttpUtilRecorder third;
    RefPtr<Operation> last = util->Get(http.Url("/big").c_str(), &downloads, &third);
    ASSERT_TRUE(PumpUntil([&] { return third.Ended(); }));
    EXPECT_EQ(third.failures, 1);
    // The size is 500 and not 501 because this test never asked for the terminator.
    EXPECT_EQ(game.debug.Count("Could not allocate buffer of size [500]"), 1);
}

TEST_F(HttpUtilTest, AddressesBeyondThisMachineAreRefusedAtOnce) {
    RefPtr<Operation> op = util->Get("http://192.0.2.1/file", &downloads, &recorder);
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder.failures, 1);
    // HTTP status codes are positive, so zero or less shows that no server's answer caused the
    // failure.
    EXPECT_LE(recorder.lastCode, 0);
}

TEST_F(HttpUtilTest, PostSendsTheWholeBodyAndItsHeaderLines) {
    http.Serve("/upload", "stored");
    // Larger than the library's send buffer, so it goes in several steps.
    std::string data;
    // The letters run through the alphabet, so most lost or swapped pieces would change the text
    // compared below.
    for (int i = 0; i < 6000; ++i) data += char('a' + i % 26);
    // The line brings its own CRLF and is set before the post starts. Control takes a non-const
    // pointer, hence the cast.
    util->Control(MakeFourCharId('a', 'p', 'n', 'd'), 0, 0, const_cast<char*>("X-Test: one\r\n"));
    char answer[64] = {};
    RefPtr<Operation> op = util->PostToBuffer(http.Url("/upload").c_str(), data.data(), uint32_t(data.size()), answer,
                                              sizeof answer, &recorder);
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder.successes, 1);
    EXPECT_EQ(recorder.body, "stored");
    EXPECT_EQ(http.LastPostBody(), data);
    EXPECT_NE(http.LastPostHeader().find("X-Test: one\r\n"), std::string::npos);
}

TEST_F(HttpUtilTest, ProgressWithoutATotalIsZeroButStillReported) {
    // Starting at 99 proves that both values are really written, not just left at zero.
    uint32_t done = 99, total = 99;
    EXPECT_EQ(util->GetProgress(&done, &total), 0u);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(total, 0u);
    // Either result may be left out by passing null.
    EXPECT_EQ(util->GetProgress(nullptr, nullptr), 0u);
}

}  // namespace
}  // namespace QuibTest
