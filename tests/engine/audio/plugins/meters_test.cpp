// VuMeter and AiffWriter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/plugins/meters.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"
#include "tests/support/temp_path.h"

namespace {

using namespace zqaudio;

// Builds offline voices from a constant test source and one metering or capturing plug-in, mixes
// them a frame at a time, and checks what the plug-in publishes, writes to disk or hands to a
// callback. SourceWith puts the source at index 0 and the plug-in under test at index 1. Events
// and attribute reads go through the system under its lock, while Frames is called with the lock
// released. Tests that write a file read it back only after a stop event and one further frame,
// then remove it.
class MetersTest : public OfflineTest {
  protected:
    std::vector<PlugIn*> SourceWith(PlugInDescRunTime* plugIn, int channels, float value) {
        std::vector<PlugIn*> p;
        system->Lock();
        Build(0, {{nullptr, &gSourceDesc, uint8_t(channels)}, {nullptr, plugIn, uint8_t(channels)}}, &p);
        system->Unlock();
        auto* source = static_cast<TestSource*>(p[0]);
        // A frame is 256 samples, so a total of 1 << 30 never runs dry in a test unless the test
        // lowers it.
        source->total = 1 << 30;
        source->value = value;
        return p;
    }
    float Attribute(PlugIn* p, int a) {
        // Starts at -1, which no test expects, so an attribute that is not written cannot pass for
        // a reading of 0.
        float v = -1;
        system->Lock();
        p->GetAttribute(a, &v);
        system->Unlock();
        return v;
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        // A file that cannot be opened gives an empty vector, so the callers' size assertions stop
        // the test before any byte is indexed.
        if (f == nullptr) return bytes;
        // The int keeps a data byte of 0xFF apart from EOF; narrowing it first would end the read
        // early on full-scale samples.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(f);
        return bytes;
    }
};

// A constant 0.5 has equal RMS and peak, so both must read 0.5. The mono level appears at offset 1
// from each attribute base, and offset 0 stays silent.
TEST_F(MetersTest, VuMeterPublishesMonoOnTheCentreAndDropsWhenTheVoiceStops) {
    std::vector<PlugIn*> p = SourceWith(VuMeter::GetPlugInDescRunTime(), 1, 0.5f);
    Frames(4);
    EXPECT_FLOAT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETRMS + 1), 0.5f);
    EXPECT_FLOAT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETPEAK + 1), 0.5f);
    EXPECT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETRMS + 0), 0.0f);
    auto* source = static_cast<TestSource*>(p[0]);
    source->total = source->played;  // the source runs dry: the voice stops processing
    Frames(2);
    EXPECT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETRMS + 1), 0.0f);
    EXPECT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETPEAK + 1), 0.0f);
    EXPECT_FLOAT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETLARGESTPEAK + 1), 0.5f) << "held until reset";
    system->Lock();
    p[1]->Event(VuMeter::EVENT_RESET, nullptr);
    system->Unlock();
    Frames(1);
    EXPECT_EQ(Attribute(p[1], VuMeter::ATTRIBUTE_GETLARGESTPEAK + 1), 0.0f);
}

