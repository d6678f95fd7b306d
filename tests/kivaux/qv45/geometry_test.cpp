/*
 * Checks how vertex requests are gathered into batches and how a built geometry image is drawn
 * through them. A GeometryBuilder image is copied into an asset, a QvGeometry reads it, and Render
 * takes its vertices from the fixture's render manager, which hands finished batches to a
 * recording submitter. A batch goes out when the next request does not fit or differs in state, or
 * at a flush, so a test must flush to see its last batch. Tests delete their geometries
 * themselves, before TearDown deletes the manager these were given.
 */
#include <cstdlib>
#include <cstring>

#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/qv_geometry.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/kivaux/support/render_recorders.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::kivaux::runtime;
using zqtest::GeometryBuilder;

// An asset over its own 16-byte aligned copy of some bytes.
class BufferAsset final : public IAsset {
  public:
    explicit BufferAsset(const std::vector<uint8_t>& bytes, int32_t id = 9)
        : mSize(static_cast<uint32_t>(bytes.size())), mId(id) {
        // aligned_alloc wants a size that is a multiple of the alignment, so the length is rounded
        // up to the next 16: 20 bytes allocate 32, while GetSize still reports 20.
        mData = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
        std::memcpy(mData, bytes.data(), bytes.size());
    }
    ~BufferAsset() override { std::free(mData); }
    uint32_t GetSize() const override { return mSize; }
    uint8_t* GetData() const override { return mData; }
    int32_t GetId() const override { return mId; }
    IAssetPackage* GetPackage() const override { return nullptr; }

  private:
    uint8_t* mData;
    uint32_t mSize;
    int32_t mId;
};

class FixedTexture final : public ITexture {
  public:
    FixedTexture(uint16_t w, uint16_t h) : mW(w), mH(h) {}
    int32_t GetId() const override { return 0; }
    uint32_t GetSize() const override { return 0; }
    uint16_t GetWidth() const override { return mW; }
    uint16_t GetHeight() const override { return mH; }
    float GetScaleU() const override { return 1.0f; }
    float GetScaleV() const override { return 1.0f; }

  private:
    uint16_t mW, mH;
};

class OneTexture final : public TextureSource {
  public:
    ITexture* GetTexture(int32_t id) override { return id == wanted ? texture : nullptr; }
    int32_t GetTextureCount() const override { return 1; }
    int32_t wanted = 0;
    ITexture* texture = nullptr;
};

class GeometryTest : public zqtest::KivAuxTest {
  protected:
    // The manager is made after the base fixture is up and deleted before it goes down. Its
    // capacity of 256 vertices is what the batch sizes expected below follow from.
    void SetUp() override {
        KivAuxTest::SetUp();
        KivMath::LoadIdentityEntry(entry);
        params.Set(&entry, 0, 0, false);
        manager = CoreNew<QvRenderManager>("Render Manager", &states, &submitter, 256u);
    }
    void TearDown() override {
        CoreDelete(manager);
        KivAuxTest::TearDown();
    }
    QvGeometry* Make(const GeometryBuilder& builder) {
        return CoreNew<QvGeometry>("QvGeometry", CoreNew<BufferAsset>("asset", builder.Build()), manager);
    }
    // Vertex i lies at (i, 2i), so a vertex found in a batch tells its own index. The count is in
    // triangles and a point takes four floats: Triangles(200) gives 600 vertices.
    static GeometryBuilder::StyleSpec Triangles(uint32_t count, uint8_t alpha = 255, uint32_t kind = 2,
                                               int32_t texture = 0) {
        GeometryBuilder::StyleSpec s{kind, 0, {alpha, 0x10, 0x20, 0x30}, texture, {1, 0, 0, 1, 0, 0}, count, {}};
        for (uint32_t i = 0; i < count * 3; ++i) {
            s.points.insert(s.points.end(), {static_cast<float>(i), static_cast<float>(2 * i), 0, 0});
        }
        return s;
    }

    KivTransformEntry entry;
    BaseRenderParams params;
    zqtest::RecordingStateManager states;
    zqtest::RecordingSubmitter submitter{&states};
    QvRenderManager* manager = nullptr;
};

