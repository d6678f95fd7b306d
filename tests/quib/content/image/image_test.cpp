// Pictures: the three formats decode to the right size and pixel bytes,
// broken pictures fail once and stay failed until Initialize, and a
// resource's bytes stay alive with its image.
#include <zlib.h>

#include <cstring>
#include <string>

#include "quib/content/image/image_concrete.h"
#include "tests/quib/content/support/picture_encoder.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Brings up the facade with the image module switched on. Pictures and their pixels are allocated
// from the game's default heap, whose counters the tests read.
class ImageTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // The text is in place before Create() runs. Several tests below look for lines that the
        // module prints.
        game.debugManager.configuration = "ImageModule_enabled=1 ImageModule_verbosity=0";
        ASSERT_NE(Create(), nullptr);
    }
    MemoryStrategy* Heap() { return &game.defaultHeap; }
};

// The bytes of pixel (x, y) as blue, green, red, alpha.
uint32_t PixelAt(Image* image, int x, int y) {
    // Rows follow each other without padding at four bytes a pixel. In a picture 2 wide, pixel (1,
    // 2) starts at (2 * 2 + 1) * 4 = 20.
    const auto* p = static_cast<const uint8_t*>(image->GetPixels()) + (size_t(y) * size_t(image->GetWidth()) + x) * 4;
    // Putting the bytes together by shifts gives 0xAARRGGBB on a machine of either byte order, the
    // same form as the values handed to EncodePng.
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(ImageTest, LosslessFormatsDecodeToTheirExactPixels) {
    // The second pixel is half transparent and the last fully so, which is where the two formats
    // can differ.
    const std::vector<uint32_t> argb = {0xFF112233, 0x80445566, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    const std::string png = EncodePng(argb, 2, 3);
    // The same picture as palette indexes; index 5 is transparent.
    const std::string gif =
        EncodeGif({0x112233, 0x445566, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000}, {0, 1, 2, 3, 4, 5}, 2, 3, 5);
    struct Case {
        const char* name;
        const std::string* bytes;
        uint32_t second;  // pixel (1, 0): PNG keeps partial alpha, GIF has none
    };
    for (const Case& c : {Case{"png", &png, 0x80445566}, Case{"gif", &gif, 0xFF445566}}) {
        SCOPED_TRACE(c.name);
        RefPtr<Image> image;
        ImageConcrete::CreateFromBuffer(c.bytes->data(), uint32_t(c.bytes->size()), Heap(), image);
        ASSERT_NE(image.Get(), nullptr);
        EXPECT_EQ(image->GetWidth(), 2);
        EXPECT_EQ(image->GetHeight(), 3);
        // 2 * 3 pixels of four bytes make 24, so the last block taken from the heap is the pixel
        // block.
        EXPECT_EQ(game.defaultHeap.lastSize, 24u);
        EXPECT_EQ(PixelAt(image, 0, 0), 0xFF112233u);
        EXPECT_EQ(PixelAt(image, 1, 0), c.second);
        // The first pixel of the second row is the third value of the list, so a wrong row length
        // or flipped rows would show here.
        EXPECT_EQ(PixelAt(image, 0, 1), 0xFFFF0000u);
        // A transparent pixel comes out as zero in all four bytes, colour included.
        EXPECT_EQ(PixelAt(image, 1, 2), 0x00000000u);
    }
}

TEST_F(ImageTest, JpegDecodesOpaqueNearItsColour) {
    const std::string jpeg = EncodeJpeg(200, 100, 50, 16, 8);
    RefPtr<Image> image;
    ImageConcrete::CreateFromBuffer(jpeg.data(), uint32_t(jpeg.size()), Heap(), image);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 8);
    const auto* p = static_cast<const uint8_t*>(image->GetPixels());
    // JPEG is lossy, so each colour may be off by up to 4. Blue comes first in memory: 50, then
    // green 100, then red 200.
    EXPECT_NEAR(p[0], 50, 4);
    EXPECT_NEAR(p[1], 100, 4);
    EXPECT_NEAR(p[2], 200, 4);
    // JPEG carries no alpha, so the decoder has to fill it in as opaque.
    EXPECT_EQ(p[3], 0xFF);
}

TEST_F(ImageTest, ABrokenPictureFailsOnceAndStaysFailedUntilInitialized) {
    const std::string garbage = "this is not a picture at all";
    RefPtr<Image> image;
    ImageConcrete::Create(Heap(), image);
    image->SetName("broken");
    image->SetBuffer(garbage.data(), uint32_t(garbage.size()));
    EXPECT_FALSE(image->Decode());
    // A failure leaves traces in two places: a report with a severity, and printed lines that are
    // looked up separately.
    EXPECT_EQ(game.debug.Count("ImageConcrete: Failed to decode header for image [broken]"), 1);
    EXPECT_EQ(game.debug.reports.back().severity, kSeverityWarning);
    EXPECT_TRUE(game.debug.Printed("GetImageFromBuffer: Failed Header Decode."));
    // Cleared so that the checks below see just what the second attempt adds.
    game.debug.Clear();
    // The failure is remembered: the image prints that it failed before and raises no new report,
    // so a caller that retries every frame does not flood the log.
    EXPECT_FALSE(image->Decode());
    EXPECT_FALSE(image->DecodeHeader());
    EXPECT_TRUE(game.debug.Printed("GetImageFromBuffer: Failed Data Decode Previously."));
    EXPECT_TRUE(game.debug.reports.empty());

    const std::string png = EncodePng({0xFFFFFFFF}, 1, 1);
    // Initialize clears the remembered failure, and the same object can then decode another
    // picture.
    image->Initialize(nullptr);
    image->SetBuffer(png.data(), uint32_t(png.size()));
    EXPECT_TRUE(image->Decode());
    EXPECT_EQ(image->GetWidth(), 1);
}

TEST_F(ImageTest, TruncatedPixelDataFailsAfterAGoodHeader) {
    std::string png = EncodePng(std::vector<uint32_t>(64 * 64, 0xFF808080), 64, 64);
    // A PNG's signature and header chunk fill its first 33 bytes. The half that is kept must be
    // longer than that, or DecodeHeader would fail already.
    png.resize(png.size() / 2);
    RefPtr<Image> image;
    ImageConcrete::Create(Heap(), image);
    image->SetBuffer(png.data(), uint32_t(png.size()));
    EXPECT_TRUE(image->DecodeHeader());
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_FALSE(image->Decode());
    // The size is known from the header, but no half-filled pixels are handed out.
    EXPECT_EQ(image->GetPixels(), nullptr);
    EXPECT_EQ(game.debug.Count("PellGraphDecodeImage failed."), 1);
    EXPECT_TRUE(game.debug.Printed("GetImageFromBuffer: Error decoding image."));
    EXPECT_FALSE(image->Decode());
}

TEST_F(ImageTest, SidesBeyondWhatTheRecordHoldsAreRefusedBeforeAllocating) {
    // A valid PNG header that claims 40000 x 2 pixels (the CRC recomputed).
    std::string png = EncodePng({0xFF000000, 0xFF000000}, 1, 2);
    // PNG stores its numbers with the highest byte first, so byte 0 takes the top eight bits.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type: 8
    // + 4 + 4 = 16.
    put32(16, 40000);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 12 + 17 = 29. With a stale checksum the picture could be refused
    // for that instead of for its width.
    put32(29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data()) + 12, 17)));
    // Counted after the picture is encoded and just before the image is made, so the difference
    // belongs to CreateFromBuffer.
    const int allocations = game.defaultHeap.allocations;
    RefPtr<Image> image;
    ImageConcrete::CreateFromBuffer(png.data(), uint32_t(png.size()), Heap(), image);
    EXPECT_EQ(image.Get(), nullptr);
    EXPECT_EQ(game.debug.Count("Failed to decode header"), 1);
    // Only the image object itself came from the heap.
    EXPECT_EQ(game.defaultHeap.allocations, allocations + 1);
}

