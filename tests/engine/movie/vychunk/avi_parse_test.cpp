// The RIFF/AVI walker: header records, the movie list split into video and
// audio chunks, stepped-over chunks, the index ending the request, and
// truncated records.
#include <gtest/gtest.h>

#include <vector>

#include "engine/movie/vychunk/vychunk_parse.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/movie/support/movie_test_support.h"

namespace {

using namespace qv::movie;
using movietest::Bytes;
using movietest::RiffChunk;
using movietest::RiffList;
using Stream = qv::core::filesys::Stream;

// Runs the AVI parse function over files built in memory and checks which filter gets which bytes.
// Drive plays the stream's part: at each position it offers the remaining data to the video,
// audio, header and catch-all filters in turn, records the first cut and moves on by its size. One
// AviParseState is passed through the whole run, since a chunk's header and its payload are cut in
// separate steps and the header records collect there. The tests then compare the cuts and the
// collected headers.
enum Tap { kVideo, kAudio, kHeader, kRest };

// A cut is identified by its filter, its size and its first four bytes, which for a cut that
// begins with a chunk header are the chunk's id.
struct Cut {
    Tap tap;
    size_t size;
    uint32_t firstWord;
    bool operator==(const Cut& o) const { return tap == o.tap && size == o.size && firstWord == o.firstWord; }
};

struct Outcome {
    std::vector<Cut> cuts;
    bool ended = false;
    size_t leftover = 0;
};

Outcome Drive(const Bytes& data, AviParseState* state) {
    // The order matters: AcceptAllFilter comes last so that it gets just what the three others
    // turned down.
    const std::pair<Tap, Stream::FilterFunction> taps[] = {{kVideo, AviStreamerVideoFilterFunc},
                                                           {kAudio, AviStreamerAudioFilterFunc},
                                                           {kHeader, AviHeaderFilter},
                                                           {kRest, AcceptAllFilter}};
    Outcome run;
    size_t pos = 0;
    while (pos < data.size()) {
        const uint32_t available = uint32_t(data.size() - pos);
        uint32_t size = 0;
        auto answer = Stream::PARSE_NONE;
        Tap tap = kRest;
        for (const auto& t : taps) {
            answer = AviStreamerParseFunc(data.data() + pos, available, 1, nullptr, t.second, state, &size);
            if (answer != Stream::PARSE_NONE) {
                tap = t.first;
                break;
            }
        }
        // Every byte is already visible here, so a refusal by all four filters cannot change on a
        // retry; what remains is counted as leftover.
        if (answer == Stream::PARSE_NONE) break;
        EXPECT_GT(size, 0u);
        EXPECT_LE(size, available);
        // Cuts under four bytes record 0, which keeps the read inside the data.
        const uint32_t word = size >= 4 ? ReadLE32(data.data() + pos) : 0;
        run.cuts.push_back({tap, size, word});
        pos += size;
        if (answer == Stream::PARSE_LAST_CHUNK) {
            run.ended = true;
            break;
        }
    }
    run.leftover = data.size() - pos;
    return run;
}

// Builds the header list with a video stream first, then an audio stream, then whatever the caller
// adds, so an extra stream is parsed when both others are already known.
Bytes HeaderList(const Bytes& extraStream) {
    Bytes strlVideo = RiffChunk("strh", movietest::AviStreamHeader("vids", 1, 30));
    movietest::Append(strlVideo, RiffChunk("strf", Bytes(40, 0x11)));
    Bytes strlAudio = RiffChunk("strh", movietest::AviStreamHeader("auds", 1, 22050));
    // Three extra bytes make this record 16 + 2 + 3 = 21 bytes long, so the walker also has to
    // step over a pad byte inside a stream list.
    movietest::Append(strlAudio, RiffChunk("strf", movietest::AviAudioFormat(2, 22050, 16, {1, 2, 3})));
    Bytes hdrl = RiffChunk("avih", movietest::AviMainHeader(3, 320, 240));
    movietest::Append(hdrl, RiffList("LIST", "strl", strlVideo));
    movietest::Append(hdrl, RiffList("LIST", "strl", strlAudio));
    movietest::Append(hdrl, extraStream);
    movietest::Append(hdrl, RiffChunk("JUNK", Bytes(3, 0)));  // odd size: padded
    return RiffList("LIST", "hdrl", hdrl);
}

TEST(AviParseTest, HeaderRecordsAndMovieList) {
    movietest::AssertCapture asserts;
    const Bytes hdrl = HeaderList({});
    Bytes movi = RiffChunk("00dc", movietest::Payload(11, 1));  // odd: one pad byte
    movietest::Append(movi, RiffChunk("01wb", movietest::Payload(8, 2)));
    movietest::Append(movi, RiffChunk("JUNK", Bytes(4, 0)));
    movietest::Append(movi, RiffChunk("00db", movietest::Payload(6, 3)));
    movietest::Append(movi, RiffChunk("00dc", {}));
    Bytes body = hdrl;
    movietest::Append(body, RiffList("LIST", "movi", movi));
    movietest::Append(body, RiffChunk("idx1", Bytes(16, 0)));
    const Bytes file = RiffList("RIFF", "AVI ", body);

    AviParseState state;
    const Outcome run = Drive(file, &state);
    // The header cut runs from the start of the file through the movie list's own header: 12 bytes
    // for RIFF, size and form, the header list, then 12 for LIST, size and \"movi\".
    const size_t headerRegion = 12 + hdrl.size() + 12;
    // Media chunks take two cuts, 8 header bytes and then the payload with its pad, so 11 bytes
    // arrive as 12. The junk and index chunks come whole: 8 + 4 = 12 and 8 + 16 = 24. A first word
    // of 0 marks a payload cut whose content is not compared.
    const std::vector<Cut> expected = {
        {kHeader, headerRegion, FourCC("RIFF")},
        {kHeader, 8, FourCC("00dc")}, {kVideo, 12, 0},
        {kHeader, 8, FourCC("01wb")}, {kAudio, 8, 0},
        {kRest, 12, FourCC("JUNK")},  // stepped over, then handed out alone
        {kHeader, 8, FourCC("00db")}, {kVideo, 6, 0},
        {kHeader, 8, FourCC("00dc")},  // no payload: nothing pending
        {kRest, 24, FourCC("idx1")},
    };
    // Must be an ASSERT, because the loop below indexes the cuts by the expected count.
    ASSERT_EQ(run.cuts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.cuts[i].tap, expected[i].tap) << i;
        EXPECT_EQ(run.cuts[i].size, expected[i].size) << i;
        if (expected[i].firstWord != 0) {
            EXPECT_EQ(run.cuts[i].firstWord, expected[i].firstWord) << i;
        }
    }
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.leftover, 0u);

    EXPECT_TRUE(state.hasVideo);
    EXPECT_TRUE(state.hasAudio);
    EXPECT_EQ(state.mainHeader.GetTotalFrames(), 3u);
    EXPECT_EQ(state.mainHeader.GetWidth(), 320u);
    EXPECT_EQ(state.mainHeader.GetHeight(), 240u);
    EXPECT_EQ(state.videoHeader.rate, 30u);
    EXPECT_EQ(state.videoHeader.scale, 1u);
    EXPECT_EQ(state.videoFormat.bytes[0], 0x11);
    EXPECT_EQ(state.audioFormat.channels, 2u);
    EXPECT_EQ(state.audioFormat.samplesPerSec, 22050u);
    EXPECT_EQ(state.audioFormat.bitsPerSample, 16u);
    EXPECT_EQ(state.audioFormat.extraSize, 3u);
    EXPECT_EQ(state.audioFormat.extra[2], 3u);
    EXPECT_EQ(asserts.Count(), 0u);
}

