// A movie built with the movie builder, packed with its shape geometry into
// an archive, loaded through the package factory into the runtime: what the
// runtime's drawing callbacks hand on reaches the render manager.
#include <algorithm>
#include <array>
#include <cstring>

#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/render_interfaces.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/qv45/qv_geometry.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/kivaux/support/render_recorders.h"
#include "tests/support/dispatch_capture.h"
#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace Vy::kivaux::runtime;

// Gives the policy a geometry factory whose drawing ends in recorders: the submitter keeps the
// batches, the state manager counts the begins and ends of frames.
class MovieRenderTest : public zqtest::PackageFilesTest {
  protected:
    void SetUp() override {
        PackageFilesTest::SetUp();
        manager = CoreNew<QvRenderManager>("Render Manager", &states, &submitter, 256u);
        geometries = CoreNew<QvGeometryFactory>("Geometry Factory", manager);
        // Set here because the tests hand the policy to CreateAnimationTarget, and the factory
        // must be in it by then.
        policy.mpGeometryFactory = geometries;
    }
    void TearDown() override {
        // The geometry factory was given the manager, so it goes first.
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
    // A 10 by 10 square as two triangles of four numbers a vertex: (0, 0), (10, 0), (0, 10) and
    // (10, 0), (10, 10), (0, 10), with the last two numbers of each vertex zero.
    geometry.Add({2, 0, {255, 200, 100, 50}, 0, {1, 0, 0, 1, 0, 0}, 2,
                  {0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 0, 10, 0, 0}});
    // Geometry is stored under the shape's character number plus one, written in decimal; the
    // geometry's GetId gives the same number further down.
    WriteArchive("menu.big", {{"menu.kiv", movie.data},
                              {"menu.kvc", movie.constants},
                              {std::to_string(shape + 1), geometry.Build()}});

    auto* target = static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(&policy));
    {
        // The loader and the file pointer live in this inner block so that both are gone before
        // the target is deleted.
        KivLoader loader;
        KivFilePtr file = loader.FindOrCreate("menu.swf");
        loader.Process();
        // The package arrives from the load on its own; it stays pending until the Update below
        // takes it over.
        ASSERT_TRUE(WaitFor([&] { return target->HasPendingPackages(); }));
        target->Update(-1);  // the hand-over fixes the movie up: its shape asks for geometry
        ASSERT_EQ(file->GetState(), KivFile::WaitingForImports);
        void* unit = file->GetImage()->GetCharacter(shape)->GetHandle();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(static_cast<IGeometry*>(unit)->GetId(), shape + 1);

        // The draw callback is called directly and not from a movie's rendering, so the test sets
        // up the transform stack itself and frees it afterwards.
        KivMath::InitStack(4);
        KivTransformEntry* entry = KivMath::PushStackEntry();
        KivMath::LoadIdentityEntry(*entry);
        // Row 3 of the matrix holds the translation, here 50 along x.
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
        // The colour given as alpha 255, red 200, green 100, blue 50 arrives packed as alpha,
        // blue, green, red: 0xFF, 0x32, 0x64, 0xC8.
        EXPECT_EQ(batch.vertices[0].colour, 0xFF3264C8u);
        EXPECT_EQ(states.begins, 1);
        EXPECT_EQ(states.ends, 1);
        // The test's pointer is dropped first so that it does not hold on to the file while the
        // loader unloads.
        file.Reset();
        loader.UnloadAll();  // frees the geometry and the package
    }
    CoreDelete(target);
}

// A square of `size` as a solid triangle list in `argb`.
std::vector<uint8_t> Square(float size, std::array<uint8_t, 4> argb) {
    zqtest::GeometryBuilder geometry;
    geometry.Add({2, 0, {argb[0], argb[1], argb[2], argb[3]}, 0, {1, 0, 0, 1, 0, 0}, 2,
                  {0, 0, 0, 0, size, 0, 0, 0, 0, size, 0, 0, size, 0, 0, 0, size, size, 0, 0, 0, size, 0, 0}});
    return geometry.Build();
}

