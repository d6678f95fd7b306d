// Immediate mode's vertex writer and the colour it reads from.
#include "engine/graphics/immediate_mode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::Color;
using qv::graphics::ImmediateMode;

// Fills the four channel bytes directly in red, green, blue, alpha order, so a test can state a
// colour in one expression.
struct ColorStandIn : Color {
    ColorStandIn(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        m_rgba[0] = r;
        m_rgba[1] = g;
        m_rgba[2] = b;
        m_rgba[3] = a;
    }
};

TEST(Color, ChannelsAreTheBytesInMemoryOrder) {
    const uint32_t word = 0x44332211u;  // little-endian: red in the low byte
    Color colour;
    std::memcpy(static_cast<void*>(&colour), &word, sizeof word);  // a colour as it lies in a vertex or texture
    EXPECT_EQ(colour.GetRed(), 0x11);
    EXPECT_EQ(colour.GetGreen(), 0x22);
    EXPECT_EQ(colour.GetBlue(), 0x33);
    EXPECT_EQ(colour.GetAlpha(), 0x44);
}

// The write cursor and the vertex layout are static members of ImmediateMode. Begin sets both, as
// Submit reads them, and Cursor shows how far the writing got.
struct ImmediateModeView : ImmediateMode {
    static void Begin(uint8_t* cursor, uint32_t attributes) {
        m_2DPtr = cursor;
        m_current2DAttributes = attributes;
    }
    static uint8_t* Cursor() { return m_2DPtr; }
};

struct Vertex {
    float x, y;
    uint8_t bgra[4];
    float u, v;
};
// Position, colour and uv take 8 + 4 + 8 = 20 bytes. If the stride differed, the second vertex
// would not start where Submit leaves the cursor.
static_assert(sizeof(Vertex) == ImmediateMode::k2DStrideColourTexture);

TEST(ImmediateModeSubmit, WritesCentredPositionDeviceColourAndUv) {
    zqtest::DispatchCapture capture;
    Vertex vertices[2] = {};
    ImmediateModeView::Begin(reinterpret_cast<uint8_t*>(vertices), ImmediateMode::VA_CLR | ImmediateMode::VA_TEX);
    // The position packs y in the high 16 bits and x in the low ones: 0x0014 is 20 and 0x000A is
    // 10. Half a pixel is then taken off each, giving 9.5 and 19.5.
    ImmediateMode::Submit(0x0014000Au, ColorStandIn(0x10, 0x20, 0x30, 0x40), qv::math::Vector2(0.25f, 0.75f));
    // Here y is 0xFFFF. Read as a signed half it would be -1 and come out as -1.5.
    ImmediateMode::Submit(0xFFFF0000u, ColorStandIn(255, 0, 0, 255), qv::math::Vector2(1.0f, 0.0f));
    EXPECT_EQ(ImmediateModeView::Cursor(), reinterpret_cast<uint8_t*>(vertices + 2));
    EXPECT_TRUE(capture.asserts.empty());

    EXPECT_EQ(vertices[0].x, 9.5f);  // (10, 20) lands on pixel centres
    EXPECT_EQ(vertices[0].y, 19.5f);
    // The colour goes in as red, green, blue, alpha and is stored with red and blue exchanged,
    // while alpha stays last.
    const uint8_t bgra0[4] = {0x30, 0x20, 0x10, 0x40};
    EXPECT_EQ(std::memcmp(vertices[0].bgra, bgra0, 4), 0);
    EXPECT_EQ(vertices[0].u, 0.25f);
    EXPECT_EQ(vertices[0].v, 0.75f);

    EXPECT_EQ(vertices[1].x, -0.5f);
    EXPECT_EQ(vertices[1].y, 65534.5f);  // the halves are unsigned
    const uint8_t bgra1[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(vertices[1].bgra, bgra1, 4), 0);
}

TEST(ImmediateModeSubmit, OtherLayoutsAreReportedAndNotOverrun) {
    ZQ_NEEDS_ASSERTIONS();
    // None of these values has both the colour and the texture flag, the one layout Submit writes.
    for (uint32_t attributes : {0u, 1u, 2u}) {
        zqtest::DispatchCapture capture;
        uint8_t room[ImmediateMode::k2DStrideColourTexture] = {};
        ImmediateModeView::Begin(room, attributes);
        ImmediateMode::Submit(0x00010001u, ColorStandIn(1, 2, 3, 4), qv::math::Vector2(1.0f, 1.0f));
        EXPECT_TRUE(capture.Reported("(VA_CLR | VA_TEX) == m_current2DAttributes")) << attributes;
        // An unmoved cursor and a buffer still full of zeros show that Submit returns before its
        // first write.
        EXPECT_EQ(ImmediateModeView::Cursor(), room) << attributes;
        for (uint8_t b : room) EXPECT_EQ(b, 0) << attributes;
    }
    // The static cursor still points into the last loop pass's buffer, which no longer exists, so
    // it is cleared.
    ImmediateModeView::Begin(nullptr, 0);
}

}  // namespace
