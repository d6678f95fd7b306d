/*
 * Exercises an animation target's input queue, step timing and search path, then checks a colour
 * transform against bytes worked out by hand. The target tests take a target from Make(), use it
 * and hand it back with CoreDelete, reading reported messages through CoreReports. The colour test
 * needs no running core, so it sits outside the fixture.
 */
#include <cstring>
#include <thread>

#include "kivaux/core/animation_target.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "tests/kivaux/support/kivaux_fixture.h"

namespace {

using namespace Vy::kivaux::runtime;
using zqtest::CoreReports;

// Analog values are queued as the bits of a float in an int32_t slot. memcpy reads them back
// without breaking the aliasing rules: 0x3F000000 becomes 0.5.
float AsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class TargetTest : public zqtest::KivAuxTest {
  protected:
    // The downcast is unchecked and relies on the core creating an AnimationTargetImpl. The caller
    // owns the result and must CoreDelete it.
    AnimationTargetImpl* Make(const AnimationPolicy* policy = nullptr) {
        return static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(policy));
    }
};

TEST_F(TargetTest, QueuedInputKeepsItsKindCodesAndOrderAndOutOfRangeEventsStillQueue) {
    AnimationTargetImpl* target = Make();
    target->QueueKeyboardInput(600, true);
    EXPECT_TRUE(CoreReports::Has("AnimationTargetImpl::QueueKeyboardInput: key code out of range"));
    target->QueueMouseInput(7, 1);
    target->QueueControllerInput(3, 40, false);
    target->QueueAnalogTriggerInput(1, 309, 0.5f);
    target->QueueAnalogStickInput(0, 1, -1.0f, 0.25f);
    target->QueueMousePosition(12, 34);

    struct Expected {
        int32_t kind, a, b, c, d;
    };
    // Columns a to d are values[0] to values[3]. A press gives b = 0 and a release b = 1, as in
    // the keyboard and controller rows. Controller and analog calls store their first argument
    // plus 2 in c: 3 becomes 5, 1 becomes 3, 0 becomes 2.
    const Expected expected[] = {
        {0, 600, 0, 0, 0}, {0, 7, 3, 1, 0}, {0, 40, 1, 5, 0}, {2, 0, 0, 3, 309}, {2, 0, 0, 2, 502}, {1, 12, 34, 0, 0},
    };
    ASSERT_EQ(target->GetQueuedInputCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        KivAuxInputStore r;
        ASSERT_TRUE(target->GetQueuedInput(i, &r));
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.values[2], expected[i].c);
        EXPECT_EQ(r.values[3], expected[i].d);
        // Kind 2 keeps float bits in its first two slots, so the zeros in those rows are only
        // fillers; the real values are compared as floats after the loop.
        if (r.kind != 2) {
            EXPECT_EQ(r.values[0], expected[i].a);
            EXPECT_EQ(r.values[1], expected[i].b);
        }
    }
    KivAuxInputStore trigger;
    target->GetQueuedInput(3, &trigger);
    EXPECT_FLOAT_EQ(AsFloat(trigger.values[0]), 0.0f);
    EXPECT_FLOAT_EQ(AsFloat(trigger.values[1]), 0.5f);
    KivAuxInputStore stick;
    target->GetQueuedInput(4, &stick);
    EXPECT_FLOAT_EQ(AsFloat(stick.values[0]), -1.0f);
    EXPECT_FLOAT_EQ(AsFloat(stick.values[1]), 0.25f);

    target->Update(-1);  // delivers and frees the queue
    EXPECT_EQ(target->GetQueuedInputCount(), 0);
    CoreDelete(target);
}

TEST_F(TargetTest, StepsAreFixedWithoutRealTimeAndAddUpShortIntervalsWithIt) {
    AnimationPolicy fixed;
    fixed.mbRealTime = 0;
    fixed.mSimulationStepMs = 33;
    fixed.mRenderStepMs = 20;
    AnimationTargetImpl* a = Make(&fixed);
    EXPECT_EQ(a->NextSimulationStep(), 33);
    EXPECT_EQ(a->NextSimulationStep(), 33);
    EXPECT_EQ(a->NextRenderStep(), 20);
    CoreDelete(a);

    AnimationTargetImpl* b = Make();
    EXPECT_EQ(b->NextSimulationStep(), 1);  // first call
    EXPECT_EQ(b->NextSimulationStep(), 0);  // same millisecond: nothing yet
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // sleep_for may overshoot, so only a lower bound can be checked.
    EXPECT_GE(b->NextSimulationStep(), 5);  // the interval since the first call
    CoreDelete(b);
}

TEST_F(TargetTest, AMissingPackageFactoryLeavesTheSearchPathAlone) {
    AnimationTargetImpl* target = Make();
    // A null path is dropped without a report, before the absent factory matters.
    target->AddAnimationSearchPath(nullptr);
    EXPECT_EQ(CoreReports::Count(), 0u);
    target->AddAnimationSearchPath("data");
    EXPECT_TRUE(CoreReports::Has("AnimationTargetImpl::AddAnimationSearchPath: NULL IAssetPackageFactory"));
    target->ClearAnimationSearchPath();
    EXPECT_TRUE(CoreReports::Has("AnimationTargetImpl::ClearAnimationSearchPath: NULL IAssetPackageFactory"));
    EXPECT_FALSE(target->HasStage());
    CoreDelete(target);
    EXPECT_EQ(AnimationTargetImpl::GetCurrent(), nullptr);
}

TEST(BaseRenderParamsTest, TheColourTransformPairsEngineBytesWithTheTransformsChannels) {
    KivTransformEntry entry;
    KivMath::LoadIdentityEntry(entry);
    entry.matrix[3][0] = 7.0f;
    // Multiply: alpha 0xFF, red 0x80, green 0xFF, blue 0x00; add: blue +0x10.
    const uint32_t values[2] = {0xFF80FF00u, 0x00000010u};
    entry.colour.SetValues(values);
    BaseRenderParams params;
    params.Set(&entry, 1, 2, false);
    // The params point at the entry's matrix instead of copying it, so the entry must outlive
    // them. Element [3][0] is float 3 x 4 + 0 = 12.
    ASSERT_EQ(params.GetMatrixFloats(), &entry.matrix[0][0]);
    EXPECT_FLOAT_EQ(params.GetMatrixFloats()[12], 7.0f);

    uint32_t colour = 0x80C0FF40;  // engine order: red 0x40, green 0xFF, blue 0xC0, alpha 0x80
    params.ApplyColourTransform(colour);
    EXPECT_EQ(colour & 0xFF, 0x20u);          // red x 0x80 / 255
    EXPECT_EQ((colour >> 8) & 0xFF, 0xFFu);   // green unchanged
    EXPECT_EQ((colour >> 16) & 0xFF, 0x10u);  // blue x 0 + 0x10
    EXPECT_EQ(colour >> 24, 0x80u);           // alpha unchanged

    const uint32_t saturate[2] = {0xFFFFFFFFu, 0x00F00000u};
    // No second Set() is needed: the params see the entry's new transform through their pointer.
    entry.colour.SetValues(saturate);
    colour = 0xFFFFFF40;
    params.ApplyColourTransform(colour);
    EXPECT_EQ(colour & 0xFF, 0xFFu);  // 0x40 + 0xF0 clamps
}

}  // namespace
