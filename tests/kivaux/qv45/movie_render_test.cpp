// A movie built with the movie builder, packed with its shape geometry into
// an archive, loaded through the package factory into the runtime: what the
// runtime's drawing callbacks hand on reaches the render manager.
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/qv45/qv_geometry.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/kivaux/support/render_recorders.h"
#include "tests/support/dispatch_capture.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace Vy::kivaux::runtime;

class MovieRenderTest : public zqtest::PackageFilesTest {
  protected:
    void SetUp() override {
        PackageFilesTest::SetUp();
        manager = CoreNew<QvRenderManager>("Render Manager", &states, &submitter, 256u);
        geometries = CoreNew<QvGeometryFactory>("Geometry Factory", manager);
        policy.mpGeometryFactory = geometries;
    }
    void TearDown() override {
        CoreDelete(geometries);
        CoreDelete(manager);
        PackageFilesTest::TearDown();
    }
    zqtest::RecordingStateManager states;
    zqtest::RecordingSubmitter submitter{&states};
    QvRenderManager* manager = nullptr;
    QvGeometryFactory* geometries = nullptr;
};

TEST_F(MovieRenderTest, AShapeOfALoadedMovieDrawsThroughTheRenderManager) {
    zqtest::DispatchCapture capture;  // archive entries are 4-byte aligned
    KivMovieBuilder builder;
    const int32_t shape = builder.AddShape();
    builder.SetMainFrames({{builder.PlaceControl(1, shape)}});
    const KivBuiltMovie movie = builder.Build();
    zqtest::GeometryBuilder geometry;
    geometry.Add({2, 0, {255, 200, 100, 50}, 0, {1, 0, 0, 1, 0, 0}, 2,
                  {0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 0, 10, 0, 0}});
    WriteArchive("menu.big", {{"menu.kiv", movie.data},
                              {"menu.kvc", movie.constants},
                              {std::to_string(shape + 1), geometry.Build()}});

    auto* target = static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(&policy));
    {
        KivLoader loader;
        KivFilePtr file = loader.FindOrCreate("menu.swf");
        loader.Process();
        ASSERT_TRUE(WaitFor([&] { return target->HasPendingPackages(); }));
        target->Update(-1);  // the hand-over fixes the movie up: its shape asks for geometry
        ASSERT_EQ(file->GetState(), KivFile::WaitingForImports);
        void* unit = file->GetImage()->GetCharacter(shape)->GetHandle();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(static_cast<IGeometry*>(unit)->GetId(), shape + 1);

        KivMath::InitStack(4);
        KivTransformEntry* entry = KivMath::PushStackEntry();
        KivMath::LoadIdentityEntry(*entry);
        entry->matrix[3][0] = 50.0f;
        manager->BeginFrame(true, nullptr);
        gKivFuncs.pfnDrawRenderingUnit(unit, 0, 0);
        manager->EndFrame();
        KivMath::PopStackEntry();
        KivMath::FreeStack();

        ASSERT_EQ(submitter.batches.size(), 1u);
        const zqtest::RecordedBatch& batch = submitter.batches[0];
        EXPECT_EQ(batch.primitive, QvPrimitive_TriangleList);
        ASSERT_EQ(batch.vertices.size(), 6u);
        EXPECT_FLOAT_EQ(batch.vertices[1].x, 60.0f);  // 10 moved right by 50
        EXPECT_EQ(batch.vertices[0].colour, 0xFF3264C8u);
        EXPECT_EQ(states.begins, 1);
        EXPECT_EQ(states.ends, 1);
        file.Reset();
        loader.UnloadAll();  // frees the geometry and the package
    }
    CoreDelete(target);
}

}  // namespace