// The text stream comes last and carries its own rate of 7 and fill byte 0x22. If its records were
// stored as video or audio, they would overwrite the values checked at the end.
TEST(AviParseTest, TextStreamLeavesTheStreamHeadersAlone) {
    Bytes strlText = RiffChunk("strh", movietest::AviStreamHeader("txts", 7, 7));
    movietest::Append(strlText, RiffChunk("strf", Bytes(40, 0x22)));
    Bytes body = HeaderList(RiffList("LIST", "strl", strlText));
    movietest::Append(body, RiffList("LIST", "movi", {}));
    const Bytes file = RiffList("RIFF", "AVI ", body);
    AviParseState state;
    Drive(file, &state);
    EXPECT_EQ(state.videoHeader.rate, 30u);
    EXPECT_EQ(state.audioHeader.rate, 22050u);
    EXPECT_EQ(state.videoFormat.bytes[0], 0x11);
}

TEST(AviParseTest, TruncatedRecordsEndTheRequest) {
    for (const char* id : {"avih", "strh"}) {
        // 20 bytes stand where the builders write 56 for either record. The parser must end the
        // request and still cut the whole file, so that nothing is left over.
        const Bytes file = RiffList("RIFF", "AVI ", RiffChunk(id, Bytes(20, 0)));
        AviParseState state;
        const Outcome run = Drive(file, &state);
        EXPECT_TRUE(run.ended) << id;
        EXPECT_EQ(run.leftover, 0u);
    }
}

// The header region is cut in one piece or not at all. One byte short gives PARSE_NONE, and the
// same state must then still work for the second call. The movie list is empty, so the region is
// the entire file.
TEST(AviParseTest, HeaderRegionWaitsForAllItsBytes) {
    Bytes body = HeaderList({});
    movietest::Append(body, RiffList("LIST", "movi", {}));
    const Bytes file = RiffList("RIFF", "AVI ", body);
    AviParseState state;
    uint32_t size = 0;
    EXPECT_EQ(AviStreamerParseFunc(file.data(), uint32_t(file.size() - 1), 1, nullptr, AviHeaderFilter, &state, &size),
              Stream::PARSE_NONE);
    EXPECT_EQ(AviStreamerParseFunc(file.data(), uint32_t(file.size()), 1, nullptr, AviHeaderFilter, &state, &size),
              Stream::PARSE_CHUNK);
    EXPECT_EQ(size, file.size());
}

}  // namespace