TEST_F(GeometryTest, RequestsOfTheSameKindShareABatchUntilTheArrayIsFull) {
    ZQ_NEEDS_ASSERTIONS();
    ASSERT_NE(manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 200, 0xFF000000u), nullptr);
    // Only the material colour changes: still the same batch.
    ASSERT_NE(manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 30, 0xFF00FF00u), nullptr);
    EXPECT_TRUE(submitter.batches.empty());
    ASSERT_NE(manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 99, 0xFF000000u), nullptr);
    ASSERT_EQ(submitter.batches.size(), 1u);  // 230 + 99 overflows: the first batch went
    EXPECT_EQ(submitter.batches[0].vertices.size(), 230u);
    manager->Flush();
    ASSERT_EQ(submitter.batches.size(), 2u);
    EXPECT_EQ(submitter.batches[1].vertices.size(), 99u);
    manager->Flush();  // nothing pending: nothing sent
    EXPECT_EQ(submitter.batches.size(), 2u);

    zqtest::DispatchCapture capture;
    // 257 vertices do not fit even an empty array of 256, so sending the pending batch cannot help
    // and the caller gets null.
    EXPECT_EQ(manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 257, 0), nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Attempting to Render More Vertexes then the buffer holds!"));
}

// Three requests of three vertices would fit one batch, so the three batches come from the mask
// values alone. The second argument of Set arrives as maskOp, the third as maskLevel.
TEST_F(GeometryTest, AMaskChangeStartsANewBatchAndTheBatchCarriesItsMaskState) {
    manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, params, 3, 0);
    BaseRenderParams masking;
    masking.Set(&entry, 1, 0, false);
    manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, masking, 3, 0);
    BaseRenderParams masked;
    masked.Set(&entry, 0, 1, false);
    manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, masked, 3, 0);
    manager->Flush();
    ASSERT_EQ(submitter.batches.size(), 3u);
    EXPECT_EQ(submitter.batches[1].maskOp, 1);
    EXPECT_EQ(submitter.batches[2].maskLevel, 1);

    // With `removal` off, an operation of -1 gets neither vertices nor immediate drawing, so a
    // caller has to check both results. The masked call after it succeeds: the refusal does not
    // stick.
    states.removal = false;
    BaseRenderParams removing;
    removing.Set(&entry, -1, 0, false);
    EXPECT_EQ(manager->GetVertexBuffer(QvPrimitive_TriangleList, nullptr, removing, 3, 0), nullptr);
    EXPECT_FALSE(manager->BeginImmediate(removing));
    EXPECT_TRUE(manager->BeginImmediate(masked));
    EXPECT_EQ(states.maskLevel, 1);
}

// The largest multiple of three within 256 is 255, so 600 vertices go out as 255, 255 and 90. A
// cut at 256 would split a triangle between two batches.
TEST_F(GeometryTest, ATriangleListIsCutIntoChunksOfWholeTriangles) {
    GeometryBuilder builder;
    builder.Add(Triangles(200));
    QvGeometry* geometry = Make(builder);
    // SetUp gave params the address of this entry, so the change reaches Render without another
    // Set.
    entry.matrix[3][0] = 100.0f;  // move right by 100
    geometry->Render(params);
    geometry->Flush();
    ASSERT_EQ(submitter.batches.size(), 3u);
    EXPECT_EQ(submitter.batches[0].vertices.size(), 255u);
    EXPECT_EQ(submitter.batches[1].vertices.size(), 255u);
    EXPECT_EQ(submitter.batches[2].vertices.size(), 90u);
    const QvVertexXYZUVRGBA& v = submitter.batches[1].vertices[1];  // vertex 256
    EXPECT_FLOAT_EQ(v.x, 100.0f + 256.0f);
    EXPECT_FLOAT_EQ(v.y, 512.0f);
    EXPECT_EQ(v.colour, 0xFF302010u);  // engine order: red in the low byte
    EXPECT_FLOAT_EQ(submitter.batches[0].material[3], 1.0f);  // solid: white material
    CoreDelete(geometry);
}