// The first two bytes hold the exponent biased by 16383, the rest a mantissa with its leading one
// stored. 48000 is 0xBB80 with its top bit at 15, so the exponent is 16383 + 15 = 0x400E and the
// mantissa starts BB 80. Rate 0 is a special case here: exponent 0x3FFF with an empty mantissa.
TEST_F(MetersTest, AiffRateFieldIsEightyBitExtended) {
    struct Case {
        uint32_t rate;
        uint8_t bytes[10];
    } cases[] = {
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {0, {0x3F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t out[10];
        AiffWriter::ExtendedRate(c.rate, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(c.bytes, c.bytes + 10)) << c.rate;
    }
}

TEST_F(MetersTest, AiffWriterWritesOneFramePerTickAndTheHeaderAtStop) {
    const std::string path = zq_test::ProcessTempPath("aiff_writer_test.aiff");
    std::vector<PlugIn*> p = SourceWith(AiffWriter::GetPlugInDescRunTime(), 2, 2.0f);  // clipped to 1.0
    system->Lock();
    AiffWriter::StartParams start{path.c_str()};
    p[1]->Event(AiffWriter::EVENT_START, &start);
    system->Unlock();
    Frames(4);
    system->Lock();
    p[1]->Event(AiffWriter::EVENT_STOP, nullptr);
    system->Unlock();
    Frames(1);
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_GE(file.size(), 82u);
    // The sample frame count is big-endian at offset 22: 12 bytes of FORM header, 8 of COMM chunk
    // header and 2 for the channel count precede it.
    const uint32_t frames = uint32_t(file[22]) << 24 | uint32_t(file[23]) << 16 | uint32_t(file[24]) << 8 | file[25];
    // Sample data starts at 82, after the SSND tag at 66 and its 16 bytes of header, and each
    // stereo frame takes 2 * 2 bytes.
    EXPECT_EQ(file.size(), 82u + frames * 4u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    EXPECT_EQ(std::string(file.begin() + 66, file.begin() + 70), "SSND");
    EXPECT_EQ(file[28], 0x40);
    EXPECT_EQ(file[29], 0x0E);
    // Four mixed frames could give 1024 sample frames; asking for 768 leaves room for one frame
    // lost around the start or stop.
    EXPECT_GE(frames, 256u * 3);
    // The last frame written holds full-scale samples: 32767 big-endian.
    EXPECT_EQ(file[file.size() - 2], 0x7F);
    EXPECT_EQ(file[file.size() - 1], 0xFF);
    std::remove(path.c_str());
}

// Start and stop are sent under one lock with no frame mixed between them, so the header must be
// complete without any audio having arrived.
TEST_F(MetersTest, AiffWriterStoppedAtOnceHasAnEmptyHeader) {
    const std::string path = zq_test::ProcessTempPath("aiff_writer_empty.aiff");
    std::vector<PlugIn*> p = SourceWith(AiffWriter::GetPlugInDescRunTime(), 1, 0.0f);
    system->Lock();
    AiffWriter::StartParams start{path.c_str()};
    p[1]->Event(AiffWriter::EVENT_START, &start);
    p[1]->Event(AiffWriter::EVENT_STOP, nullptr);
    system->Unlock();
    Frames(1);
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 82u);
    // The form size excludes the 8 bytes of its own tag and size: 82 - 8 = 74. Only the low byte
    // of the big-endian field is looked at.
    EXPECT_EQ(file[7], 74) << "form size with no data";
    // With nothing written, the rate field holds the encoding of rate 0, 3F FF, and not that of
    // 48000.
    EXPECT_EQ(file[28], 0x3F);
    EXPECT_EQ(file[29], 0xFF);
    std::remove(path.c_str());
}

struct Captured {
    std::vector<int> sizes;
    std::vector<int16_t> last;
};
int OnCapture(void* buffer, int bytes, void* user) {
    auto* c = static_cast<Captured*>(user);
    c->sizes.push_back(bytes);
    // The bytes are copied out during the call, so the checks do not depend on the buffer
    // afterwards; two bytes make one sample.
    c->last.assign(static_cast<int16_t*>(buffer), static_cast<int16_t*>(buffer) + bytes / 2);
    return 0;
}

TEST_F(MetersTest, SampleCaptureResamplesTheMixForItsCallback) {
    std::vector<PlugIn*> p = SourceWith(SampleCapture::GetPlugInDescRunTime(), 2, 0.5f);
    Captured captured;
    system->Lock();
    SampleCapture::StartParams start{22050.0f, 1.0f, 0.0f, &OnCapture, &captured};
    p[1]->Event(SampleCapture::EVENT_START, &start);
    system->Unlock();
    Frames(4);
    auto* capture = static_cast<SampleCapture*>(p[1]);
    // One 256-sample frame at 48000 becomes 256 * 22050 / 48000 = 117.6 samples, rounded up to
    // 118.
    EXPECT_EQ(capture->GetSamplesPerFrame(), 118);
    EXPECT_EQ(Attribute(capture, SampleCapture::ATTRIBUTE_GETCAPTURING), 1.0f);
    ASSERT_GE(captured.sizes.size(), 3u);
    // Before any frame was captured the callback gets the zeroed buffer.
    EXPECT_EQ(captured.sizes[0], 240);
    // The first captured frame: 2 samples stay as history, so fewer than
    // the room for 118.
    EXPECT_LT(captured.sizes[2], 118 * 2);
    EXPECT_GT(captured.sizes[2], 110 * 2);
    // Stereo 0.5 folded to mono: 0.5 + 0.5 = 1.0, full scale.
    EXPECT_EQ(captured.last.back(), 32767);
    // The capture holds a pointer to the local captured, so it is stopped before that variable
    // goes out of scope.
    system->Lock();
    p[1]->Event(SampleCapture::EVENT_STOP, nullptr);
    system->Unlock();
    Frames(1);
    EXPECT_EQ(Attribute(capture, SampleCapture::ATTRIBUTE_GETCAPTURING), 0.0f);
}

}  // namespace