// Text objects that count themselves; a second release of one would free it
// twice.
class CountedText final : public IString {
  public:
    // Draws nothing, so a movie with only text leaves no batches.
    void Render(const BaseRenderParams&) override {}
    void AddRef() override { ++refs; }
    void Release() override {
        if (--refs == 0) {
            --live;
            CoreDelete(this);
        }
    }
    // Starts at zero: the object frees itself when a Release brings the count back to zero, so
    // whoever asked for it has to add a reference first.
    int refs = 0;
    // Objects alive at the moment: CreateString adds one, the Release that frees an object takes
    // one off.
    static inline int live = 0;
};

class CountedTexts final : public StringFactory {
  public:
    // Sets the record's width to 10 units a character, so abc measures 30 without a real font. The
    // record's text must be zero-terminated.
    IString* CreateString(void* record, IFont*) override {
        auto* r = static_cast<KivTextFieldRecord*>(record);
        r->textWidth = 10.0f * static_cast<float>(std::strlen(r->text));
        ++made;
        ++CountedText::live;
        return CoreNew<CountedText>("CountedText");
    }
    // Counts every object ever made by this factory and never goes down, unlike the live count.
    int made = 0;
};

class AnyFont final : public IFontFactory {
  public:
    // The one font answers any request and stays the factory's own, so the pointer is good as long
    // as the factory lives.
    IFont* GetFont(const void*) override { return &font; }
    class Plain final : public IFont {
    } font;
};

