// The chunk container's parse and filter functions, driven the way the
// stream drives them: each step offers the unparsed bytes to every tap's
// filter in order, and the first that cuts a chunk gets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/movie/vychunk/vychunk_parse.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::movie;
using movietest::Bytes;
using movietest::Chunk;
using Stream = qv::core::filesys::Stream;

// Checks how the chunk container is split among the stream's taps, using movies built in memory.
// Drive offers the unread bytes to a list of filters through one parse function and records who
// took what, until the data runs out, the parser ends the request or no filter accepts. The
// fixture ties together the parse data, the state and the request that the calls share, and
// supplies the player's filter order. Some tests call the parse function directly instead, to
// control exactly how many bytes it sees.
enum Tap { kVideo, kAudio, kData, kHeader, kRest, kSubtitle };

// Keeps a copy of the bytes, so a test can compare content as well as the place where a chunk was
// split.
struct Cut {
    Tap tap;
    Bytes bytes;
    bool operator==(const Cut& o) const { return tap == o.tap && bytes == o.bytes; }
};

struct TapFilter {
    Tap tap;
    Stream::FilterFunction filter;
};

struct Outcome {
    std::vector<Cut> cuts;
    bool ended = false;       // the parse ended the request
    size_t leftover = 0;      // bytes no filter took
};

// Feeds `data` with at most `window` bytes visible at a time, as a stream
// whose buffer fills gradually.
Outcome Drive(const Bytes& data, const std::vector<TapFilter>& taps, Stream::ParseFunction parse, void* request,
          void* state, size_t window = SIZE_MAX) {
    Outcome run;
    size_t pos = 0;
    while (pos < data.size()) {
        // The limit applies from the current position, so the visible part slides forward after
        // each cut but does not grow while the parser waits.
        const uint32_t available = uint32_t(std::min(data.size() - pos, window));
        uint32_t size = 0;
        Stream::ParseReturnValue answer = Stream::PARSE_NONE;
        Tap tap = kRest;
        for (const TapFilter& t : taps) {
            // State and request are the same for each filter, so an attempt that ends in
            // PARSE_NONE must not spoil the next filter's turn.
            answer = parse(data.data() + pos, available, 1, request, t.filter, state, &size);
            if (answer != Stream::PARSE_NONE) {
                tap = t.tap;
                break;
            }
        }
        // With a fixed window another round would see the same bytes, so waiting for more data
        // ends the run here.
        if (answer == Stream::PARSE_NONE) break;
        EXPECT_GT(size, 0u);
        EXPECT_LE(size, available);
        run.cuts.push_back({tap, Bytes(data.begin() + pos, data.begin() + pos + size)});
        pos += size;
        if (answer == Stream::PARSE_LAST_CHUNK) {
            run.ended = true;
            break;
        }
    }
    // Bytes after an ended request count as leftover too, not just those that were refused.
    run.leftover = data.size() - pos;
    return run;
}

// Head and Body split a built chunk where the parser does, after the 8-byte header; both need a
// chunk of at least that size.
Bytes Head(const Bytes& chunk) { return Bytes(chunk.begin(), chunk.begin() + 8); }
Bytes Body(const Bytes& chunk) { return Bytes(chunk.begin() + 8, chunk.end()); }

class VyChunkParseTest : public ::testing::Test {
  protected:
    // The parse function reports an error and cuts nothing without this link, so it is set before
    // any test runs.
    VyChunkParseTest() { state.parseData = &parse; }
    // The player's order on the video stream.
    std::vector<TapFilter> PlayerTaps(Stream::FilterFunction dataFilter = DataTagFilter) const {
        // Order decides the owner of a chunk: the header filter follows the specific taps, and the
        // catch-all is last because it would take everything.
        return {{kVideo, VyChunkStreamerVideoFilterFunc},
                {kAudio, VyChunkStreamerAudioFilterFunc},
                {kData, dataFilter},
                {kHeader, VyChunkHeaderFilter},
                {kRest, AcceptAllFilter}};
    }
    Outcome DriveMovie(const Bytes& movie, Stream::FilterFunction dataFilter = DataTagFilter, size_t window = SIZE_MAX) {
        // Sets the end of the request to the end of the movie, so the cut that reaches the last
        // byte answers PARSE_LAST_CHUNK. It replaces a total set earlier by the test.
        request.total = uint32_t(movie.size());
        return Drive(movie, PlayerTaps(dataFilter), VyChunkStreamerParseFunc, &request, &state, window);
    }