TEST_F(GeometryTest, AlphaAndEmptyStylesDecideWhatIsDrawn) {
    GeometryBuilder builder;
    builder.Add(Triangles(0));
    builder.Add(Triangles(1, 1));  // alpha 1: a fill is skipped
    // For lines the count is in segments and a point takes two floats: 2 segments make 4 vertices,
    // the last at (9, 0).
    GeometryBuilder::StyleSpec line{3, 0, {1, 255, 0, 0}, 0, {1, 0, 0, 1, 0, 0}, 2, {0, 0, 5, 5, 5, 5, 9, 0}};
    builder.Add(line);  // alpha 1: a line is drawn
    QvGeometry* geometry = Make(builder);
    geometry->Render(params);
    geometry->Flush();
    ASSERT_EQ(submitter.batches.size(), 1u);
    EXPECT_EQ(submitter.batches[0].primitive, QvPrimitive_LineList);
    ASSERT_EQ(submitter.batches[0].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(submitter.batches[0].vertices[3].x, 9.0f);
    CoreDelete(geometry);
}

// For a strip the count is in vertices. Strip a b c d is sent as a a b c d d, six vertices, so two
// strips make twelve. Where they meet, every triangle repeats a vertex and has no area, so nothing
// is drawn between them.
TEST_F(GeometryTest, AStripIsPaddedSoStripsInOneBatchJoin) {
    GeometryBuilder builder;
    GeometryBuilder::StyleSpec strip{2, 1, {255, 1, 2, 3}, 0, {1, 0, 0, 1, 0, 0}, 4,
                                     {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0}};
    builder.Add(strip);
    builder.Add(strip);
    QvGeometry* geometry = Make(builder);
    geometry->Render(params);
    geometry->Flush();
    ASSERT_EQ(submitter.batches.size(), 1u);
    const auto& v = submitter.batches[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, v[1].x);  // first vertex twice
    EXPECT_FLOAT_EQ(v[4].x, v[5].x);  // last vertex twice
    EXPECT_FLOAT_EQ(v[5].y, 1.0f);
    CoreDelete(geometry);
}

// Points are divided by the texture size and clamped to 0..1. On 64 x 32, (32, 16) gives 0.5 and
// 0.5, x = -10 gives 0, and (128, 40) would give 2 and 1.25 but ends at 1 and 1.
TEST_F(GeometryTest, ABitmapFillWaitsForItsTextureAndMapsItsCoordinatesOnce) {
    GeometryBuilder builder;
    GeometryBuilder::StyleSpec fill{4, 0, {255, 255, 255, 255}, 7, {1, 0, 0, 1, 0, 0}, 1,
                                    {32, 16, 0, 0, -10, 8, 0, 0, 128, 40, 0, 0}};
    builder.Add(fill);
    QvGeometry* geometry = Make(builder);
    EXPECT_TRUE(geometry->HasBitmaps());
    OneTexture source;
    source.wanted = 7;
    geometry->SetTextureSource(&source);
    geometry->Render(params);  // not bound yet: skipped
    geometry->Flush();
    EXPECT_TRUE(submitter.batches.empty());

    FixedTexture texture(64, 32);
    source.texture = &texture;
    geometry->Render(params);
    geometry->Flush();
    ASSERT_EQ(submitter.batches.size(), 1u);
    const auto& v = submitter.batches[0].vertices;
    EXPECT_EQ(submitter.batches[0].texture0, &texture);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[1].u, 0.0f);  // clamped
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    CoreDelete(geometry);
}

// With all coordinates below zero, a maximum that started from 0 would stay 0 instead of reaching
// -1 and -2.
TEST_F(GeometryTest, BoundsCoverEveryPointAndGarbledRecordsAreLeftOut) {
    GeometryBuilder builder;
    GeometryBuilder::StyleSpec fill = Triangles(1);
    fill.points = {-5, -6, 0, 0, -1, -2, 0, 0, -3, -9, 0, 0};
    builder.Add(fill);
    QvGeometry* geometry = Make(builder);
    GeometryBounds bounds;
    geometry->GetBounds(&bounds);
    EXPECT_FLOAT_EQ(bounds.xmin, -5.0f);
    EXPECT_FLOAT_EQ(bounds.ymin, -9.0f);
    EXPECT_FLOAT_EQ(bounds.xmax, -1.0f);
    EXPECT_FLOAT_EQ(bounds.ymax, -2.0f);
    CoreDelete(geometry);

    // A vertex count that runs past the buffer, and a style offset outside it.
    std::vector<uint8_t> bytes = builder.Build();
    // As triangles of three four-float vertices this count needs 3 * 2^32 bytes, which wraps to 0
    // in 32-bit arithmetic, so a size check done in 32 bits would let it through.
    const uint32_t huge = 0x10000000;
    std::memcpy(&bytes[32 + 56], &huge, 4);  // the style's count
    auto* asset = CoreNew<BufferAsset>("asset", bytes);
    QvGeometry* garbled = CoreNew<QvGeometry>("QvGeometry", asset, manager);
    // The bad style is not counted, and Render and deletion still have to work on a geometry
    // without styles.
    EXPECT_EQ(garbled->GetStyleCount(), 0);
    garbled->Render(params);
    CoreDelete(garbled);
}

}  // namespace