// The main movie of a target, loaded from "menu.big", ticked and drawn
// frame by frame as the host does.
class MainMovieTest : public MovieRenderTest {
  protected:
    void SetUp() override {
        MovieRenderTest::SetUp();
        policy.mpStringFactory = &texts;
        policy.mpFontFactory = &fonts;
        // Fixed steps of 33 for simulation and rendering, so the result does not depend on how
        // fast the test runs.
        policy.mbRealTime = 0;
        policy.mSimulationStepMs = policy.mRenderStepMs = 33;
        // The counter is static and would carry over what an earlier test in the same process
        // left.
        CountedText::live = 0;
    }
    void TearDown() override {
        // Still null when a test stops before Start.
        if (target != nullptr) {
            target->UnloadMainAnimation();
            // Gives the unload a tick to take effect before the target is deleted.
            target->Update(-1);
            QvPackageFactoryCommon::WaitForLoads();  // a load still reading calls back into the target
            CoreDelete(target);
        }
        // Comes last because it deletes the geometry factory and the manager, which the target
        // draws with.
        MovieRenderTest::TearDown();
    }
    // Only starts the load. The movie comes in during later updates, which is why DrawFrames may
    // run longer than asked.
    void Start(const std::vector<tools::BigEntrySource>& entries) {
        WriteArchive("menu.big", entries);
        target = static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(&policy));
        target->LoadMainAnimation("menu");
    }
    // Ticks and draws until something was drawn (or two seconds pass).
    bool DrawFrames(int frames) {
        // Runs the asked number of frames, then goes on while the latest one drew nothing, up to
        // 2000 passes. With 3 frames asked and the first drawing in the tenth pass, it ends after
        // that pass. Each pass clears the batches, so the submitter holds the last frame alone
        // when the loop is done.
        for (int i = 0; i < frames || (submitter.batches.empty() && i < 2000); ++i) {
            target->Update(-1);
            submitter.batches.clear();
            manager->BeginFrame(true, nullptr);
            target->Render(-1);
            manager->EndFrame();
            // Only the extra passes sleep, which leaves the load time to finish.
            if (i >= frames && submitter.batches.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !submitter.batches.empty();
    }
    CountedTexts texts;
    AnyFont fonts;
    AnimationTargetImpl* target = nullptr;
};

TEST_F(MainMovieTest, PlacedShapesAndStaticTextGlyphsDrawWhereTheirTransformsPutThem) {
    zqtest::DispatchCapture capture;
    KivMovieBuilder builder;
    const int32_t square = builder.AddShape(0, 10.0f);
    const int32_t glyph = builder.AddShape(0, 4.0f);
    const int32_t font = builder.AddFont("Sample", {glyph});
    // Two glyphs at (2, 3), the second one 6 units on, at scale 0.5.
    const int32_t text = builder.AddStaticText({{font, 2.0f, 3.0f, 0.5f, {{0, 120}, {0, 120}}}});
    builder.SetMainFrames({{builder.PlaceControlAt(1, square, 50.0f, 20.0f, "square", 2.0f),
                            builder.PlaceControlAt(2, text, 100.0f, 200.0f, "label")}});
    const KivBuiltMovie movie = builder.Build();
    Start({{"menu.kiv", movie.data},
           {"menu.kvc", movie.constants},
           {std::to_string(square + 1), Square(10.0f, {255, 200, 100, 50})},
           {std::to_string(glyph + 1), Square(4.0f, {255, 0, 0, 255})}});
    ASSERT_TRUE(DrawFrames(3));

    // The limits start far outside the scene, so the first vertex replaces them; if one of the two
    // kinds was not drawn at all, its limits stay there and the checks fail.
    float squareMinX = 1e9f, squareMaxX = -1e9f, squareMaxY = -1e9f;
    float glyphMinX = 1e9f, glyphMaxX = -1e9f, glyphMinY = 1e9f;
    for (const zqtest::RecordedBatch& b : submitter.batches) {
        for (const auto& v : b.vertices) {
            // The colour tells the square from the glyphs. A vertex of any other colour counts as
            // a glyph, so a stray batch would upset the glyph limits.
            if (v.colour == 0xFF3264C8u) {
                squareMinX = std::min(squareMinX, v.x);
                squareMaxX = std::max(squareMaxX, v.x);
                squareMaxY = std::max(squareMaxY, v.y);
            } else {
                glyphMinX = std::min(glyphMinX, v.x);
                glyphMaxX = std::max(glyphMaxX, v.x);
                glyphMinY = std::min(glyphMinY, v.y);
            }
        }
    }
    // The square: placed at (50, 20), scaled twice.
    EXPECT_FLOAT_EQ(squareMinX, 50.0f);
    // 50 + 2 x 10 = 70, and for y below 20 + 2 x 10 = 40.
    EXPECT_FLOAT_EQ(squareMaxX, 70.0f);
    EXPECT_FLOAT_EQ(squareMaxY, 40.0f);
    // The glyphs: the text at (100, 200), the first glyph at (2, 3), the
    // second 6 units on, each 4 units at scale 0.5.
    EXPECT_FLOAT_EQ(glyphMinX, 102.0f);
    // The right edge of the second glyph: 100 + 2 + 6 + 4 x 0.5 = 110.
    EXPECT_FLOAT_EQ(glyphMaxX, 110.0f);
    EXPECT_FLOAT_EQ(glyphMinY, 203.0f);
    EXPECT_EQ(KivMath::StackCount(), 0u) << "every push popped";
}

TEST_F(MainMovieTest, ATextFieldLaidOutTwiceInOneTickReleasesEachTextObjectOnce) {
    KivAssembly actions;
    // Reading textWidth after each assignment makes the field lay out its text at once, so abc and
    // abcdef each get a text object within one run of the script. The first has to be released
    // when the second takes its place.
    ASSERT_TRUE(KivAssemble(R"(
        push "t"
        getvariable
        push "text"
        push "abc"
        setmember
        push "w1"
        push "t"
        getvariable
        push "textWidth"
        getmember
        setvariable
        push "t"
        getvariable
        push "text"
        push "abcdef"
        setmember
        push "w2"
        push "t"
        getvariable
        push "textWidth"
        getmember
        setvariable
        stop
    )",
                            actions))
        << actions.error;
    KivMovieBuilder builder(&actions);
    const int32_t field = builder.AddEditText("", "");
    // The field is placed under the name t, which the script looks up, and stands before the
    // action in the same frame.
    builder.SetMainFrames({{builder.PlaceControl(1, field, "t"), builder.ActionControl(0)}});
    const KivBuiltMovie movie = builder.Build();
    Start({{"menu.kiv", movie.data}, {"menu.kvc", movie.constants}});
    // The text objects draw nothing, so no batch can show that the movie has come in and run its
    // script; the number of objects made is watched instead.
    for (int i = 0; i < 2000 && texts.made < 2; ++i) {
        DrawFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DrawFrames(3);
    // At least two, one for each text; a later layout may make more.
    EXPECT_GE(texts.made, 2);
    // A release left out would leave two or more alive.
    EXPECT_EQ(CountedText::live, 1) << "only the field's current text object lives";
}

}  // namespace