    movietest::AssertCapture asserts;
    VyChunkParseData parse;
    VyChunkState state;
    VyChunkRequest request;
};

TEST_F(VyChunkParseTest, InterleavedMovieReachesEachTap) {
    const Bytes header = movietest::MovieHeader(64, 48, 3, 25, 1);
    const Bytes v0 = Chunk("MV0F", movietest::Payload(20, 1));
    const Bytes a0 = Chunk("SCDl", movietest::Payload(12, 2));
    const Bytes v1 = Chunk("MPxx", movietest::Payload(7, 3));  // "MP" is video too
    const Bytes d0 = Chunk("DATA", movietest::Payload(5, 4));
    const Bytes other = Chunk("XYZW", movietest::Payload(3, 5));
    const Bytes v2 = Chunk("MV0F", movietest::Payload(9, 6));
    Bytes movie = header;
    for (const Bytes* c : {&v0, &a0, &v1, &d0, &other, &v2}) movietest::Append(movie, *c);

    const Outcome run = DriveMovie(movie);
    // Video is cut twice, with the 8 header bytes going to the header tap and the payload to the
    // video tap, while audio stays whole. With DataTagFilter the data tap gets just the header of
    // a DATA chunk and its payload falls through to the rest.
    const std::vector<Cut> expected = {
        {kHeader, header},   {kHeader, Head(v0)}, {kVideo, Body(v0)}, {kAudio, a0},
        {kHeader, Head(v1)}, {kVideo, Body(v1)},  {kData, Head(d0)},  {kRest, Body(d0)},
        {kRest, other},      {kHeader, Head(v2)}, {kVideo, Body(v2)},
    };
    EXPECT_EQ(run.cuts, expected);
    EXPECT_TRUE(run.ended);  // the last chunk reaches the request's total
    EXPECT_EQ(run.leftover, 0u);
    EXPECT_TRUE(parse.headerSeen);
    EXPECT_TRUE(parse.audioSeen);
    EXPECT_EQ(parse.header.GetWidth(), 64u);
    EXPECT_EQ(parse.header.GetHeight(), 48u);
    EXPECT_EQ(parse.header.GetNumFrames(), 3u);
    EXPECT_EQ(parse.header.GetRate(), 25u);
    EXPECT_EQ(parse.header.GetScale(), 1u);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(VyChunkParseTest, DataFilterTakesThePayloadInstead) {
    const Bytes d0 = Chunk("DATA", movietest::Payload(9, 4));
    // With this filter the two halves change places: the header goes to the header tap and the 9
    // payload bytes go to the data tap.
    const Outcome run = DriveMovie(d0, VyChunkStreamerDataFilterFunc);
    EXPECT_EQ(run.cuts, (std::vector<Cut>{{kHeader, Head(d0)}, {kData, Body(d0)}}));
}

TEST_F(VyChunkParseTest, AudioSeenOnlyWhenAudioComesAmongTheFirstThreeVideoChunks) {
    struct Case {
        std::vector<const char*> tags;
        bool audioSeen;
    };
    // The first case has its sound after the third video chunk, too late to be noticed. The second
    // has it after two, and the third right at the start, where one video chunk is enough.
    const Case cases[] = {
        {{"MV0F", "MV0F", "MV0F", "SCDl"}, false},
        {{"MV0F", "MV0F", "SCDl", "MV0F"}, true},
        {{"SCDl", "MV0F"}, true},
    };
    for (const Case& c : cases) {
        // Fresh parse data for each case, so a flag set by one movie cannot leak into the next.
        VyChunkParseData data;
        VyChunkState s;
        s.parseData = &data;
        Bytes movie = movietest::MovieHeader(8, 8, 3, 25, 1);
        for (const char* tag : c.tags) movietest::Append(movie, Chunk(tag, movietest::Payload(4, 1)));
        uint32_t size = 0;
        // The request is null, so the look-ahead gets no total to stop at and works from the tags
        // and the buffered bytes alone.
        EXPECT_EQ(VyChunkStreamerParseFunc(movie.data(), uint32_t(movie.size()), 1, nullptr, VyChunkHeaderFilter, &s,
                                           &size),
                  Stream::PARSE_CHUNK);
        // The look-ahead reads past the movie header but does not consume what it reads: the cut
        // is still the 32 header bytes.
        EXPECT_EQ(size, 32u);
        EXPECT_EQ(data.audioSeen, c.audioSeen) << c.tags[0] << " " << c.tags[2];
    }
}

// Each video chunk is 8 + 10 = 18 bytes, so the third begins at 32 + 36 = 68. With 72 bytes its
// header is half there and the parser waits; with 76 it is complete, and the payload is not
// needed.
TEST_F(VyChunkParseTest, HeaderWaitsForTheLookAhead) {
    Bytes movie = movietest::MovieHeader(8, 8, 3, 25, 1);
    for (int i = 0; i < 3; ++i) movietest::Append(movie, Chunk("MV0F", movietest::Payload(10, 1)));
    uint32_t size = 0;
    // Everything but the third video chunk's header is buffered.
    EXPECT_EQ(VyChunkStreamerParseFunc(movie.data(), 32 + 18 * 2 + 4, 1, nullptr, VyChunkHeaderFilter, &state, &size),
              Stream::PARSE_NONE);
    EXPECT_EQ(VyChunkStreamerParseFunc(movie.data(), 32 + 18 * 2 + 8, 1, nullptr, VyChunkHeaderFilter, &state, &size),
              Stream::PARSE_CHUNK);
    EXPECT_EQ(size, 32u);
}

TEST_F(VyChunkParseTest, ShortMovieHeaderIsParsedAtTheRequestEnd) {
    // Two frames and no audio: the look-ahead stops at the end of the request.
    Bytes movie = movietest::MovieHeader(8, 8, 2, 25, 1);
    for (int i = 0; i < 2; ++i) movietest::Append(movie, Chunk("MV0F", movietest::Payload(10, 1)));
    // DriveMovie sets the total, and that is what lets the header through although a third video
    // chunk does not exist.
    const Outcome run = DriveMovie(movie);
    // One cut for the movie header and two for each of the two video chunks.
    ASSERT_EQ(run.cuts.size(), 5u);
    EXPECT_EQ(run.cuts[0].tap, kHeader);
    EXPECT_TRUE(run.ended);
}

// A video chunk without payload has no second cut, so its 8 bytes go straight to the video tap
// instead of the header tap. The next chunk must again be split as usual, which shows that no
// payload was left pending.
TEST_F(VyChunkParseTest, EmptyVideoChunkReachesTheVideoTapWhole) {
    const Bytes empty = Chunk("MV0F", {});
    const Bytes next = Chunk("MV0F", movietest::Payload(10, 9));
    Bytes movie = empty;
    movietest::Append(movie, next);
    const Outcome run = DriveMovie(movie);
    EXPECT_EQ(run.cuts, (std::vector<Cut>{{kVideo, empty}, {kHeader, Head(next)}, {kVideo, Body(next)}}));
    // The check accepts a bare video header or no data at all, and rejects the bytes of a real
    // payload.
    EXPECT_TRUE(VyChunkIsEmptyVideoChunk(empty.data(), 8));
    EXPECT_FALSE(VyChunkIsEmptyVideoChunk(next.data() + 8, 10));
    EXPECT_TRUE(VyChunkIsEmptyVideoChunk(nullptr, 0));
}

TEST_F(VyChunkParseTest, RequestEndsAtItsTotalOrItsEndTag) {
    const Bytes a = Chunk("ABCD", movietest::Payload(4, 1));
    const Bytes v = Chunk("MV0F", movietest::Payload(4, 2));
    Bytes movie = a;
    movietest::Append(movie, v);
    movietest::Append(movie, a);

    // Chunk a is 12 bytes long and so is the total, so the run ends after one cut with 24 bytes
    // unread.
    request.total = uint32_t(a.size());  // reached exactly by the first chunk
    Outcome run = Drive(movie, PlayerTaps(), VyChunkStreamerParseFunc, &request, &state);
    EXPECT_EQ(run.cuts.size(), 1u);
    EXPECT_TRUE(run.ended);

    const uint32_t endTag = FourCC("MV0F");
    // The total covers the whole movie, so the only thing that can end this run early is the tag.
    VyChunkRequest tagged{&endTag, uint32_t(movie.size()), 0};
    // The second run starts again at the first byte, so what the earlier run left in the state has
    // to go.
    state.Clear();
    run = Drive(movie, PlayerTaps(), VyChunkStreamerParseFunc, &tagged, &state);
    // The request ends with the header of the tagged chunk: its 4 payload bytes and the last chunk
    // stay unread.
    EXPECT_EQ(run.cuts, (std::vector<Cut>{{kRest, a}, {kHeader, Head(v)}}));
    EXPECT_TRUE(run.ended);
}

TEST_F(VyChunkParseTest, BadSizesAreReportedAndParsingMovesOn) {
    ZQ_NEEDS_ASSERTIONS();
    // A size of 0 cannot cover the chunk's own header. The parser reports it and cuts just these 8
    // bytes, which puts it at the start of the next chunk; advancing by the stored size would
    // leave it on the same spot.
    Bytes movie = {'Z', 'E', 'R', 'O', 0, 0, 0, 0};  // a size below the header
    const Bytes ok = Chunk("OKOK", movietest::Payload(2, 1));
    movietest::Append(movie, ok);
    Outcome run = DriveMovie(movie);
    ASSERT_EQ(run.cuts.size(), 2u);
    EXPECT_EQ(run.cuts[0].bytes.size(), 8u);
    EXPECT_EQ(run.cuts[1].bytes, ok);
    EXPECT_TRUE(asserts.Has("Invalid chunk size\n"));

    asserts.Clear();
    // This size is far beyond the 8 bytes offered. It is reported at once and nothing is cut, so
    // the catch-all filter gets no chunk either.
    Bytes huge = {'H', 'U', 'G', 'E', 0, 0, 0, 1};  // 0x01000000
    uint32_t size = 0;
    EXPECT_EQ(VyChunkStreamerParseFunc(huge.data(), 8, 1, nullptr, AcceptAllFilter, &state, &size), Stream::PARSE_NONE);
    EXPECT_TRUE(asserts.Has("Invalid chunk size\n"));
}

TEST_F(VyChunkParseTest, MissingParseDataIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    // Not linked to any parse data, unlike the fixture's state.
    VyChunkState bare;
    const Bytes c = Chunk("ABCD", {});
    uint32_t size = 0;
    EXPECT_EQ(VyChunkStreamerParseFunc(c.data(), 8, 1, nullptr, AcceptAllFilter, &bare, &size), Stream::PARSE_NONE);
    EXPECT_TRUE(asserts.Has("Parse data is null\n"));
    asserts.Clear();
    const Bytes sc = Chunk("SCDl", {});
    // The audio filter still claims the chunk when it has nowhere to note that sound was seen; the
    // missing data shows up in the report alone.
    EXPECT_TRUE(VyChunkStreamerAudioFilterFunc(&bare, sc.data()));
    EXPECT_TRUE(asserts.Has("Parse data is null\n"));
}

TEST_F(VyChunkParseTest, SubtitleFileChunks) {
    static const uint8_t tag[4] = {'S', 'U', 'B', 'T'};
    // Stored as a pointer, so the four tag bytes must outlive the parsing.
    parse.subtitleTag = tag;
    const Bytes s0 = Chunk("SUBT", movietest::Payload(6, 1));
    const Bytes other = Chunk("XXXX", {});
    Bytes file = s0;
    movietest::Append(file, other);
    request.total = uint32_t(file.size());
    const std::vector<TapFilter> taps = {{kSubtitle, VyChunkStreamerSubtitleFilterFunc},
                                         {kHeader, VyChunkSubtitleHeaderFilter},
                                         {kRest, AcceptAllFilter}};
    const Outcome run = Drive(file, taps, VyChunkStreamerParseFunc, &request, &state);
    // Subtitle chunks are split like video: header to the header tap, 6 payload bytes to the
    // subtitle tap. A chunk with a different tag goes to the rest whole.
    EXPECT_EQ(run.cuts, (std::vector<Cut>{{kHeader, Head(s0)}, {kSubtitle, Body(s0)}, {kRest, other}}));
    parse.subtitleTag = nullptr;
    // The same chunk was accepted a moment ago; without a tag to compare with, the filter must
    // refuse it.
    EXPECT_FALSE(VyChunkSubtitleHeaderFilter(&state, s0.data()));
}

// A payload is cut in one piece. The 8-byte header fits the window, but the 100 bytes after it do
// not, so the parser keeps waiting and the run stops with all of them left.
TEST_F(VyChunkParseTest, PayloadWaitsUntilBuffered) {
    const Bytes v = Chunk("MV0F", movietest::Payload(100, 1));
    const Outcome run = DriveMovie(v, DataTagFilter, 50);  // never more than 50 bytes visible
    EXPECT_EQ(run.cuts.size(), 1u);  // the header only
    EXPECT_EQ(run.leftover, 100u);
}

}  // namespace