TEST_F(ImageTest, NamesAreCutTo31Characters) {
    RefPtr<Image> image;
    ImageConcrete::Create(Heap(), image);
    image->SetName("abcdefghijklmnopqrstuvwxyz0123456789");
    // The name given has 36 characters, and the last five are dropped without an error.
    EXPECT_STREQ(image->GetName(), "abcdefghijklmnopqrstuvwxyz01234");
}

// GetData hands out a pointer into the object's own string. It is valid only while the resource
// lives, which is why an image made from it has to hold a reference.
class BufferResource final : public Resource {
  public:
    explicit BufferResource(std::string bytes) : m_Bytes(std::move(bytes)) {}
    const char* GetURL() override { return "http://127.0.0.1/pictures/one.png"; }
    void* GetData(const char*, uint32_t* size) override {
        *size = uint32_t(m_Bytes.size());
        return m_Bytes.data();
    }

  private:
    std::string m_Bytes;
};

// The release hook captures nothing, so its count is kept outside the test.
int gReleased = 0;

TEST_F(ImageTest, AResourceImageKeepsItsResourceAndCallsItsReleaseHook) {
    // AutoRelease gives up the creating reference, which leaves the test's RefPtr as the one
    // holder before the image is made.
    RefPtr<Resource> resource = AutoRelease(new (__FILE__, __LINE__, 0, Heap())
                                                BufferResource(EncodePng({0xFF010203, 0xFF040506}, 2, 1)));
    RefPtr<Image> image;
    ImageConcrete::CreateFromResource(resource, Heap(), image);
    ASSERT_NE(image.Get(), nullptr);
    // One reference is the test's and one the image's.
    EXPECT_EQ(resource->GetReferenceCount(), 2u);
    // The URL becomes the image's name and is cut to 31 characters like any other.
    EXPECT_STREQ(image->GetName(), "http://127.0.0.1/pictures/one.p");
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF040506u);

    // The counter outlives a test, so it is reset here in case the test runs more than once in a
    // process.
    gReleased = 0;
    image->SetReleaseHook([](Image*) { ++gReleased; });
    // After this call the pixels are gone and the hook has run, but the object itself is still
    // there: the next lines use it, and the RefPtr lets go of it afterwards.
    image->Release();
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(image->GetPixels(), nullptr);
    image = nullptr;
    EXPECT_EQ(resource->GetReferenceCount(), 1u);
}

}  // namespace
}  // namespace QuibTest
